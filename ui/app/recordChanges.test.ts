import { describe, expect, it } from "vitest";
import type { AppData, InboxEntry, Note, Project, Task } from "../model/types";
import type { IdMaker } from "../model/values";
import { addNote, createNote, deleteNote, updateNote } from "../notes/noteRules";
import { createProject, deleteProject, duplicateProject, editProject } from "../projects/projectOps";
import { deleteTask, EMPTY_COMPOSER_DRAFT, saveEditorDraft, submitComposer } from "../tasks/composerRules";
import { moveTask, removeTasks, replaceTask, toggledTask } from "../tasks/taskList";
import { applyInboxEntries } from "./inboxRequests";
import { crossOff } from "../tasks/repeating";
import { applyChange, diffList, diffWorkspaces, type WorkspaceChange } from "./recordChanges";
import { withReplaced } from "../model/replacedRecords";

const NOW = new Date("2026-03-04T05:06:07.089Z");
const EARLIER = "2025-12-01T10:00:00.000Z";

function countingIds(): IdMaker {
  let n = 0;
  return (kind) => `${kind}-new-${++n}`;
}

const project = (id: string, name: string): Project => ({
  id,
  name,
  description: "",
  notes: "",
  color: "#ff6b4a",
  createdAt: EARLIER,
});
const task = (id: string, projectId: string, extra: Partial<Task> = {}): Task => ({
  id,
  projectId,
  title: `Task ${id}`,
  note: "",
  dueDate: "",
  priority: "medium",
  completed: false,
  createdAt: EARLIER,
  remindAt: null,
  repeat: null,
  ...extra,
});
const note = (id: string, projectId: string): Note => ({
  id,
  projectId,
  title: "",
  body: `Body of ${id}`,
  createdAt: EARLIER,
  updatedAt: EARLIER,
});

/** Two projects; the home project's tasks and notes stand between the work project's. */
function start(): AppData {
  return {
    projects: [project("p-home", "Home"), project("p-work", "Work")],
    tasks: [
      task("t1", "p-work"),
      task("t2", "p-home", { note: "Balcony" }),
      task("t3", "p-home", { completed: true, completedAt: "2026-01-01T00:00:00.000Z" }),
      task("t4", "p-work", { completed: true, completedAt: "2026-01-02T00:00:00.000Z" }),
      task("t5", "p-home", { dueDate: "2026-03-05", priority: "high" }),
      task("t6", "p-work"),
    ],
    notes: [note("n1", "p-home"), note("n2", "p-work"), note("n3", "p-home")],
  };
}

const unwrap = <T,>(value: T | null | undefined): T => {
  if (value === null || value === undefined) throw new Error("the operation did nothing");
  return value;
};

function applied(data: AppData, change: WorkspaceChange, direction: "undo" | "redo"): AppData {
  const outcome = applyChange(data, change, direction);
  if (!outcome.ok) throw new Error(`skipped: ${outcome.missing}`);
  return outcome.data;
}

// Each kind of change the user can make, through the operations the page runs.
const OPERATIONS: [string, (data: AppData) => AppData][] = [
  ["add a task", (d) => {
    const r = submitComposer(d, "p-home", { ...EMPTY_COMPOSER_DRAFT, title: "New" }, NOW, countingIds());
    if (r.kind !== "added") throw new Error(r.kind);
    return r.data;
  }],
  ["edit a task", (d) => {
    const r = saveEditorDraft(d, { id: "t2", title: "Renamed", note: "", dueDate: "2026-04-01", priority: "low", projectId: "p-work", repeat: "weekly", remindAt: null });
    if (r.kind !== "saved") throw new Error(r.kind);
    return r.data;
  }],
  ["cross off a task", (d) => replaceTask(d, "t2", (t) => toggledTask(t, NOW))],
  ["cross off a repeating task (adds its next occurrence)", (d) =>
    crossOff(replaceTask(d, "t2", (t) => ({ ...t, repeat: "weekly", dueDate: "2026-03-06" })), "t2", NOW, countingIds())],
  ["reopen a task (drops completedAt)", (d) => replaceTask(d, "t3", (t) => toggledTask(t, NOW))],
  ["delete a task", (d) => deleteTask(d, "t5")],
  ["clear completed tasks", (d) => removeTasks(d, new Set(["t3", "t4"]))],
  ["move a task down", (d) => moveTask(d, "t1", "t5", "after", false)],
  ["move a task to the top", (d) => moveTask(d, "t6", "t1", "before", false)],
  ["create a project", (d) => unwrap(createProject(d, { name: "Garden", description: "", color: "#32a981" }, null, NOW, countingIds())).data],
  ["create a project with the composer's task", (d) =>
    unwrap(createProject(d, { name: "Garden", description: "", color: "#32a981" }, { ...EMPTY_COMPOSER_DRAFT, title: "Dig" }, NOW, countingIds())).data],
  ["edit a project", (d) => unwrap(editProject(d, "p-home", { name: "House", description: "Mine", color: "#7c6df2" }))],
  ["duplicate a project", (d) => unwrap(duplicateProject(d, "p-home", NOW, countingIds())).data],
  ["delete a project with its tasks and notes", (d) => deleteProject(d, "p-home")],
  ["add a note", (d) => addNote(d, createNote("p-work", NOW))],
  ["edit a note", (d) => updateNote(d, "n3", "Changed", NOW)],
  ["delete a note", (d) => deleteNote(d, "n2")],
];

describe("record changes", () => {
  it.each(OPERATIONS)("%s: undone gives the workspace before, redone the one after", (_name, operate) => {
    const before = start();
    const after = operate(before);
    expect(after).not.toEqual(before);
    const change = diffWorkspaces(before, after);

    const back = applied(after, change, "undo");
    expect(back).toStrictEqual(before);
    // Key order too: the records are the very values that were there.
    expect(JSON.stringify(back)).toBe(JSON.stringify(before));
    expect(applied(back, change, "redo")).toStrictEqual(after);
  });

  it("keeps a step to the records it touched, not copies of the workspace", () => {
    const big: AppData = { ...start(), tasks: Array.from({ length: 5000 }, (_, i) => task(`t${i}`, "p-home")) };
    expect(diffWorkspaces(big, replaceTask(big, "t2500", (t) => toggledTask(t, NOW))).tasks).toHaveLength(1);
    expect(diffWorkspaces(big, moveTask(big, "t10", "t4000", "after", false)).tasks).toHaveLength(1);
    expect(diffWorkspaces(big, deleteProject(big, "p-work"))).toMatchObject({ projects: [{ id: "p-work" }], tasks: [] });
  });

  it("undoes a long mixed sequence back to the start and redoes it to the end", () => {
    // A seeded walk through the operations, each on the workspace of the one before.
    let seed = 7;
    const random = (n: number) => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed % n;
    };
    const ids = countingIds();
    const states: AppData[] = [start()];
    const changes: WorkspaceChange[] = [];
    for (let i = 0; i < 150; i += 1) {
      const d = states[states.length - 1];
      const tasks = d.tasks;
      const pick = <T,>(list: readonly T[]) => list[random(list.length)];
      let next = d;
      switch (random(8)) {
        case 0: {
          const projectId = d.projects.length > 0 ? pick(d.projects).id : "none";
          const r = submitComposer(d, projectId, { ...EMPTY_COMPOSER_DRAFT, title: `Made ${i}` }, NOW, ids);
          next = r.kind === "added" ? r.data : unwrap(createProject(d, { name: `P${i}`, description: "", color: "#ff6b4a" }, null, NOW, ids)).data;
          break;
        }
        case 1:
          if (tasks.length > 0) next = replaceTask(d, pick(tasks).id, (t) => toggledTask(t, NOW));
          break;
        case 2:
          if (tasks.length > 0) next = deleteTask(d, pick(tasks).id);
          break;
        case 3:
          if (tasks.length > 1) next = moveTask(d, pick(tasks).id, pick(tasks).id, random(2) ? "after" : "before", false);
          break;
        case 4:
          next = removeTasks(d, new Set(tasks.filter((t) => t.completed).map((t) => t.id)));
          break;
        case 5:
          if (d.projects.length > 0) next = random(3) === 0 ? deleteProject(d, pick(d.projects).id) : unwrap(duplicateProject(d, pick(d.projects).id, NOW, ids)).data;
          break;
        case 6:
          if (d.projects.length > 0) next = addNote(d, { ...createNote(pick(d.projects).id, NOW), id: ids("note", 0) });
          break;
        default:
          if (d.notes.length > 0) next = random(2) ? updateNote(d, pick(d.notes).id, `Edit ${i}`, NOW) : deleteNote(d, pick(d.notes).id);
      }
      if (next === d) continue;
      changes.push(diffWorkspaces(d, next));
      states.push(next);
    }
    expect(changes.length).toBeGreaterThan(100);

    let data = states[states.length - 1];
    for (let i = changes.length - 1; i >= 0; i -= 1) {
      data = applied(data, changes[i], "undo");
      expect(data).toStrictEqual(states[i]);
    }
    for (let i = 0; i < changes.length; i += 1) data = applied(data, changes[i], "redo");
    expect(data).toStrictEqual(states[states.length - 1]);
  });
});

describe("record changes over changes from elsewhere", () => {
  const entry = (fields: Partial<InboxEntry>): InboxEntry => ({
    id: "",
    action: "",
    project: null,
    title: null,
    note: null,
    dueDate: null,
    priority: null,
    source: "request.json",
    ...fields,
  });
  const inbox = (data: AppData, ...entries: Partial<InboxEntry>[]) =>
    applyInboxEntries(data, entries.map(entry), NOW, countingIds()).data;

  it("skips an undo whose task an inbox request deleted, and changes nothing", () => {
    const before = start();
    const after = replaceTask(before, "t2", (t) => toggledTask(t, NOW));
    const change = diffWorkspaces(before, after);
    const meanwhile = inbox(after, { action: "delete", id: "t2" });
    expect(meanwhile.tasks.some((t) => t.id === "t2")).toBe(false);
    expect(applyChange(meanwhile, change, "undo")).toEqual({ ok: false, missing: "tasks" });
    // A move of a task that is gone is skipped the same way.
    const moved = moveTask(before, "t1", "t6", "after", false);
    expect(applyChange(inbox(moved, { action: "delete", id: "t1" }), diffWorkspaces(before, moved), "undo").ok).toBe(false);
  });

  it("keeps what an inbox request did meanwhile: other records, new tasks and the same task's other fields", () => {
    const before = start();
    const after = replaceTask(before, "t2", (t) => toggledTask(t, NOW));
    const change = diffWorkspaces(before, after);
    const meanwhile = inbox(
      after,
      { action: "create", title: "From the inbox", project: "Home" },
      { action: "complete", id: "t6" },
      { action: "update", id: "t2", title: "Retitled elsewhere" },
    );
    const back = applied(meanwhile, change, "undo");
    expect(back.tasks.find((t) => t.id === "t2")).toEqual({ ...before.tasks[1], title: "Retitled elsewhere" });
    expect(back.tasks.find((t) => t.id === "t6")?.completed).toBe(true);
    expect(back.tasks[0].title).toBe("From the inbox");
    expect(back.tasks).toHaveLength(meanwhile.tasks.length);
  });

  it("puts a deleted project's records back in their places beside records added since", () => {
    const before = start();
    const after = deleteProject(before, "p-home");
    const change = diffWorkspaces(before, after);
    const meanwhile = inbox(after, { action: "create", title: "Inbox task", project: "Work" });
    const back = applied(meanwhile, change, "undo");
    expect(back.projects).toStrictEqual(before.projects);
    expect(back.notes).toStrictEqual(before.notes);
    expect(back.tasks.map((t) => t.id)).toEqual(["task-new-1", "t1", "t2", "t3", "t4", "t5", "t6"]);
  });

  it("puts a record back by position when the record it followed is gone", () => {
    const before = start();
    const after = deleteTask(before, "t3");
    const change = diffWorkspaces(before, after);
    const meanwhile = deleteTask(after, "t2"); // t3 followed t2
    // t3 stood third, and stands third again.
    expect(applied(meanwhile, change, "undo").tasks.map((t) => t.id)).toEqual(["t1", "t4", "t3", "t5", "t6"]);
  });
});

describe("diffList", () => {
  const r = (id: string, v = 0) => ({ ...project(id, id), description: String(v) });

  it.each<[string, string[], string[], string[]]>([
    ["nothing", ["a", "b", "c"], ["a", "b", "c"], []],
    ["one moved to the front", ["a", "b", "c", "d"], ["d", "a", "b", "c"], ["d"]],
    ["one moved to the end", ["a", "b", "c", "d"], ["b", "c", "d", "a"], ["a"]],
    ["two swapped", ["a", "b", "c"], ["a", "c", "b"], ["b"]],
    ["reversed", ["a", "b", "c"], ["c", "b", "a"], ["a", "b"]],
  ])("moves the fewest records: %s", (_name, before, after, moved) => {
    const records = new Map(before.map((id) => [id, r(id)]));
    const changes = diffList(before.map((id) => records.get(id) as Project), after.map((id) => records.get(id) as Project));
    expect(changes.map((c) => c.id).sort()).toEqual(moved);
  });

  it("sees a replaced record with the same fields as no change", () => {
    expect(diffList([r("a", 1)], [r("a", 1)])).toEqual([]);
    expect(diffList([r("a", 1)], [r("a", 2)])).toHaveLength(1);
  });
});

describe("diffList of a list that says which records it replaced", () => {
  const r = (id: string, v = 0) => ({ ...project(id, id), description: String(v) });
  const before = ["a", "b", "c", "d", "e"].map((id) => r(id));

  it.each<[string, Map<number, Project>]>([
    ["one record changed", new Map([[1, r("b", 1)]])],
    ["two changed, one of them put back with the same fields", new Map([[0, r("a", 0)], [3, r("d", 2)]])],
    ["another record put in a record's place", new Map([[2, r("x")]])],
  ])("gives what comparing the lists gives: %s", (_name, records) => {
    const told = withReplaced(before, records);
    const plain = told.slice();
    expect(diffList(before, told)).toEqual(diffList(before, plain));
  });

  it("takes a crossed-off task as one record change", () => {
    const data = start();
    const open = data.tasks.findIndex((t) => !t.completed && t.repeat === null);
    const next = crossOff(data, data.tasks[open].id, NOW);
    expect(diffWorkspaces(data, next).tasks).toEqual([{ id: data.tasks[open].id, before: data.tasks[open], after: next.tasks[open] }]);
    expect(applied(next, diffWorkspaces(data, next), "undo")).toEqual(data);
  });
});

import { describe, expect, test } from "vitest";
import type { AppData, InboxEntry, Note, Project, Task } from "../model/types";
import { type ChangeSet, changeSet, DUPLICATE_ID, type ListChange, listChange, longestIncreasing, sameRecord } from "./changeSet";
import { saveRequest } from "./saveRequest";
import { applyInboxEntries } from "./inboxRequests";
import { moveTask, removeTasks, replaceTask, toggledTask } from "../tasks/taskList";
import { deleteTask, EMPTY_COMPOSER_DRAFT, saveEditorDraft, submitComposer } from "../tasks/composerRules";
import { createProject, deleteProject, duplicateProject, editProject } from "../projects/projectOps";
import { addNote, deleteNote, updateNote } from "../notes/noteRules";
import { migrateProjectNotes } from "./migrateNotes";
import { applyChange, applyList } from "./changeApplier";
import { withReplaced } from "../model/replacedRecords";

// --- a small workspace

const AT = "2026-03-01T09:00:00.000Z";
const NOW = new Date("2026-03-02T10:00:00.000Z");
let counter = 0;
const makeId = (kind: string) => `${kind}-new-${(counter += 1)}`;

function project(id: string): Project {
  return { id, name: id.toUpperCase(), description: "", notes: "", color: "#ff6b4a", createdAt: AT };
}
function task(id: string, projectId: string, completed = false): Task {
  const t: Task = { id, projectId, title: `Task ${id}`, note: "", dueDate: "", priority: "medium", completed, createdAt: AT, remindAt: null, repeat: null };
  return completed ? { ...t, completedAt: AT } : t;
}
function note(id: string, projectId: string): Note {
  return { id, projectId, title: "", body: `Body ${id}`, createdAt: AT, updatedAt: AT };
}

function workspace(): AppData {
  return {
    projects: [project("home"), project("work")],
    tasks: [task("t1", "home"), task("t2", "work", true), task("t3", "home"), task("t4", "work"), task("t5", "home", true)],
    notes: [note("n1", "home"), note("n2", "work")],
  };
}

function entry(fields: Partial<InboxEntry>): InboxEntry {
  return { id: "", action: "", project: null, title: null, note: null, dueDate: null, priority: null, source: "x.json", ...fields };
}

/** The change in short: per list, put ids, removed ids and placements as "id>after". */
function summary(change: ChangeSet) {
  const out: Record<string, { put?: string[]; remove?: string[]; place?: string[] }> = {};
  for (const key of ["projects", "tasks", "notes"] as const) {
    const list = change[key];
    if (!list) continue;
    out[key] = {};
    if (list.put) out[key].put = list.put.map((r) => r.id);
    if (list.remove) out[key].remove = list.remove;
    if (list.place) out[key].place = list.place.map((p) => `${p.id}>${p.after ?? "^"}`);
  }
  return out;
}

describe("each operation sends only what it changed", () => {
  const cases: Array<[string, (d: AppData) => AppData, ReturnType<typeof summary>]> = [
    ["add a task with the composer (front)", (d) => {
      const out = submitComposer(d, "all", { ...EMPTY_COMPOSER_DRAFT, title: "New" }, NOW, makeId as never);
      return out.kind === "added" ? out.data : d;
    }, { tasks: { put: ["task-new-1"], place: ["task-new-1>^"] } }],
    ["edit a task in the editor", (d) => {
      const out = saveEditorDraft(d, { ...d.tasks[2], title: "Renamed", priority: "high" });
      return out.kind === "saved" ? out.data : d;
    }, { tasks: { put: ["t3"] } }],
    ["save the editor without a change", (d) => {
      const out = saveEditorDraft(d, { ...d.tasks[2] });
      return out.kind === "saved" ? out.data : d;
    }, {}],
    ["cross off a task", (d) => replaceTask(d, "t4", (t) => toggledTask(t, NOW)), { tasks: { put: ["t4"] } }],
    ["reopen a task", (d) => replaceTask(d, "t2", (t) => toggledTask(t, NOW)), { tasks: { put: ["t2"] } }],
    ["delete a task", (d) => deleteTask(d, "t3"), { tasks: { remove: ["t3"] } }],
    ["clear completed", (d) => removeTasks(d, new Set(["t2", "t5"])), { tasks: { remove: ["t2", "t5"] } }],
    ["drag a task down", (d) => moveTask(d, "t1", "t4", "after", false), { tasks: { place: ["t1>t4"] } }],
    ["drag a task to the top", (d) => moveTask(d, "t5", "t1", "before", false), { tasks: { place: ["t5>^"] } }],
    ["create a project", (d) => createProject(d, { name: "Garden", description: "", color: "#7c6df2" }, null, NOW, makeId as never)?.data ?? d,
      { projects: { put: ["project-new-1"] } }],
    ["create a project with the composer's task", (d) =>
      createProject(d, { name: "Garden", description: "", color: "#7c6df2" }, { ...EMPTY_COMPOSER_DRAFT, title: "Dig" }, NOW, makeId as never)?.data ?? d,
      { projects: { put: ["project-new-1"] }, tasks: { put: ["task-new-2"], place: ["task-new-2>^"] } }],
    ["edit a project", (d) => editProject(d, "work", { name: "Office", description: "9 to 5", color: "#32a981" }) ?? d,
      { projects: { put: ["work"] } }],
    ["duplicate a project (copies at the ends)", (d) => duplicateProject(d, "home", NOW, makeId as never)?.data ?? d,
      { projects: { put: ["project-new-1"] }, tasks: { put: ["task-new-2", "task-new-3"] }, notes: { put: ["note-new-4"] } }],
    ["delete a project with its tasks and notes", (d) => deleteProject(d, "work"),
      { projects: { remove: ["work"] }, tasks: { remove: ["t2", "t4"] }, notes: { remove: ["n2"] } }],
    ["add a note (front)", (d) => addNote(d, note("n9", "work")), { notes: { put: ["n9"], place: ["n9>^"] } }],
    ["edit a note", (d) => updateNote(d, "n2", "Changed", NOW), { notes: { put: ["n2"] } }],
    ["delete a note", (d) => deleteNote(d, "n1"), { notes: { remove: ["n1"] } }],
    ["an inbox batch: two creates, a complete, a delete, an update", (d) =>
      applyInboxEntries(d, [
        entry({ title: "First" }),
        entry({ title: "Second", project: "work" }),
        entry({ action: "complete", id: "t1" }),
        entry({ action: "delete", id: "t4" }),
        entry({ action: "update", id: "t3", note: "more" }),
      ], NOW, makeId as never).data,
      { tasks: { put: ["task-new-2", "task-new-1", "t1", "t3"], remove: ["t4"], place: ["task-new-2>^", "task-new-1>task-new-2"] } }],
    ["an inbox batch that changes nothing", (d) =>
      applyInboxEntries(d, [entry({ action: "complete", id: "t2" })], NOW).data, {}],
  ];

  test.each(cases)("%s", (_name, operation, expected) => {
    counter = 0;
    const before = workspace();
    const after = operation(before);
    const change = changeSet(before, after);
    expect(change).not.toBeNull();
    expect(summary(change as ChangeSet)).toEqual(expected);
    expect(applyChange(before, change as ChangeSet)).toEqual(after);
  });

  test("the load-time migration sends its new notes and emptied projects, and nothing when it changed nothing", () => {
    const stored: AppData = { ...workspace(), projects: [{ ...project("home"), notes: "  old text " }, project("work")] };
    const migrated = migrateProjectNotes(stored, NOW);
    const change = changeSet(stored, migrated) as ChangeSet;
    expect(summary(change)).toEqual({ projects: { put: ["home"] }, notes: { put: [migrated.notes[0].id], place: [`${migrated.notes[0].id}>^`] } });
    expect(applyChange(stored, change)).toEqual(migrated);

    const plain = workspace();
    expect(saveRequest({ base: plain, data: migrateProjectNotes(plain), requests: [], whole: false })).toBeNull();
  });

  test("several changes in a row arrive as one change from the first workspace to the last", () => {
    counter = 0;
    const before = workspace();
    let d = before;
    d = replaceTask(d, "t1", (t) => toggledTask(t, NOW));
    d = addNote(d, note("n9", "home"));
    d = moveTask(d, "t4", "t1", "before", false);
    d = deleteProject(d, "work"); // takes t4 with it
    d = replaceTask(d, "t1", (t) => toggledTask(t, NOW)); // back as it was
    const change = changeSet(before, d) as ChangeSet;
    expect(summary(change)).toEqual({
      projects: { remove: ["work"] },
      tasks: { remove: ["t2", "t4"] },
      notes: { put: ["n9"], remove: ["n2"], place: ["n9>^"] },
    });
    expect(applyChange(before, change)).toEqual(d);
  });
});

describe("list changes", () => {
  const r = (id: string, v = 0) => ({ id, v });
  const ids = (s: string) => s.split("").map((c) => r(c));

  test.each([
    ["same list", "abcde", "abcde", 0],
    ["one moved forward", "abcde", "dabce", 1],
    ["two swapped", "abcde", "abdce", 1],
    ["reversed", "abcde", "edcba", 4],
    ["new at the end need no move", "abc", "abcxy", 0],
    ["new at the front", "abc", "xyabc", 2],
    ["new in the middle", "abc", "axbyc", 2],
    ["everything removed", "abc", "", 0],
    ["everything new", "", "xyz", 0],
    ["mixed", "abcdef", "fxbdyc", 3],
  ])("%s: %s → %s with %i moves", (_name, from, to, moves) => {
    const before = ids(from);
    const after = to.split("").map((c) => before.find((x) => x.id === c) ?? r(c));
    const change = listChange(before, after);
    expect(change === null ? 0 : (change as ListChange<{ id: string }>).place?.length ?? 0).toBe(moves);
    expect(applyList(before, change === null ? undefined : (change as ListChange<{ id: string; v: number }>))).toEqual(after);
  });

  test("random edits always rebuild the newer list exactly", () => {
    let seed = 7;
    const random = (n: number) => {
      seed = (seed * 1103515245 + 12345) % 2 ** 31;
      return seed % n;
    };
    for (let round = 0; round < 300; round += 1) {
      const before = Array.from({ length: random(30) }, (_, i) => r(`k${i}`));
      const after = before.filter(() => random(5) > 0).map((x) => (random(6) === 0 ? { ...x, v: 1 } : x));
      for (let n = random(4); n > 0; n -= 1) after.splice(random(after.length + 1), 0, r(`new${round}-${n}`));
      for (let n = random(3); n > 0 && after.length > 1; n -= 1) {
        const [moved] = after.splice(random(after.length), 1);
        after.splice(random(after.length + 1), 0, moved);
      }
      const change = listChange(before, after);
      const applied = applyList(before, change === null ? undefined : (change as ListChange<{ id: string; v: number }>));
      expect(applied).toEqual(after);
    }
  });

  test("a replaced record is sent only when a field differs; an absent and an undefined field are alike", () => {
    const a = task("t", "p");
    expect(sameRecord(a, { ...a })).toBe(true);
    expect(sameRecord(a, { ...a, completedAt: undefined })).toBe(true);
    expect(sameRecord({ ...a, completedAt: null }, a)).toBe(false);
    expect(sameRecord(a, { ...a, title: "other" })).toBe(false);
    expect(listChange([a], [{ ...a }])).toBeNull();
  });

  test("a list holding one id twice can't be told as a change: the whole workspace goes", () => {
    const before = workspace();
    const after = { ...before, tasks: [task("t1", "home"), ...before.tasks] };
    expect(changeSet(before, after)).toBeNull();
    expect(saveRequest({ base: before, data: after, requests: [], whole: false })?.command).toBe("save_data");
  });

  // A list made by replacing records in place is told from what it remembers;
  // the change must be the one a fresh comparison of the same lists finds.
  test.each<[string, Array<[number, { id: string; v: number }]>, { put?: string[]; remove?: string[]; place?: number } | null | "duplicate"]>([
    ["one record changed", [[2, r("c", 1)]], { put: ["c"] }],
    ["first and last changed", [[0, r("a", 1)], [4, r("e", 2)]], { put: ["a", "e"] }],
    ["replaced by an equal copy", [[1, r("b")]], null],
    ["another id put in a place", [[1, r("x")]], { put: ["x"], remove: ["b"], place: 1 }],
    ["an id of the list put in a second place", [[1, r("d", 1)]], "duplicate"],
  ])("%s", (_name, replacements, expected) => {
    const before = ids("abcde");
    const remembered = withReplaced(before, new Map(replacements));
    const fresh = [...remembered];
    const told = listChange(before, remembered);
    expect(told).toEqual(listChange(before, fresh));
    if (expected === "duplicate") {
      expect(told).toBe(DUPLICATE_ID);
    } else if (expected === null) {
      expect(told).toBeNull();
    } else {
      const change = told as ListChange<{ id: string; v: number }>;
      expect({ put: change.put?.map((x) => x.id), remove: change.remove, place: change.place?.length }).toEqual(expected);
      expect(applyList(before, change)).toEqual(fresh);
    }
  });

  test.each([
    [[], []],
    [[3, 1, 2], [1, 2]],
    [[5, 6, 1, 2, 3, 7], [1, 2, 3, 7]],
    [[4, 3, 2, 1], [1]],
  ])("longest increasing run of %j has the values %j", (values, run) => {
    expect(longestIncreasing(values).map((i) => values[i])).toEqual(run);
  });
});

describe("the save request", () => {
  test("a change goes as save_changes with only the changed records, cleaned, and the inbox keys", () => {
    const before = workspace();
    const after = replaceTask(before, "t1", (t) => ({ ...t, title: "Half \ud800 pair" }));
    const request = saveRequest({ base: before, data: after, requests: ["k1"], whole: false });
    expect(request).toEqual({
      command: "save_changes",
      args: { changes: { tasks: { put: [{ ...after.tasks[0], title: "Half \ufffd pair" }] } }, inboxRequests: ["k1"] },
    });
  });

  test("an empty change still names inbox keys; without keys nothing is sent", () => {
    const d = workspace();
    expect(saveRequest({ base: d, data: { ...d }, requests: ["k1"], whole: false })).toEqual({
      command: "save_changes",
      args: { changes: {}, inboxRequests: ["k1"] },
    });
    expect(saveRequest({ base: d, data: { ...d }, requests: [], whole: false })).toBeNull();
  });

  test("the whole workspace goes when asked, or when no stored workspace is known", () => {
    const d = workspace();
    expect(saveRequest({ base: d, data: d, requests: [], whole: true })).toEqual({ command: "save_data", args: { data: d } });
    expect(saveRequest({ base: null, data: d, requests: ["k"], whole: false })).toEqual({
      command: "save_data",
      args: { data: d, inboxRequests: ["k"] },
    });
  });
});

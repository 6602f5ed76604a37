import { describe, expect, it } from "vitest";
import { applyInboxEntries, findProject, parsePriority } from "./inboxRequests";
import type { IdMaker } from "../model/values";
import type { AppData, InboxEntry, Project, Task } from "../model/types";

const NOW = new Date("2026-03-04T05:06:07.089Z");
const AT = "2026-03-04T05:06:07.089Z";
const EARLIER = "2025-12-01T10:00:00.000Z";

function project(id: string, name: string): Project {
  return { id, name, description: "", notes: "", color: "#ff6b4a", createdAt: EARLIER };
}

const home = project("p-home", "Home");
const work = project("p-work", "Work");

const openTask: Task = {
  id: "t1",
  projectId: "p-home",
  title: "Water plants",
  note: "Balcony first",
  dueDate: "2026-03-05",
  priority: "low",
  completed: false,
  createdAt: EARLIER,
  completedAt: null,
  remindAt: null,
  repeat: null,
};
const doneTask: Task = {
  id: "t2",
  projectId: "p-work",
  title: "Send invoice",
  note: "",
  dueDate: "",
  priority: "high",
  completed: true,
  createdAt: EARLIER,
  completedAt: "2026-01-01T00:00:00.000Z",
  remindAt: null,
  repeat: null,
};

const repeating: Task = { ...openTask, repeat: "weekly", remindAt: "2026-03-05T07:45" };

const workspace: AppData = {
  projects: [home, work],
  tasks: [openTask, doneTask],
  notes: [{ id: "n1", projectId: "p-home", title: "", body: "x", createdAt: EARLIER, updatedAt: EARLIER }],
};

function entry(fields: Partial<InboxEntry>): InboxEntry {
  return {
    id: "",
    action: "",
    project: null,
    title: null,
    note: null,
    dueDate: null,
    priority: null,
    source: "request.json",
    ...fields,
  };
}

/** Ids "task-1", "task-2", … so new tasks can be compared whole. */
function countingIds(): IdMaker {
  let n = 0;
  return (kind) => `${kind}-${++n}`;
}

function apply(entries: InboxEntry[], data: AppData = workspace) {
  return applyInboxEntries(data, entries, NOW, countingIds());
}

function created(fields: Partial<Task>): Task {
  return {
    id: "task-1",
    projectId: "p-home",
    title: "",
    note: "",
    dueDate: "",
    priority: "medium",
    completed: false,
    createdAt: AT,
    remindAt: null,
    repeat: null,
    ...fields,
  };
}

describe("parsePriority", () => {
  it.each([
    [null, undefined],
    ["low", "low"],
    ["medium", "medium"],
    ["high", "high"],
    ["  HIGH  ", "high"],
    ["Medium", "medium"],
    ["", undefined],
    ["urgent", undefined],
    ["hi gh", undefined],
  ])("%j gives %j", (text, expected) => {
    expect(parsePriority(text)).toBe(expected);
  });
});

describe("findProject", () => {
  const errands = project("alpha", "Errands");
  const namedAlpha = project("p-3", "Alpha");
  const spaced = project("p-4", " Spaced ");
  const projects = [home, work, errands, namedAlpha, spaced];

  it.each([
    ["home", "p-home"],
    ["HOME", "p-home"],
    ["  home \t", "p-home"],
    ["P-WORK", "p-work"],
    // An id only counts when no project's name matches: "alpha" is the id of
    // Errands but the name of a later project.
    ["alpha", "p-3"],
    ["errands", "alpha"],
    // Stored names are compared as they stand, blanks included.
    ["spaced", undefined],
    ["", undefined],
    ["   ", undefined],
    ["nowhere", undefined],
  ])("%j finds %j", (text, expectedId) => {
    expect(findProject(projects, text)?.id).toBe(expectedId);
  });

  it("takes the first of two projects sharing a name", () => {
    const twin = project("p-twin", "Home");
    expect(findProject([work, home, twin], "home")).toBe(home);
  });
});

describe("applyInboxEntries: one request", () => {
  const { completedAt: _none, ...stillCompleted } = doneTask;
  const reopened: Task = { ...stillCompleted, completed: false };

  it.each<[string, InboxEntry, Task[], string[], Task[]?]>([
    [
      "an empty action creates an open medium task at the top of the first project",
      entry({ title: "  Buy milk  ", note: "  two litres ", dueDate: " 2026-03-09 " }),
      [created({ title: "Buy milk", note: "  two litres ", dueDate: "2026-03-09" }), openTask, doneTask],
      [],
    ],
    [
      "a create names its project by name in any letter case",
      entry({ action: "create", title: "Call", project: " WORK " }),
      [created({ title: "Call", projectId: "p-work" }), openTask, doneTask],
      [],
    ],
    [
      "a create names its project by id",
      entry({ action: " create ", title: "Call", project: "p-work" }),
      [created({ title: "Call", projectId: "p-work" }), openTask, doneTask],
      [],
    ],
    [
      "a create naming no project goes to the first project without a message",
      entry({ title: "Call", project: "Garden" }),
      [created({ title: "Call" }), openTask, doneTask],
      [],
    ],
    [
      "a create reads its priority and falls back to medium",
      entry({ title: "Call", priority: " HIGH " }),
      [created({ title: "Call", priority: "high" }), openTask, doneTask],
      [],
    ],
    [
      "a create with an unknown priority is medium, with null fields empty",
      entry({ priority: "urgent" }),
      [created({}), openTask, doneTask],
      [],
    ],
    [
      "complete marks an open task done at the batch's time",
      entry({ action: "complete", id: " t1 " }),
      [{ ...openTask, completed: true, completedAt: AT }, doneTask],
      [],
    ],
    [
      "a create takes the rule and the reminder as the core hands them over",
      entry({ title: "Report", repeat: "every 2 weeks", remindAt: "2026-03-09T08:30" }),
      [created({ title: "Report", repeat: "every 2 weeks", remindAt: "2026-03-09T08:30" }), openTask, doneTask],
      [],
    ],
    [
      "a create with empty rule and reminder has neither",
      entry({ title: "Report", repeat: "", remindAt: "" }),
      [created({ title: "Report" }), openTask, doneTask],
      [],
    ],
    [
      "complete of a repeating task adds its next occurrence right after it",
      entry({ action: "complete", id: "t1" }),
      [
        { ...repeating, completed: true, completedAt: AT },
        created({
          title: "Water plants",
          note: "Balcony first",
          priority: "low",
          repeat: "weekly",
          dueDate: "2026-03-12",
          remindAt: "2026-03-12T07:45",
        }),
        doneTask,
      ],
      [],
      [repeating, doneTask],
    ],
    ["complete keeps an already completed task as it was", entry({ action: "complete", id: "t2" }), [openTask, doneTask], []],
    ["reopen opens a completed task and drops its completedAt", entry({ action: "reopen", id: "t2" }), [openTask, reopened], []],
    ["reopen leaves an open task alone", entry({ action: "reopen", id: "t1" }), [openTask, doneTask], []],
    ["delete removes the task", entry({ action: "delete", id: "t1" }), [doneTask], []],
    ["an update with every field null changes nothing", entry({ action: "update", id: "t1" }), [openTask, doneTask], []],
    [
      "an update sets the given fields, trimming title and due date but not the note",
      entry({ action: "update", id: "t1", title: "  Repot  ", note: " soil ", dueDate: " 2026-04-01 ", priority: " HIGH " }),
      [{ ...openTask, title: "Repot", note: " soil ", dueDate: "2026-04-01", priority: "high" }, doneTask],
      [],
    ],
    [
      "an update with empty texts clears title, note and due date",
      entry({ action: "update", id: "t1", title: "   ", note: "", dueDate: "" }),
      [{ ...openTask, title: "", note: "", dueDate: "" }, doneTask],
      [],
    ],
    [
      "an update sets the rule and the reminder",
      entry({ action: "update", id: "t1", repeat: "monthly", remindAt: "2026-03-05T09:00" }),
      [{ ...openTask, repeat: "monthly", remindAt: "2026-03-05T09:00" }, doneTask],
      [],
    ],
    [
      "an update with empty rule and reminder clears both; absent or null keeps them",
      entry({ action: "update", id: "t1", repeat: "", remindAt: null }),
      [{ ...repeating, repeat: null }, doneTask],
      [],
      [repeating, doneTask],
    ],
    [
      "an update clears the reminder alone",
      entry({ action: "update", id: "t1", remindAt: "" }),
      [{ ...repeating, remindAt: null }, doneTask],
      [],
      [repeating, doneTask],
    ],
    [
      "an update with an unknown priority keeps the priority",
      entry({ action: "update", id: "t1", priority: "urgent" }),
      [openTask, doneTask],
      [],
    ],
    [
      "an update moves the task to the project it names",
      entry({ action: "update", id: "t1", project: "work" }),
      [{ ...openTask, projectId: "p-work" }, doneTask],
      [],
    ],
    [
      "an update naming no project changes nothing and quotes the text as given",
      entry({ action: "update", id: " t1 ", project: " Garden ", title: "Repot" }),
      [openTask, doneTask],
      ['update t1: no project " Garden "'],
    ],
    [
      "an update never touches completion or creation",
      entry({ action: "update", id: "t2", title: "Send the invoice" }),
      [openTask, { ...doneTask, title: "Send the invoice" }],
      [],
    ],
    ["a request for a missing task gives a message", entry({ action: "complete", id: " ghost " }), [openTask, doneTask], ["complete ghost: no such task"]],
    ["a capitalised action does nothing to an existing task", entry({ action: "Complete", id: "t1" }), [openTask, doneTask], []],
    [
      "a capitalised action on a missing task is named as written",
      entry({ action: "Delete", id: "ghost" }),
      [openTask, doneTask],
      ["Delete ghost: no such task"],
    ],
    ["an unknown action on an existing task does nothing", entry({ action: "archive", id: "t1" }), [openTask, doneTask], []],
  ])("%s", (_name, request, tasks, messages, before = [openTask, doneTask]) => {
    const result = apply([request], { ...workspace, tasks: before });
    // Strict, so a reopened task must lose the completedAt key itself.
    expect(result.data.tasks).toStrictEqual(tasks);
    expect(result.messages).toEqual(messages);
    expect(result.data.projects).toBe(workspace.projects);
    expect(result.data.notes).toBe(workspace.notes);
  });
});

describe("applyInboxEntries: a batch", () => {
  it("puts three creates at the top in reverse order, all with one timestamp", () => {
    const { data } = applyInboxEntries(
      workspace,
      [entry({ title: "A" }), entry({ title: "B" }), entry({ title: "C" })],
      NOW,
    );
    expect(data.tasks.map((t) => t.title)).toEqual(["C", "B", "A", "Water plants", "Send invoice"]);
    expect(data.tasks.slice(0, 3).map((t) => t.createdAt)).toEqual([AT, AT, AT]);
    // The real id maker: kind, the batch's milliseconds, six base-36 characters.
    for (const task of data.tasks.slice(0, 3)) expect(task.id).toMatch(new RegExp(`^task-${NOW.getTime()}-[0-9a-z]{6}$`));
  });

  it("works on the task list as changed by the requests before", () => {
    const result = apply([
      entry({ action: "delete", id: "t1" }),
      entry({ action: "complete", id: " t1 " }),
      entry({ title: "New" }),
      entry({ action: "complete", id: "task-1" }),
      entry({ action: "update", id: "t2", project: "nowhere" }),
      entry({ action: "reopen", id: "t9" }),
    ]);
    expect(result.data.tasks).toEqual([created({ title: "New", completed: true, completedAt: AT }), doneTask]);
    expect(result.messages).toEqual([
      "complete t1: no such task",
      'update t2: no project "nowhere"',
      "reopen t9: no such task",
    ]);
  });

  it("gives a new workspace value even when nothing changed, and leaves the input alone", () => {
    const before = structuredClone(workspace);
    const result = apply([entry({ action: "complete", id: "ghost" })]);
    expect(result.data).not.toBe(workspace);
    expect(result.data).toEqual(workspace);
    expect(workspace).toEqual(before);
  });

  it("keeps a workspace without projects exactly as it was and reports every dropped request", () => {
    const empty: AppData = { projects: [], tasks: [openTask], notes: [] };
    const result = apply([
      entry({ title: "  Buy milk " }),
      entry({ action: "complete", id: " t1 " }),
      entry({ action: "update", id: "t1", title: "Repot" }),
      entry({ action: "Reopen", id: "t1" }),
    ], empty);
    expect(result.data).toBe(empty);
    expect(result.messages).toEqual([
      "create Buy milk: no project to put it in",
      "complete t1: no project to put it in",
      "update Repot: no project to put it in",
      "Reopen t1: no project to put it in",
    ]);
  });
});

describe("applyInboxEntries: keyed requests handed over again", () => {
  const keyed = [
    entry({ title: "Buy milk", project: "work", request: "1700000000000-0000000000000001" }),
    entry({ title: "Buy milk", request: "1700000000000-0000000000000002" }),
    entry({ action: "complete", id: "t1", request: "1700000000000-0000000000000003" }),
    entry({ action: "update", id: "t2", title: " Send the invoice ", request: "1700000000000-0000000000000004" }),
    entry({ action: "reopen", id: "t2", request: "1700000000000-0000000000000005" }),
  ];

  it("has the effect of once when the same batch applies twice, even at another time", () => {
    const once = applyInboxEntries(workspace, keyed, NOW, countingIds());
    const twice = applyInboxEntries(once.data, keyed, new Date(NOW.getTime() + 60_000), countingIds());
    expect(twice.data).toEqual(once.data);
    expect(twice.messages).toEqual([]);
    // Two requests with the same title are still two tasks.
    expect(once.data.tasks.map((t) => t.title)).toEqual([
      "Buy milk",
      "Buy milk",
      "Water plants",
      "Send the invoice",
    ]);
  });

  it("derives a created task's id from its key alone", () => {
    const first = applyInboxEntries(workspace, keyed.slice(0, 2), NOW).data.tasks;
    const again = applyInboxEntries(workspace, keyed.slice(0, 2), new Date(0), countingIds()).data.tasks;
    expect(first.map((t) => t.id)).toEqual(again.map((t) => t.id));
    for (const task of first.slice(0, 2)) expect(task.id).toMatch(/^task-1700000000000-[0-9a-z]{6}$/);
    expect(first[0].id).not.toBe(first[1].id);
  });
});

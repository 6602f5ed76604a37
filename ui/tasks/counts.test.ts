import { describe, expect, test } from "vitest";
import type { Task } from "../model/types";
import { carriedOpenCounts, carriedSummary, openCounts, openTasksLabel, progressPercent, replacedAt, scopeSummary, tipLine } from "./counts";
import { knownReplacements, withReplaced } from "../model/replacedRecords";
import { crossOff } from "./repeating";
import { replaceTask } from "./taskList";

function task(id: string, extra: Partial<Task> = {}): Task {
  return { id, projectId: "p1", title: id, note: "", dueDate: "", priority: "medium", completed: false, createdAt: "", remindAt: null, repeat: null, ...extra };
}

describe("progress", () => {
  test.each([
    [1, 3, 33],
    [2, 3, 67],
    [1, 8, 13],
    [3, 8, 38],
    [1, 200, 1],
    [1, 201, 0],
    [0, 0, 0],
    [5, 5, 100],
  ])("%i of %i is %i%%", (done, all, expected) => {
    expect(progressPercent(done, all)).toBe(expected);
  });
});

describe("scope summary and counts", () => {
  test("counts open, completed and open tasks due today", () => {
    const today = "2026-06-01";
    const summary = scopeSummary(
      [
        task("a", { dueDate: today }),
        task("b", { dueDate: today, completed: true }),
        task("c", { dueDate: "2026-06-02" }),
        task("d"),
      ],
      today,
    );
    expect(summary).toEqual({ all: 4, completed: 1, open: 3, dueToday: 1, percent: 25 });
  });

  test("open counts cover the whole workspace, also tasks of missing projects", () => {
    const counts = openCounts({
      projects: [],
      tasks: [task("a"), task("b", { projectId: "gone" }), task("c", { completed: true })],
      notes: [],
    });
    expect(counts.all).toBe(2);
    expect(counts.byProject.get("p1")).toBe(1);
    expect(counts.byProject.get("gone")).toBe(1);
  });

  test("texts", () => {
    expect(tipLine(0)).toBe("Cross off your first task.");
    expect(tipLine(2)).toBe("2 crossed off here.");
    expect(openTasksLabel(1)).toBe("open task");
    expect(openTasksLabel(0)).toBe("open tasks");
  });
});

describe("counts carried on from the previous list", () => {
  const today = "2026-06-01";
  const base: Task[] = Array.from({ length: 40 }, (_, i) =>
    task(`t${i}`, {
      projectId: `p${i % 3}`,
      completed: i % 5 === 0,
      dueDate: i % 4 === 0 ? today : i % 4 === 1 ? "2026-06-02" : "",
    }),
  );
  const at = (i: number, extra: Partial<Task>) => (tasks: Task[]) => tasks.map((t, k) => (k === i ? { ...t, ...extra } : t));
  const edits: Array<[string, (tasks: Task[]) => Task[]]> = [
    ["one crossed off", at(1, { completed: true })],
    ["one reopened", at(5, { completed: false })],
    ["an open task due today crossed off", at(4, { completed: true })],
    ["one moved to another project", at(2, { projectId: "p9" })],
    ["the last open task of a project crossed off", (t) => t.map((x) => (x.projectId === "p1" ? { ...x, completed: true } : x))],
    ["one due today from now on", at(3, { dueDate: today })],
    ["one added at the front", (t) => [task("new", { dueDate: today }), ...t]],
    ["one removed", (t) => t.filter((_, k) => k !== 7)],
    ["every task crossed off", (t) => t.map((x) => ({ ...x, completed: true }))],
  ];

  test.each(edits)("%s: the same counts as counting afresh", (_name, edit) => {
    const next = edit(base);
    const open = carriedOpenCounts(carriedOpenCounts(null, base), next);
    expect(open.counts).toEqual(openCounts({ projects: [], tasks: next, notes: [] }));
    const summary = carriedSummary(carriedSummary(null, base, today), next, today);
    expect(summary.counts).toEqual(scopeSummary(next, today));
  });

  test("a run of edits stays exact, and an unchanged list keeps its counts", () => {
    let tasks = base;
    let open = carriedOpenCounts(null, tasks);
    let summary = carriedSummary(null, tasks, today);
    for (const [, edit] of edits.slice(0, 6)) {
      tasks = edit(tasks);
      open = carriedOpenCounts(open, tasks);
      summary = carriedSummary(summary, tasks, today);
    }
    expect(open.counts).toEqual(openCounts({ projects: [], tasks, notes: [] }));
    expect(summary.counts).toEqual(scopeSummary(tasks, today));
    expect(carriedOpenCounts(open, tasks.slice()).counts).toBe(open.counts);
  });

  test("a new day counts \"due today\" afresh", () => {
    const first = carriedSummary(null, base, today);
    expect(carriedSummary(first, base, "2026-06-02").counts).toEqual(scopeSummary(base, "2026-06-02"));
  });

  test("replaced tasks are told by identity, and only a few of them", () => {
    expect(replacedAt(base, base.slice())).toEqual([]);
    expect(replacedAt(base, at(3, {})(base))).toEqual([3]);
    expect(replacedAt(base, base.slice(1))).toBeNull();
    expect(replacedAt(base, base.map((t) => ({ ...t })))).toBeNull();
  });
});

describe("counts carried over lists that say which tasks they replaced", () => {
  const today = "2026-06-01";
  const base: Task[] = Array.from({ length: 30 }, (_, i) => task(`t${i}`, { projectId: `p${i % 2}`, dueDate: i % 3 ? "" : today }));

  test("a crossed-off task is counted as a recount would, without a look at the other tasks", () => {
    const next = crossOff({ projects: [], tasks: base, notes: [] }, "t3").tasks;
    expect(knownReplacements(base, next)).toEqual([3]);
    expect(carriedOpenCounts(carriedOpenCounts(null, base), next).counts).toEqual(openCounts({ projects: [], tasks: next, notes: [] }));
    expect(carriedSummary(carriedSummary(null, base, today), next, today).counts).toEqual(scopeSummary(next, today));
  });

  test("two changes between counts are found by comparing, as is a list that names too many", () => {
    const first = replaceTask({ projects: [], tasks: base, notes: [] }, "t1", (t) => ({ ...t, completed: true })).tasks;
    const second = replaceTask({ projects: [], tasks: first, notes: [] }, "t6", (t) => ({ ...t, completed: true })).tasks;
    expect(replacedAt(base, second)).toEqual([1, 6]);
    expect(carriedSummary(carriedSummary(null, base, today), second, today).counts).toEqual(scopeSummary(second, today));
    const many = withReplaced(base, new Map(base.slice(0, 20).map((t, i) => [i, { ...t, completed: true }])));
    expect(replacedAt(base, many)).toBeNull();
    expect(carriedOpenCounts(carriedOpenCounts(null, base), many).counts).toEqual(openCounts({ projects: [], tasks: many, notes: [] }));
  });
});

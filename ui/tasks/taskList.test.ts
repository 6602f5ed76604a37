import { describe, expect, test } from "vitest";
import type { AppData, Task } from "../model/types";
import {
  boardSections,
  clearCompletedPrompt,
  completedInScope,
  matchesSearch,
  moveTask,
  keyboardMove,
  orderedTasks,
  sortTasks,
  tasksInScope,
  toggledTask,
  visibleTasks,
  orderTasks,
  carriedSearch,
  searchTasks,
  type SortMode,
  type StatusFilter,
} from "./taskList";
import { localDate } from "../model/values";
import { dropSide } from "./useTaskDrag";

function task(id: string, extra: Partial<Task> = {}): Task {
  return {
    id,
    projectId: "p1",
    title: id,
    note: "",
    dueDate: "",
    priority: "medium",
    completed: false,
    createdAt: "2026-01-01T00:00:00.000Z",
    remindAt: null,
    repeat: null,
    ...extra,
  };
}

const ids = (tasks: readonly Task[]) => tasks.map((t) => t.id);

describe("sort modes", () => {
  test("due: earliest first, undated last, completed after every open task", () => {
    const tasks = [
      task("none"),
      task("doneYesterday", { dueDate: localDate(-1), completed: true }),
      task("tomorrow", { dueDate: localDate(1) }),
      task("today", { dueDate: localDate(0) }),
    ];
    expect(ids(sortTasks(tasks, "due"))).toEqual(["today", "tomorrow", "none", "doneYesterday"]);
  });

  test("a task just crossed off keeps its open place, and its filter, until it has settled", () => {
    const tasks = [
      task("first", { dueDate: localDate(0) }),
      task("justDone", { dueDate: localDate(1), completed: true }),
      task("next", { dueDate: localDate(2) }),
    ];
    expect(ids(orderedTasks(tasks, "all", "due", "justDone"))).toEqual(["first", "justDone", "next"]);
    expect(ids(orderedTasks(tasks, "active", "priority", "justDone"))).toEqual(["first", "justDone", "next"]);
    expect(ids(orderedTasks(tasks, "completed", "due", "justDone"))).toEqual([]);
    // Settled: it moves after the open tasks, and out of "Active".
    expect(ids(orderedTasks(tasks, "all", "due", null))).toEqual(["first", "next", "justDone"]);
    expect(ids(orderedTasks(tasks, "active", "due", null))).toEqual(["first", "next"]);
  });

  test("priority: high before medium before low, ties by due date, then workspace order", () => {
    const tasks = [
      task("lowToday", { priority: "low", dueDate: "2026-03-01" }),
      task("highUndated", { priority: "high" }),
      task("medLate", { dueDate: "2026-05-01" }),
      task("medEarly", { dueDate: "2026-04-01" }),
      task("highA", { priority: "high", dueDate: "2026-02-01" }),
      task("highB", { priority: "high", dueDate: "2026-02-01" }),
    ];
    expect(ids(sortTasks(tasks, "priority"))).toEqual([
      "highA",
      "highB",
      "highUndated",
      "medEarly",
      "medLate",
      "lowToday",
    ]);
  });

  test("created: newest first; equal timestamps keep workspace order", () => {
    const tasks = [
      task("old", { createdAt: "2026-01-01T00:00:00.000Z" }),
      task("batch1", { createdAt: "2026-02-01T00:00:00.000Z" }),
      task("batch2", { createdAt: "2026-02-01T00:00:00.000Z" }),
      task("newest", { createdAt: "2026-03-01T00:00:00.000Z" }),
      task("doneNewer", { createdAt: "2026-04-01T00:00:00.000Z", completed: true }),
    ];
    expect(ids(sortTasks(tasks, "created"))).toEqual(["newest", "batch1", "batch2", "old", "doneNewer"]);
  });

  test("manual: workspace order untouched, a completed task stays between open ones", () => {
    const tasks = [task("a"), task("b", { completed: true }), task("c", { dueDate: "2020-01-01" })];
    expect(ids(sortTasks(tasks, "manual"))).toEqual(["a", "b", "c"]);
  });

  test("sorting never changes its input", () => {
    const tasks = [task("b", { dueDate: "2026-02-01" }), task("a", { dueDate: "2026-01-01" })];
    sortTasks(tasks, "due");
    expect(ids(tasks)).toEqual(["b", "a"]);
  });
});

describe("visible tasks", () => {
  const tasks = [
    task("t1", { title: "Buy milk", note: "From the Corner shop" }),
    task("t2", { title: "Call the bank", completed: true }),
    task("t3", { title: "Plan trip to", note: "Rome next spring", projectId: "p2" }),
  ];

  test.each([
    ["all", "", ["t1", "t2", "t3"]],
    ["active", "", ["t1", "t3"]],
    ["completed", "", ["t2"]],
    ["all", "corner", ["t1"]],
    ["all", "to rome", ["t3"]],
    ["all", "   ", ["t1", "t2", "t3"]],
    ["active", "bank", []],
  ] as const)("filter %s, search %j", (filter, search, expected) => {
    expect(ids(visibleTasks(tasks, filter, search, "manual"))).toEqual(expected);
  });

  test("search joins title and note with one blank and ignores case", () => {
    expect(matchesSearch(task("x", { title: "Plan", note: "Trip" }), "PLAN TRIP")).toBe(true);
    expect(matchesSearch(task("x", { title: "Plan", note: "Trip" }), "plantrip")).toBe(false);
    expect(matchesSearch(task("x", { title: "Plan", note: "Trip" }), "  trip ")).toBe(true);
  });

  test("scope keeps only the project's tasks", () => {
    expect(ids(tasksInScope(tasks, "p2"))).toEqual(["t3"]);
    expect(ids(tasksInScope(tasks, "all"))).toEqual(["t1", "t2", "t3"]);
    expect(ids(completedInScope(tasks, "p2"))).toEqual([]);
  });
});

describe("board sections", () => {
  test("projects in workspace order, empty ones left out, missing projects in a last Unfiled section", () => {
    const projects = [
      { id: "p1", name: "One", description: "", notes: "", color: "#111111", createdAt: "" },
      { id: "p2", name: "Two", description: "", notes: "", color: "#222222", createdAt: "" },
      { id: "p3", name: "Three", description: "", notes: "", color: "#333333", createdAt: "" },
    ];
    const visible = [
      task("a", { projectId: "p3" }),
      task("b", { projectId: "gone" }),
      task("c", { projectId: "p1", completed: true }),
      task("d", { projectId: "p3" }),
    ];
    const sections = boardSections(projects, visible);
    expect(sections.map((s) => [s.id, s.name, ids(s.tasks), s.openCount])).toEqual([
      ["p1", "One", ["c"], 0],
      ["p3", "Three", ["a", "d"], 2],
      ["unfiled", "Unfiled", ["b"], 1],
    ]);
    expect(sections[2].color).toBe("#8a929e");
  });
});

describe("changes", () => {
  test("toggling sets completedAt and reopening removes it from the record", () => {
    const done = toggledTask(task("a"), new Date("2026-05-01T10:00:00.000Z"));
    expect(done).toMatchObject({ completed: true, completedAt: "2026-05-01T10:00:00.000Z" });
    const open = toggledTask(done);
    expect(open.completed).toBe(false);
    expect("completedAt" in open).toBe(false);
  });

  test("the clear prompt counts in words", () => {
    expect(clearCompletedPrompt(1)).toBe("Remove 1 completed task?");
    expect(clearCompletedPrompt(3)).toBe("Remove 3 completed tasks?");
  });

  const data = (tasks: Task[]): AppData => ({ projects: [], tasks, notes: [] });

  test.each([
    ["a", "c", "before", false, ["b", "a", "c", "d"]],
    ["a", "c", "after", false, ["b", "c", "a", "d"]],
    ["d", "a", "before", false, ["d", "a", "b", "c"]],
    ["d", "b", "after", false, ["a", "b", "d", "c"]],
    ["b", "b", "after", false, ["a", "b", "c", "d"]],
    ["a", "missing", "after", false, ["a", "b", "c", "d"]],
    ["a", "c", "before", true, ["a", "b", "c", "d"]],
    ["a", "b", "after", true, ["b", "a", "c", "d"]],
  ] as const)("move %s %s %s (grouped board %s)", (dragged, target, side, grouped, expected) => {
    const start = data([
      task("a", { projectId: "p1" }),
      task("b", { projectId: "p1" }),
      task("c", { projectId: "p2" }),
      task("d", { projectId: "p2" }),
    ]);
    expect(ids(moveTask(start, dragged, target, side, grouped).tasks)).toEqual(expected);
  });
});

describe("drop side", () => {
  const rect = { left: 100, top: 200, width: 300, height: 60 };
  test.each([
    [false, 390, 215, "before"],
    [false, 110, 245, "after"],
    [true, 240, 255, "before"],
    [true, 260, 205, "after"],
  ] as const)("board %s at (%i, %i) → %s", (board, x, y, expected) => {
    expect(dropSide(rect, x, y, board)).toBe(expected);
  });
});

describe("an order carried on from the previous one", () => {
  const base: Task[] = Array.from({ length: 60 }, (_, i) => ({
    id: `t${i}`,
    projectId: "p",
    title: `T${i}`,
    note: "",
    dueDate: i % 4 === 0 ? "" : `2026-01-${String(1 + (i % 5)).padStart(2, "0")}`,
    priority: (["low", "medium", "high"] as const)[i % 3],
    completed: i % 6 === 0,
    createdAt: `2026-01-0${1 + (i % 3)}T00:00:00.000Z`,
    remindAt: null,
    repeat: null,
  }));
  const edits: Array<[string, (tasks: Task[]) => Task[]]> = [
    ["one crossed off", (t) => t.map((x, i) => (i === 7 ? { ...x, completed: true } : x))],
    ["one reopened", (t) => t.map((x, i) => (i === 12 ? { ...x, completed: false } : x))],
    ["two edited", (t) => t.map((x, i) => (i === 3 || i === 40 ? { ...x, dueDate: "2026-01-03", priority: "high" } : x))],
    ["one added at the front", (t) => [{ ...t[9], id: "new", createdAt: "2026-01-09T00:00:00.000Z" }, ...t]],
    ["one removed", (t) => t.filter((_, i) => i !== 5)],
    ["two swapped", (t) => [t[1], t[0], ...t.slice(2)]],
  ];
  const modes: SortMode[] = ["due", "priority", "created", "manual"];
  const filters: StatusFilter[] = ["all", "active", "completed"];

  test.each(edits)("%s: the same order as a fresh sort, in every mode and filter", (_name, edit) => {
    for (const mode of modes) {
      for (const filter of filters) {
        const first = orderTasks(null, base, filter, mode);
        expect(first.tasks).toEqual(orderedTasks(base, filter, mode));
        const next = edit(base);
        expect(orderTasks(first, next, filter, mode).tasks).toEqual(orderedTasks(next, filter, mode));
      }
    }
  });

  test("a task crossed off holds its place while it settles, then moves", () => {
    for (const mode of modes) {
      for (const filter of filters) {
        const first = orderTasks(null, base, filter, mode);
        const next = base.map((x, i) => (i === 7 ? { ...x, completed: true } : x));
        const settling = orderTasks(first, next, filter, mode, "t7");
        expect(settling.tasks).toEqual(orderedTasks(next, filter, mode, "t7"));
        expect(orderTasks(settling, next, filter, mode, null).tasks).toEqual(orderedTasks(next, filter, mode));
      }
    }
  });
});

describe("a search carried on from the previous one", () => {
  const ordered: Task[] = Array.from({ length: 40 }, (_, i) => task(`t${i}`, { title: i % 3 === 0 ? `Call ${i}` : `Pay ${i}`, note: i === 5 ? "call back" : "" }));
  const replaced = (list: Task[], changes: Record<number, Partial<Task>>) =>
    list.map((t, i) => (changes[i] ? { ...t, ...changes[i] } : t));
  const cases: Array<[string, string, (list: Task[]) => Task[], string?]> = [
    ["a shown task crossed off", "call", (l) => replaced(l, { 3: { completed: true } })],
    ["a shown task renamed out of the search", "call", (l) => replaced(l, { 0: { title: "Pay 0" }, 39: { title: "Pay 39" } })],
    ["a hidden task renamed into it", "call", (l) => replaced(l, { 1: { title: "Call 1" }, 38: { note: "CALL" } })],
    ["the first and the last row, one in, one out", "call", (l) => replaced(l, { 0: { title: "x" }, 1: { title: "call" } })],
    ["many tasks edited", "call", (l) => l.map((t) => ({ ...t, title: t.title.toUpperCase() }))],
    ["the order changed", "call", (l) => [l[1], l[0], ...l.slice(2)]],
    ["another search", "call", (l) => l, "pay 1"],
    ["a search ended", "call", (l) => l, "  "],
  ];
  test.each(cases)("%s: the same tasks as a fresh search", (_name, text, edit, nextText = text) => {
    const first = carriedSearch(null, ordered, text);
    expect(first.tasks).toEqual(searchTasks(ordered, text));
    const next = edit(ordered);
    const carried = carriedSearch(first, next, nextText);
    expect(carried.tasks).toEqual(searchTasks(next, nextText));
    if (nextText.trim() !== "") expect(carried.at.map((i) => next[i])).toEqual(carried.tasks);
  });

  test("nothing searched answers the ordered list itself", () => {
    expect(carriedSearch(null, ordered, "").tasks).toBe(ordered);
  });

  test("a task crossed off under a search, through the order that holds it while it settles", () => {
    const inScope = ordered.map((t, i) => ({ ...t, dueDate: `2026-01-${String(1 + (i % 9)).padStart(2, "0")}` }));
    const order = orderTasks(null, inScope, "all", "due");
    const search = carriedSearch(null, order.tasks, "call");
    const next = inScope.map((t) => (t.id === "t6" ? { ...t, completed: true } : t));
    const settling = orderTasks(order, next, "all", "due", "t6");
    expect(carriedSearch(search, settling.tasks, "call").tasks).toEqual(searchTasks(orderedTasks(next, "all", "due", "t6"), "call"));
  });
});

describe("moving by keyboard", () => {
  const tasks = [
    task("a1", { projectId: "pa" }),
    task("b1", { projectId: "pb" }),
    task("a2", { projectId: "pa" }),
    task("a3", { projectId: "pa" }),
  ];

  test.each([
    ["a2", "up", false, { targetId: "b1", side: "before", position: 2, count: 4 }],
    ["a2", "down", false, { targetId: "a3", side: "after", position: 4, count: 4 }],
    ["a2", "up", true, { targetId: "a1", side: "before", position: 1, count: 3 }],
    ["b1", "down", true, null],
    ["a1", "up", false, null],
    ["a3", "down", false, null],
    ["gone", "up", false, null],
  ] as const)("%s %s (grouped board: %s)", (id, direction, grouped, expected) => {
    expect(keyboardMove(tasks, grouped, id, direction)).toEqual(expected);
  });

  test("the move puts the task in the workspace order where the keys said", () => {
    const data: AppData = { projects: [], tasks, notes: [] };
    const move = keyboardMove(tasks, true, "a2", "up")!;
    expect(ids(moveTask(data, "a2", move.targetId, move.side, true).tasks)).toEqual(["a2", "a1", "b1", "a3"]);
  });
});

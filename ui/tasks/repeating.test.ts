import { describe, expect, it } from "vitest";
import type { AppData, Task } from "../model/types";
import { crossOff, nextOccurrence, shiftRemindAt } from "./repeating";

// Local noon on Wednesday 16 December 2026.
const NOW = new Date(2026, 11, 16, 12, 0, 0);
const AT = NOW.toISOString();
const makeId = (kind: string) => `${kind}-next`;

const base: Task = {
  id: "t1",
  projectId: "p1",
  title: "Weekly report",
  note: "Send to the team",
  dueDate: "2026-12-18",
  priority: "high",
  completed: false,
  createdAt: "2026-01-01T00:00:00.000Z",
  remindAt: null,
  repeat: "weekly",
};
const other: Task = { ...base, id: "t2", title: "Other", repeat: null };
const data = (...tasks: Task[]): AppData => ({ projects: [], tasks, notes: [] });

describe("nextOccurrence", () => {
  it("copies project, title, note, priority and rule into a new open task due on the rule's next date", () => {
    const done = { ...base, completed: true, completedAt: AT };
    expect(nextOccurrence(done, NOW, makeId)).toStrictEqual({
      id: "task-next",
      projectId: "p1",
      title: "Weekly report",
      note: "Send to the team",
      dueDate: "2026-12-25",
      priority: "high",
      completed: false,
      createdAt: AT,
      remindAt: null,
      repeat: "weekly",
    });
  });

  it.each([
    // [case, rule, due date, reminder, next due date, next reminder]
    ["reminder moves with the due date", "weekly", "2026-12-18", "2026-12-18T09:00", "2026-12-25", "2026-12-25T09:00"],
    // Jan 31 → Feb 28 is 28 days: the reminder moves by as many.
    ["a reminder before the due date moves by the same days", "monthly", "2026-01-31", "2026-01-29T17:30", "2026-02-28", "2026-02-26T17:30"],
    ["across the weekend and the year", "weekdays", "2027-01-01", "2027-01-01T08:15", "2027-01-04", "2027-01-04T08:15"],
    ["no due date: from today", "daily", "", "2026-12-16T18:00", "2026-12-17", "2026-12-17T18:00"],
    ["no due date, weekly: a week from today", "weekly", "", null, "2026-12-23", null],
    ["no reminder stays none", "every 3 days", "2026-12-30", null, "2027-01-02", null],
    ["a malformed reminder is dropped", "daily", "2026-12-18", "tomorrow morning", "2026-12-19", null],
  ] as const)("%s", (_name, repeat, dueDate, remindAt, nextDue, nextRemind) => {
    const next = nextOccurrence({ ...base, repeat, dueDate, remindAt }, NOW, makeId);
    expect(next?.dueDate).toBe(nextDue);
    expect(next?.remindAt).toBe(nextRemind);
  });

  it("gives none for a task that doesn't repeat or whose rule the page can't read", () => {
    expect(nextOccurrence({ ...base, repeat: null }, NOW, makeId)).toBeNull();
    expect(nextOccurrence({ ...base, repeat: "every full moon" }, NOW, makeId)).toBeNull();
  });
});

describe("crossOff", () => {
  it("completes a repeating task and puts its next occurrence right after it", () => {
    const out = crossOff(data(other, base, { ...other, id: "t3" }), "t1", NOW, makeId);
    expect(out.tasks.map((t) => [t.id, t.completed, t.dueDate])).toEqual([
      ["t2", false, "2026-12-18"],
      ["t1", true, "2026-12-18"],
      ["task-next", false, "2026-12-25"],
      ["t3", false, "2026-12-18"],
    ]);
    expect(out.tasks[1].completedAt).toBe(AT);
  });

  it("completes a task without a rule and adds nothing", () => {
    const out = crossOff(data(other, base), "t2", NOW, makeId);
    expect(out.tasks.map((t) => [t.id, t.completed])).toEqual([
      ["t2", true],
      ["t1", false],
    ]);
  });

  it("leaves the workspace as it is for a task gone or already done", () => {
    const start = data(other, { ...base, completed: true, completedAt: AT });
    expect(crossOff(start, "t1", NOW, makeId)).toBe(start);
    expect(crossOff(start, "missing", NOW, makeId)).toBe(start);
  });
});

describe("shiftRemindAt", () => {
  it.each([
    ["2026-12-31T23:59", 1, "2027-01-01T23:59"],
    ["2028-02-28T07:00", 1, "2028-02-29T07:00"],
    ["2026-03-01T07:00", -1, "2026-02-28T07:00"],
    ["2026-12-31T24:00", 1, null],
    ["2026-02-30T09:00", 1, null],
    ["2026-12-31 09:00", 1, null],
  ])("%s moved by %i day is %s", (from, days, moved) => {
    expect(shiftRemindAt(from, days)).toBe(moved);
  });
});

import { describe, expect, it } from "vitest";
import type { Task } from "../model/types";
import { checkLabel, spokenTask } from "./taskNames";

const base: Task = {
  id: "t1",
  projectId: "p1",
  title: "Getting started",
  note: "",
  dueDate: "",
  priority: "medium",
  completed: false,
  createdAt: "2026-12-01T09:00:00.000Z",
};
// Noon on Tuesday 2026-12-15, local time.
const NOW = new Date(2026, 11, 15, 12);

describe("task names for screen readers", () => {
  it.each([
    [{ dueDate: "2026-12-15", priority: "high" }, {}, "Getting started, due today, high priority"],
    [{ dueDate: "2026-12-16" }, {}, "Getting started, due tomorrow, medium priority"],
    [{ dueDate: "2026-12-10", priority: "low" }, {}, "Getting started, overdue, due Dec 10, low priority"],
    [{ dueDate: "2026-12-10", completed: true }, {}, "Getting started, due Dec 10, medium priority"],
    [{}, { project: "Home" }, "Getting started, Home, medium priority"],
    [{}, { priority: false }, "Getting started"],
  ] as const)("%o %o reads %s", (change, parts, expected) => {
    expect(spokenTask({ ...base, ...change } as Task, NOW, { priority: true, ...parts })).toBe(expected);
  });

  it("names the check button by what pressing it does", () => {
    expect(checkLabel(base)).toBe("Complete “Getting started”");
    expect(checkLabel({ ...base, completed: true })).toBe("Reopen “Getting started”");
  });
});

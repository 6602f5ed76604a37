import { describe, expect, test } from "vitest";
import type { Task } from "../model/types";
import { openCounts, openTasksLabel, progressPercent, scopeSummary, tipLine } from "./counts";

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

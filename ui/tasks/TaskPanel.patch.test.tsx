// @vitest-environment jsdom
// A click patches the panel's sorted order and redraws only the rows whose
// task changed (they are memoised): each such row must still show its task's
// newest state, and the order must come out as a fresh sort would.
import { cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import type { Project, Task } from "../model/types";
import { TaskPanel } from "./TaskPanel";
import { panelProps } from "./panelFixture";
import type { SortMode } from "./taskList";

const project: Project = { id: "p", name: "P", description: "", notes: "", color: "#ff6b4a", createdAt: "2025-01-01T00:00:00.000Z" };
const tasks: Task[] = Array.from({ length: 30 }, (_, i) => ({
  id: `t${i}`,
  projectId: "p",
  title: `Task ${i}`,
  note: "",
  dueDate: `2026-02-${String(1 + (i % 28)).padStart(2, "0")}`,
  priority: "medium",
  completed: false,
  createdAt: "2025-01-01T00:00:00.000Z",
  remindAt: null,
  repeat: null,
}));

function panel(inScope: Task[], sortMode: SortMode, donePopTaskId: string | null = null) {
  return <TaskPanel {...panelProps({ projects: [project], inScope, sortMode, donePopTaskId })} />;
}

const rows = (root: HTMLElement) => [...root.querySelectorAll<HTMLElement>(".tasks .task")];
const order = (root: HTMLElement) => rows(root).map((r) => r.dataset.taskId);
const row = (root: HTMLElement, id: string) => rows(root).find((r) => r.dataset.taskId === id)!;
const replaced = (list: Task[], id: string, extra: Partial<Task>) => list.map((t) => (t.id === id ? { ...t, ...extra } : t));

describe("rows after a change in place", () => {
  afterEach(cleanup);

  it.each<SortMode>(["due", "manual"])("a task crossed off shows as done in its place, then settles where it sorts (%s)", (mode) => {
    const view = render(panel(tasks, mode));
    const before = order(view.container);
    const done = replaced(tasks, "t3", { completed: true, completedAt: "2026-01-01T10:00:00.000Z" });
    view.rerender(panel(done, mode, "t3"));
    expect(order(view.container)).toEqual(before);
    expect(row(view.container, "t3").className).toContain("done popping");
    expect(row(view.container, "t3").querySelector(".done-pop")?.textContent).toBe("Done");
    expect(row(view.container, "t4").classList.contains("done")).toBe(false);

    view.rerender(panel(done, mode, null));
    const settled = order(view.container);
    expect(row(view.container, "t3").classList.contains("done")).toBe(true);
    expect(row(view.container, "t3").classList.contains("popping")).toBe(false);
    expect(row(view.container, "t3").querySelector(".done-pop")).toBeNull();
    if (mode === "manual") expect(settled).toEqual(before);
    else expect(settled.at(-1)).toBe("t3");
    expect(settled.filter((id) => id !== "t3")).toEqual(before.filter((id) => id !== "t3"));
  });

  it("an edited title is drawn, and a new due date moves the row", () => {
    const view = render(panel(tasks, "due"));
    const retitled = replaced(tasks, "t10", { title: "Renamed" });
    view.rerender(panel(retitled, "due"));
    expect(row(view.container, "t10").querySelector(".task-title")?.textContent).toBe("Renamed");
    view.rerender(panel(replaced(retitled, "t10", { dueDate: "2026-01-15" }), "due"));
    expect(order(view.container)[0]).toBe("t10");
    expect(row(view.container, "t10").querySelector(".task-title")?.textContent).toBe("Renamed");
  });
});

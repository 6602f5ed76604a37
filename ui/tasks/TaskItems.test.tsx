// @vitest-environment jsdom
// A row's and a card's name, as a screen reader hears it: taken from what the
// eye reads, with hidden commas and words so the parts are spoken apart.
import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import type { Project, Task } from "../model/types";
import { TaskCard, type TaskItemProps, TaskRow } from "./TaskItems";

const HOME: Project = { id: "p1", name: "Home", description: "", notes: "", color: "#ff6b4a", createdAt: "2026-12-01T09:00:00.000Z" };
const BASE: Task = {
  id: "t1",
  projectId: "p1",
  title: "Getting started",
  note: "",
  dueDate: "",
  priority: "medium",
  completed: false,
  createdAt: "2026-12-01T09:00:00.000Z",
  remindAt: null,
  repeat: null,
};

function props(task: Task, showProject = false): TaskItemProps {
  const ignore = () => {};
  return { task, project: HOME, showProject, today: "2026-12-15", donePop: false, drag: undefined, dragging: false, dropSide: null, onToggle: ignore, onOpen: ignore };
}

describe("task names for screen readers", () => {
  afterEach(cleanup);

  it.each([
    ["row", { dueDate: "2026-12-15", priority: "high" }, false, "Getting started, due Today, high priority"],
    ["row", { dueDate: "2026-12-16" }, false, "Getting started, due Tomorrow, medium priority"],
    ["row", { dueDate: "2026-12-10", priority: "low" }, false, "Getting started, Overdue, due Dec 10, low priority"],
    ["row", {}, true, "Getting started, Home, medium priority"],
    ["card", { dueDate: "2026-12-15", priority: "high" }, false, "Getting started, due Today, high priority"],
    ["card", {}, false, "Getting started"],
    ["row", { repeat: "every 2 weeks" }, false, "Getting started, medium priority, Repeats every 2 weeks"],
    ["card", { repeat: "weekdays" }, false, "Getting started, Repeats every weekday"],
  ] as const)("%s %o (project shown: %s) reads %s", (kind, change, showProject, expected) => {
    const task = { ...BASE, ...change } as Task;
    render(kind === "row" ? <TaskRow {...props(task, showProject)} /> : <TaskCard {...props(task)} />);
    expect(screen.getByRole("button", { name: expected })).toBeTruthy();
  });

  it("draws the repeat mark as an image named by the rule, on rows and cards alike", () => {
    const task = { ...BASE, repeat: "monthly" };
    render(
      <>
        <TaskRow {...props(task)} />
        <TaskCard {...props({ ...task, id: "t2" })} />
      </>,
    );
    expect(screen.getAllByRole("img", { name: "Repeats every month" })).toHaveLength(2);
    cleanup();
    render(<TaskRow {...props(BASE)} />);
    expect(screen.queryByRole("img", { name: /Repeats/ })).toBeNull();
  });

  it.each([
    [false, "Complete “Getting started”"],
    [true, "Reopen “Getting started”"],
  ])("names the row's check button by what pressing it does (done: %s)", (completed, name) => {
    render(<TaskRow {...props({ ...BASE, completed })} />);
    expect(screen.getByRole("button", { name }).getAttribute("aria-pressed")).toBe(String(completed));
  });
});

// @vitest-environment jsdom
// Repeating tasks and reminders in the root: crossing off a repeating task
// adds its next occurrence as one undo step, the composer and the editor set
// the rule and the reminder, and the core's "reminder" event opens or
// crosses off a task.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { AppData, Task } from "../model/types";
import { App } from "./App";
import { emitFakeEvent, fakeStore, installFakeHost } from "./fakeHost";

const AT = "2025-01-01T00:00:00.000Z";
const task = (id: string, title: string, extra: Partial<Task> = {}): Task => ({
  id,
  projectId: "p1",
  title,
  note: "",
  dueDate: "",
  priority: "medium",
  completed: false,
  createdAt: AT,
  remindAt: null,
  repeat: null,
  ...extra,
});

const WORKSPACE: AppData = {
  projects: [{ id: "p1", name: "Home", description: "", notes: "", color: "#ff6b4a", createdAt: AT }],
  tasks: [
    task("t1", "Weekly report", { dueDate: "2026-03-06", repeat: "weekly", remindAt: "2026-03-06T08:30" }),
    task("t2", "Pay rent"),
  ],
  notes: [],
};

let store: ReturnType<typeof fakeStore>;
const stored = () => store.stored();
const row = (id: string) => document.querySelector(`[data-task-id="${id}"]`) as HTMLElement;

async function showApp(data: AppData = WORKSPACE) {
  store = fakeStore(structuredClone(data));
  installFakeHost({ ...store.answers, get_storage_mode: () => Promise.resolve({ readOnly: false, reason: null }) });
  render(<App />);
  await vi.waitFor(() => expect(document.querySelector(".app-shell")).not.toBeNull());
}

const key = (init: KeyboardEventInit) => act(() => void fireEvent.keyDown(document.body, init));

describe("repeating tasks in the page", { timeout: 30_000 }, () => {
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
  });

  it("crossing off adds the next occurrence right after the task, undone and redone as one step", async () => {
    await showApp();
    await act(async () => void fireEvent.click(row("t1").querySelector(".check") as HTMLElement));
    await vi.waitFor(() => expect(stored().tasks).toHaveLength(3));
    const [done, next, rent] = stored().tasks;
    expect([done.id, done.completed, rent.id]).toEqual(["t1", true, "t2"]);
    expect(next).toMatchObject({
      projectId: "p1",
      title: "Weekly report",
      dueDate: "2026-03-13",
      remindAt: "2026-03-13T08:30",
      repeat: "weekly",
      completed: false,
    });
    expect(next.id).not.toBe("t1");

    key({ key: "z", ctrlKey: true });
    await vi.waitFor(() => expect(stored()).toStrictEqual(WORKSPACE));
    key({ key: "y", ctrlKey: true });
    await vi.waitFor(() => expect(stored().tasks.map((t) => t.id)).toEqual(["t1", next.id, "t2"]));
  });

  it("reopening the crossed-off task leaves its next occurrence", async () => {
    await showApp();
    await act(async () => void fireEvent.click(row("t1").querySelector(".check") as HTMLElement));
    await vi.waitFor(() => expect(stored().tasks).toHaveLength(3));
    await act(async () => void fireEvent.click(row("t1").querySelector(".check") as HTMLElement));
    await vi.waitFor(() => expect(stored().tasks[0].completed).toBe(false));
    expect(stored().tasks).toHaveLength(3);
    expect(stored().tasks[1]).toMatchObject({ dueDate: "2026-03-13", completed: false });
  });

  it("the composer's picker gives the new task its rule, and the row shows the mark", async () => {
    await showApp();
    await act(async () => void fireEvent.click(screen.getAllByRole("button", { name: /Add task/ })[0]));
    fireEvent.change(screen.getByRole("textbox", { name: "Task title" }), { target: { value: "Water plants" } });
    fireEvent.change(screen.getByRole("combobox", { name: "Repeat" }), { target: { value: "custom" } });
    fireEvent.change(screen.getByRole("textbox", { name: "Custom repeat rule" }), { target: { value: "every 3 days" } });
    await act(async () => void fireEvent.submit(document.querySelector("form.composer") as HTMLFormElement));
    await vi.waitFor(() => expect(stored().tasks[0]).toMatchObject({ title: "Water plants", repeat: "every 3 days", remindAt: null }));
    expect(screen.getByRole("img", { name: "Repeats every 3 days" })).toBeTruthy();
  });

  it("the editor's Remind me starts at 09:00 (today, without a due date) and clears when turned off", async () => {
    await showApp();
    await act(async () => void fireEvent.click(screen.getByRole("button", { name: "Edit Pay rent" })));
    const remind = () => screen.getByRole("checkbox", { name: "Remind me" }) as HTMLInputElement;
    expect(remind().checked).toBe(false);
    expect(screen.queryByRole("textbox", { name: "Reminder time" })).toBeNull();
    fireEvent.change(screen.getByRole("combobox", { name: "Repeat" }), { target: { value: "monthly" } });
    fireEvent.click(remind());
    const time = screen.getByRole("textbox", { name: "Reminder time" }) as HTMLInputElement;
    expect(time.value).toBe("09:00");
    fireEvent.change(time, { target: { value: "18:15" } });
    fireEvent.blur(time);
    await act(async () => void fireEvent.click(screen.getByRole("button", { name: "Save changes" })));
    const today = new Date();
    const day = `${today.getFullYear()}-${String(today.getMonth() + 1).padStart(2, "0")}-${String(today.getDate()).padStart(2, "0")}`;
    await vi.waitFor(() => expect(stored().tasks[1]).toMatchObject({ repeat: "monthly", remindAt: `${day}T18:15` }));

    await act(async () => void fireEvent.click(screen.getByRole("button", { name: "Edit Weekly report" })));
    expect(remind().checked).toBe(true);
    expect((screen.getByRole("textbox", { name: "Reminder time" }) as HTMLInputElement).value).toBe("08:30");
    fireEvent.click(remind());
    fireEvent.change(screen.getByRole("combobox", { name: "Repeat" }), { target: { value: "" } });
    await act(async () => void fireEvent.click(screen.getByRole("button", { name: "Save changes" })));
    await vi.waitFor(() => expect(stored().tasks[0]).toMatchObject({ repeat: null, remindAt: null }));
  });
});

describe("the core's reminder event", { timeout: 30_000 }, () => {
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
  });

  it("\"done\" crosses the task off through the normal operation, so it repeats", async () => {
    await showApp();
    await act(async () => emitFakeEvent("reminder", { action: "done", taskId: "t1" }));
    await vi.waitFor(() => expect(stored().tasks).toHaveLength(3));
    expect(stored().tasks[0].completed).toBe(true);
    expect(stored().tasks[1]).toMatchObject({ dueDate: "2026-03-13", completed: false });
  });

  it.each([
    ["a task already done", { action: "done", taskId: "t3" }],
    ["a task that is gone", { action: "done", taskId: "ghost" }],
    ["an unknown action", { action: "snooze", taskId: "t2" }],
    ["a payload of another shape", "t2"],
  ])("\"done\" ignores %s", async (_name, payload) => {
    const data = { ...WORKSPACE, tasks: [...WORKSPACE.tasks, task("t3", "Done already", { completed: true, repeat: "daily" })] };
    await showApp(data);
    await act(async () => emitFakeEvent("reminder", payload));
    await act(() => new Promise((resolve) => setTimeout(resolve, 100)));
    expect(store.calls).toEqual([]);
  });

  it("\"open\" opens that task's editor in place of another dialog, and ignores a task that is gone", async () => {
    await showApp();
    await act(async () => emitFakeEvent("reminder", { action: "open", taskId: "ghost" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    await act(async () => void fireEvent.click(screen.getByRole("button", { name: "Edit Weekly report" })));
    expect(screen.getAllByRole("dialog")).toHaveLength(1);
    await act(async () => emitFakeEvent("reminder", { action: "open", taskId: "t2" }));
    const title = await screen.findByRole("textbox", { name: "Task" });
    expect((title as HTMLInputElement).value).toBe("Pay rent");
    expect(screen.getAllByRole("dialog")).toHaveLength(1);
  });
});

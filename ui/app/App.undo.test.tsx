// @vitest-environment jsdom
// Undo in the root: Ctrl+Z after crossing off saves the task as it was,
// Ctrl+Shift+Z and Ctrl+Y make it again, Ctrl+Z in a text field is left to
// the field, and deleting a project offers "Undo" in the notice.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AppData } from "../model/types";
import { App } from "./App";
import { fakeStore, installFakeHost } from "./fakeHost";

const WORKSPACE: AppData = {
  projects: [{ id: "p-home", name: "Home", description: "", notes: "", color: "#ff6b4a", createdAt: "2025-01-01T00:00:00.000Z" }],
  tasks: [
    { id: "t1", projectId: "p-home", title: "Water plants", note: "", dueDate: "", priority: "medium", completed: false, createdAt: "2025-01-02T00:00:00.000Z", remindAt: null, repeat: null },
    { id: "t2", projectId: "p-home", title: "Fix shelf", note: "", dueDate: "", priority: "low", completed: false, createdAt: "2025-01-03T00:00:00.000Z", remindAt: null, repeat: null },
  ],
  notes: [{ id: "n1", projectId: "p-home", title: "", body: "Plan", createdAt: "2025-01-04T00:00:00.000Z", updatedAt: "2025-01-04T00:00:00.000Z" }],
};

let saves: AppData[] = [];
const pause = () => act(() => new Promise((resolve) => setTimeout(resolve, 100)));
const lastSave = () => saves[saves.length - 1];

async function showApp() {
  saves = [];
  const store = fakeStore(structuredClone(WORKSPACE));
  const keep = (answer: Promise<unknown>) => answer.then(() => void saves.push(store.stored()));
  installFakeHost({
    ...store.answers,
    get_storage_mode: () => Promise.resolve({ readOnly: false, reason: null }),
    save_data: (args) => keep(store.answers.save_data(args)),
    save_changes: (args) => keep(store.answers.save_changes(args)),
  });
  render(<App />);
  await vi.waitFor(() => expect(document.querySelector(".app-shell")).not.toBeNull());
  // A load that changed nothing is not sent back: no save before the first change.
  await pause();
  expect(saves).toEqual([]);
}

const key = (target: Element, init: KeyboardEventInit) => act(() => void fireEvent.keyDown(target, init));

describe("undo in the page", { timeout: 30_000 }, () => {
  beforeEach(() => vi.spyOn(window, "confirm").mockReturnValue(true));
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
  });

  it("takes a crossing off back with Ctrl+Z and makes it again with Ctrl+Shift+Z and Ctrl+Y", async () => {
    await showApp();
    const row = () => document.querySelector('[data-task-id="t1"]') as HTMLElement;
    await act(async () => void fireEvent.click(row().querySelector(".check") as HTMLElement));
    await vi.waitFor(() => expect(lastSave().tasks[0].completed).toBe(true));

    key(document.body, { key: "z", ctrlKey: true });
    await vi.waitFor(() => expect(lastSave()).toStrictEqual(WORKSPACE));
    key(document.body, { key: "Z", ctrlKey: true, shiftKey: true });
    await vi.waitFor(() => expect(lastSave().tasks[0].completed).toBe(true));
    key(document.body, { key: "z", ctrlKey: true });
    await vi.waitFor(() => expect(lastSave()).toStrictEqual(WORKSPACE));
    key(document.body, { key: "y", ctrlKey: true });
    await vi.waitFor(() => expect(lastSave().tasks[0].completed).toBe(true));
  });

  it("leaves Ctrl+Z in a text field to the field", async () => {
    await showApp();
    await act(async () => void fireEvent.click(document.querySelector('[data-task-id="t1"] .check') as HTMLElement));
    await vi.waitFor(() => expect(lastSave().tasks[0].completed).toBe(true));
    await pause();
    const count = saves.length;
    const search = screen.getByLabelText("Search tasks");
    search.focus();
    const event = new KeyboardEvent("keydown", { key: "z", ctrlKey: true, bubbles: true, cancelable: true });
    act(() => void search.dispatchEvent(event));
    expect(event.defaultPrevented).toBe(false);
    await pause();
    expect(saves.length).toBe(count);
    expect(lastSave().tasks[0].completed).toBe(true);
  });

  it("offers Undo after deleting a project, which brings back its tasks and notes", async () => {
    await showApp();
    await act(async () => void fireEvent.click(document.querySelector("button.project[title=\"Home\"]") as HTMLElement));
    await act(async () => void fireEvent.click(screen.getByRole("button", { name: "Project actions" })));
    await act(async () => void fireEvent.click(screen.getByRole("menuitem", { name: /Delete project/i })));
    await vi.waitFor(() => expect(lastSave().projects).toEqual([]));
    const status = document.querySelector(".notice-area") as HTMLElement;
    expect(status.textContent).toContain("Project “Home” deleted with 2 tasks");
    await act(async () => void fireEvent.click(screen.getByRole("button", { name: "Undo" })));
    await vi.waitFor(() => expect(lastSave()).toStrictEqual(WORKSPACE));
  });
});

// @vitest-environment jsdom
// The root by keyboard: the search field's Escape and clear button, Ctrl+K and a dialog, the list
// row's names, a crossed-off task holding its place while "Done" shows, and
// manual order by Alt+Up / Alt+Down with its announcement.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { AppData, Task } from "../model/types";
import { App } from "./App";
import { installFakeHost } from "./fakeHost";

function task(id: string, title: string, dueDate = ""): Task {
  return { id, projectId: "p1", title, note: "", dueDate, priority: "medium", completed: false, createdAt: "2025-01-01T00:00:00.000Z", completedAt: null, remindAt: null, repeat: null };
}

const WORKSPACE: AppData = {
  projects: [{ id: "p1", name: "Home", description: "", notes: "", color: "#ff6b4a", createdAt: "2025-01-01T00:00:00.000Z" }],
  tasks: [task("t1", "Water plants", "2025-03-01"), task("t2", "Pay rent", "2025-03-02"), task("t3", "Call Bob", "2025-03-03")],
  notes: [],
};

const rowTitles = () => [...document.querySelectorAll(".task .task-title")].map((el) => el.textContent);
const search = () => screen.getByRole("textbox", { name: "Search tasks" }) as HTMLInputElement;

async function start() {
  render(<App />);
  await act(async () => {});
  await act(async () => {});
}

// The first render loads the whole page, which is slow on a busy machine.
describe("the root by keyboard", { timeout: 30_000 }, () => {
  beforeEach(() => {
    installFakeHost({ load_data: () => Promise.resolve(WORKSPACE), save_data: () => Promise.resolve(null) });
  });
  afterEach(() => {
    cleanup();
    localStorage.clear();
    delete (window as { __TICKWELL__?: unknown }).__TICKWELL__;
  });

  it("Escape in the search field empties it first and stays; the next Escape leaves it", async () => {
    await start();
    search().focus();
    fireEvent.change(search(), { target: { value: "rent" } });
    expect(rowTitles()).toEqual(["Pay rent"]);
    fireEvent.keyDown(search(), { key: "Escape" });
    expect(search().value).toBe("");
    expect(rowTitles()).toHaveLength(3);
    expect(document.activeElement).toBe(search());
    fireEvent.keyDown(search(), { key: "Escape" });
    expect(document.activeElement).not.toBe(search());
  });

  it("Ctrl+K reaches the search field, but not from behind a dialog that has only just opened", async () => {
    await start();
    fireEvent.keyDown(window, { key: "k", ctrlKey: true });
    expect(document.activeElement).toBe(search());
    search().blur();
    // The page behind turns inert only once the dialog has opened; the key comes before that.
    fireEvent.keyDown(window, { key: "p" });
    const name = screen.getByPlaceholderText("e.g. Client launch");
    expect(document.activeElement).toBe(name);
    expect(document.querySelector("main")?.inert).not.toBe(true);
    fireEvent.keyDown(name, { key: "k", ctrlKey: true });
    expect(document.activeElement).toBe(name);
    expect(document.querySelector(".modal")).not.toBeNull();
  });

  it("the clear button shows only while there is text, empties it and keeps the focus in the field", async () => {
    await start();
    expect(screen.queryByRole("button", { name: "Clear search" })).toBeNull();
    fireEvent.change(search(), { target: { value: "bob" } });
    fireEvent.click(screen.getByRole("button", { name: "Clear search" }));
    expect(search().value).toBe("");
    expect(document.activeElement).toBe(search());
    expect(screen.queryByRole("button", { name: "Clear search" })).toBeNull();
  });

  it("names the row's check button by its action and reads the row's parts apart", async () => {
    await start();
    const check = screen.getByRole("button", { name: "Complete “Pay rent”" });
    expect(screen.getByRole("button", { name: /^Pay rent, Home, Overdue, due Mar 2, medium priority$/ })).toBeTruthy();
    fireEvent.click(check);
    expect(screen.getByRole("button", { name: "Reopen “Pay rent”" })).toBeTruthy();
  });

  it("a crossed-off task keeps its place until its Done label has gone, then moves after the open ones", async () => {
    await start();
    fireEvent.click(screen.getByRole("button", { name: "Complete “Water plants”" }));
    expect(rowTitles()).toEqual(["Water plants", "Pay rent", "Call Bob"]);
    expect(screen.getByText("Done")).toBeTruthy();
    await act(() => new Promise((resolve) => setTimeout(resolve, 700)));
    expect(rowTitles()).toEqual(["Pay rent", "Call Bob", "Water plants"]);
  });

  it("Alt+Up and Alt+Down move the focused task in manual order, keep its focus and announce it", async () => {
    await start();
    const status = () => document.querySelector(".task-panel .live-note")!.textContent;
    fireEvent.keyDown(screen.getByRole("button", { name: "Complete “Call Bob”" }), { key: "ArrowUp", altKey: true });
    expect(rowTitles()).toEqual(["Water plants", "Pay rent", "Call Bob"]);
    expect(status()).toBe("Tasks move by keyboard in “Manual” order only; choose it in the sort menu.");

    fireEvent.click(screen.getByRole("button", { name: "Due date" }));
    fireEvent.click(screen.getByRole("menuitemradio", { name: /Manual/ }));
    const bob = screen.getByRole("button", { name: "Complete “Call Bob”" });
    bob.focus();
    fireEvent.keyDown(bob, { key: "ArrowUp", altKey: true });
    expect(rowTitles()).toEqual(["Water plants", "Call Bob", "Pay rent"]);
    expect(document.activeElement?.getAttribute("aria-label")).toBe("Complete “Call Bob”");
    expect(status()).toBe("“Call Bob” moved to position 2 of 3.");
    fireEvent.keyDown(document.activeElement!, { key: "ArrowUp", altKey: true });
    fireEvent.keyDown(document.activeElement!, { key: "ArrowUp", altKey: true });
    expect(rowTitles()).toEqual(["Call Bob", "Water plants", "Pay rent"]);
    expect(status()).toBe("“Call Bob” is already first.");
    fireEvent.keyDown(document.activeElement!, { key: "ArrowDown", altKey: true });
    expect(rowTitles()).toEqual(["Water plants", "Call Bob", "Pay rent"]);
  });
});

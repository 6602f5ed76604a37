// @vitest-environment jsdom
// Another view opens at its top: the main area's scroll position is left
// behind with the view it belonged to, and kept while the view stays.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { AppData, Task } from "../model/types";
import { App } from "./App";
import { installFakeHost } from "./fakeHost";

function task(id: string, projectId: string, title: string): Task {
  return { id, projectId, title, note: "", dueDate: "", priority: "medium", completed: false, createdAt: "2025-01-01T00:00:00.000Z", completedAt: null, remindAt: null, repeat: null };
}

const project = (id: string, name: string) => ({ id, name, description: "", notes: "", color: "#ff6b4a", createdAt: "2025-01-01T00:00:00.000Z" });
const WORKSPACE: AppData = {
  projects: [project("p1", "Home"), project("p2", "Work")],
  tasks: [task("t1", "p1", "Water plants"), task("t2", "p2", "Send report")],
  notes: [],
};

/** jsdom scrolls nothing: ".main" keeps what it is given. */
function scrollableMain(): HTMLElement {
  const main = document.querySelector<HTMLElement>(".main")!;
  let top = 0;
  Object.defineProperty(main, "scrollTop", { configurable: true, get: () => top, set: (value: number) => void (top = value) });
  return main;
}

const sidebarLink = (name: string) => [...document.querySelectorAll<HTMLElement>(".sidebar .project")].find((el) => el.textContent?.includes(name))!;

// The first render loads the whole page, which is slow on a busy machine.
describe("the main area's scroll position", { timeout: 30_000 }, () => {
  beforeEach(() => {
    installFakeHost({ load_data: () => Promise.resolve(WORKSPACE), save_data: () => Promise.resolve(null) });
  });
  afterEach(() => {
    cleanup();
    localStorage.clear();
    delete (window as { __TICKWELL__?: unknown }).__TICKWELL__;
  });

  it("goes back to the top when another view opens, and stays while the view does", async () => {
    render(<App />);
    await act(async () => {});
    await act(async () => {});
    const main = scrollableMain();

    main.scrollTop = 900;
    fireEvent.change(screen.getByRole("textbox", { name: "Search tasks" }), { target: { value: "e" } });
    expect(main.scrollTop).toBe(900);

    fireEvent.click(sidebarLink("Work"));
    expect(main.scrollTop).toBe(0);
    expect([...document.querySelectorAll(".task .task-title")].map((el) => el.textContent)).toEqual(["Send report"]);

    main.scrollTop = 400;
    fireEvent.click(sidebarLink("Home"));
    expect(main.scrollTop).toBe(0);
  });
});

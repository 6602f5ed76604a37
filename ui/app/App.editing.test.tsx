// @vitest-environment jsdom
// The root inside a fake shell: quick capture during the load, the inbox
// drain applying a batch and saving it, the key table's Escape and N, and a
// workspace that can't be stored.
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { TickwellHost } from "../bridge";
import type { AppData, InboxEntry } from "../model/types";
import { App } from "./App";
import { applyChange } from "./changeApplier";
import type { ChangeSet } from "./changeSet";

interface FakeShell {
  resolveLoad: (data: AppData) => void;
  quickCapture: () => void;
  inbox: InboxEntry[][];
  saves: AppData[];
  /** The answer to "get_storage_mode"; none makes the call fail. */
  storageMode: { readOnly: boolean; reason: string | null } | null;
  inboxTakes: number;
}

function installShell(): FakeShell {
  let resolveLoad: (data: AppData) => void = () => {};
  let stored: AppData = { projects: [], tasks: [], notes: [] };
  const handlers: Array<(payload: unknown) => void> = [];
  const shell: FakeShell = {
    resolveLoad: (data) => resolveLoad(data),
    quickCapture: () => handlers.forEach((h) => h(null)),
    inbox: [],
    saves: [],
    storageMode: null,
    inboxTakes: 0,
  };
  const host: TickwellHost = {
    invoke: (command, args) => {
      switch (command) {
        case "load_data":
          return new Promise((resolve) => {
            resolveLoad = (data) => {
              stored = data;
              resolve(data);
            };
          });
        case "save_data":
          stored = (args as { data: AppData }).data;
          shell.saves.push(stored);
          return Promise.resolve(null);
        case "save_changes":
          stored = applyChange(stored, (args as { changes: ChangeSet }).changes);
          shell.saves.push(stored);
          return Promise.resolve(null);
        case "take_inbox_entries":
          shell.inboxTakes += 1;
          return Promise.resolve(shell.inbox.shift() ?? []);
        case "get_storage_mode":
          return shell.storageMode ? Promise.resolve(shell.storageMode) : Promise.reject("no mode");
        case "get_sync_state":
          return Promise.resolve({ folder: null, lastSeen: 0, remoteSavedAt: null, remoteDevice: null });
        default:
          return Promise.reject(`unexpected command ${command}`);
      }
    },
    listen: (_event, handler) => {
      handlers.push(handler);
      return Promise.resolve(() => {});
    },
  };
  Object.defineProperty(window, "__TICKWELL__", { value: host, configurable: true });
  return shell;
}

const workspace: AppData = {
  projects: [{ id: "p1", name: "Home", description: "", notes: "", color: "#ff6b4a", createdAt: "2025-01-01T00:00:00.000Z" }],
  tasks: [],
  notes: [],
};

const titleField = () => screen.queryByPlaceholderText("What needs to get done?");

describe("the root inside the shell", () => {
  let shell: FakeShell;
  beforeEach(() => {
    shell = installShell();
  });
  afterEach(() => {
    cleanup();
    delete (window as { __TICKWELL__?: unknown }).__TICKWELL__;
  });

  it("a quick capture during the load opens the composer, focused, once the shell shows", async () => {
    render(<App />);
    await act(async () => {
      await Promise.resolve();
    });
    expect(screen.getByText("Opening your workspace")).toBeTruthy();
    act(() => shell.quickCapture());
    await act(async () => shell.resolveLoad(workspace));
    expect(titleField()).not.toBeNull();
    expect(document.activeElement).toBe(titleField());
  });

  it("a quick capture keeps the composer's text; Escape closes it and N opens it with the same text", async () => {
    render(<App />);
    await act(async () => shell.resolveLoad(workspace));
    act(() => shell.quickCapture());
    fireEvent.change(titleField()!, { target: { value: "Half typed" } });
    act(() => shell.quickCapture());
    expect((titleField() as HTMLInputElement).value).toBe("Half typed");
    fireEvent.keyDown(titleField()!, { key: "Escape" });
    expect(titleField()).toBeNull();
    fireEvent.keyDown(document.body, { key: "n" });
    expect((titleField() as HTMLInputElement).value).toBe("Half typed");
  });

  it("a quick capture while the composer is open and the focus is elsewhere gives the title the focus again", async () => {
    render(<App />);
    await act(async () => shell.resolveLoad(workspace));
    act(() => shell.quickCapture());
    fireEvent.change(titleField()!, { target: { value: "Half typed" } });
    const search = screen.getByPlaceholderText(/search/i);
    act(() => search.focus());
    expect(document.activeElement).toBe(search);
    act(() => shell.quickCapture());
    expect(document.activeElement).toBe(titleField());
    expect((titleField() as HTMLInputElement).value).toBe("Half typed");
  });

  it("a drained batch lands in the workspace and is saved", async () => {
    vi.useFakeTimers({ toFake: ["setInterval"] });
    try {
      shell.inbox.push([
        { id: "", action: "", project: "home", title: "From a script", note: null, dueDate: null, priority: "HIGH", source: "a.json" },
      ]);
      render(<App />);
      await act(async () => shell.resolveLoad(workspace));
      await act(async () => {
        await new Promise((r) => setTimeout(r, 120));
      });
      expect(screen.getByText("From a script")).toBeTruthy();
      const last = shell.saves.at(-1)!;
      expect(last.tasks.map((t) => [t.title, t.projectId, t.priority])).toEqual([["From a script", "p1", "high"]]);
    } finally {
      vi.useRealTimers();
    }
  });

  it("a database of a newer version: the strip shows its reason, changes are not sent, the inbox waits", async () => {
    vi.useFakeTimers({ toFake: ["setInterval"] });
    try {
      const reason = "This data was saved by a newer version of Tickwell. Update Tickwell to make changes.";
      shell.storageMode = { readOnly: true, reason };
      render(<App />);
      await act(async () => shell.resolveLoad(workspace));
      expect(screen.getByRole("status").textContent).toBe(reason);

      fireEvent.keyDown(document.body, { key: "n" });
      fireEvent.change(titleField()!, { target: { value: "Kept in memory only" } });
      fireEvent.keyDown(titleField()!, { key: "Enter" });
      await act(async () => {
        vi.advanceTimersByTime(10_000);
        await new Promise((r) => setTimeout(r, 50));
      });
      expect(screen.getByText("Kept in memory only")).toBeTruthy();
      expect(shell.saves).toEqual([]);
      expect(shell.inboxTakes).toBe(0);
      expect(screen.getByRole("status").textContent).toBe(reason);
    } finally {
      vi.useRealTimers();
    }
  });

  it("a loaded workspace that the load left as it was is not sent back; a migrated one is, at once", async () => {
    shell.storageMode = { readOnly: false, reason: null };
    render(<App />);
    await act(async () => shell.resolveLoad(workspace));
    await act(async () => {
      await new Promise((r) => setTimeout(r, 50));
    });
    expect(shell.saves).toEqual([]);
    expect(screen.queryByRole("status")).toBeNull();
    cleanup();

    render(<App />);
    const withText = { ...workspace, projects: [{ ...workspace.projects[0], notes: " Old text " }] };
    await act(async () => shell.resolveLoad(withText));
    await waitFor(() => expect(shell.saves).toHaveLength(1));
    expect(shell.saves.map((s) => [s.projects[0].notes, s.notes.map((n) => n.body)])).toEqual([["", ["Old text"]]]);
  });
});

// @vitest-environment jsdom
// The root inside a fake shell: quick capture during the load, the inbox
// drain applying a batch and saving it, and the key table's Escape and N.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { TickwellHost } from "../bridge";
import type { AppData, InboxEntry } from "../model/types";
import { App } from "./App";

interface FakeShell {
  resolveLoad: (data: AppData) => void;
  quickCapture: () => void;
  inbox: InboxEntry[][];
  saves: AppData[];
}

function installShell(): FakeShell {
  let resolveLoad: (data: AppData) => void = () => {};
  const handlers: Array<(payload: unknown) => void> = [];
  const shell: FakeShell = {
    resolveLoad: (data) => resolveLoad(data),
    quickCapture: () => handlers.forEach((h) => h(null)),
    inbox: [],
    saves: [],
  };
  const host: TickwellHost = {
    invoke: (command, args) => {
      switch (command) {
        case "load_data":
          return new Promise((resolve) => {
            resolveLoad = resolve;
          });
        case "save_data":
          shell.saves.push((args as { data: AppData }).data);
          return Promise.resolve(null);
        case "take_inbox_entries":
          return Promise.resolve(shell.inbox.shift() ?? []);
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
});

// @vitest-environment jsdom
// The root inside a fake shell with text that isn't valid Unicode: whatever
// way a lone surrogate comes in, what goes to the core is U+FFFD.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { LEGACY_KEY } from "./legacy";
import type { AppData } from "../model/types";
import { App } from "./App";
import { fakeStore, installFakeHost } from "./fakeHost";

const HIGH = "\uD800";
const R = "\uFFFD";

interface Calls {
  loads: AppData[];
  /** What each save asked the core to store. */
  saves: AppData[];
  /** The records each save sent, whole or as a change. */
  sent: unknown[];
}

function installShell(answer: AppData): Calls {
  const calls: Calls = { loads: [], saves: [], sent: [] };
  const store = fakeStore(answer);
  installFakeHost({
    ...store.answers,
    load_data: (args) => {
      calls.loads.push((args as { initialData: AppData }).initialData);
      return store.answers.load_data(args);
    },
    save_data: (args) => {
      calls.sent.push(args);
      return store.answers.save_data(args).then(() => void calls.saves.push(store.stored()));
    },
    save_changes: (args) => {
      calls.sent.push(args);
      return store.answers.save_changes(args).then(() => void calls.saves.push(store.stored()));
    },
  });
  return calls;
}

function workspace(title: string): AppData {
  return {
    projects: [{ id: "p1", name: "Home", description: "", notes: "", color: "#ff6b4a", createdAt: "2025-01-01T00:00:00.000Z" }],
    tasks: [
      {
        id: "t1",
        projectId: "p1",
        title,
        note: "",
        dueDate: "",
        priority: "low",
        completed: false,
        createdAt: "2025-01-01T00:00:00.000Z",
        completedAt: null,
        remindAt: null,
        repeat: null,
      },
    ],
    notes: [],
  };
}

// Saves start after the next frame.
const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 60)));

describe("text that isn't valid Unicode never reaches the core", () => {
  afterEach(() => {
    cleanup();
    localStorage.clear();
    delete (window as { __TICKWELL__?: unknown }).__TICKWELL__;
  });

  describe("loaded", () => {
    beforeEach(() => {
      localStorage.setItem(LEGACY_KEY, JSON.stringify(workspace(`Old ${HIGH}`)));
    });

    it("an old workspace in local storage is offered to the core with U+FFFD", async () => {
      const calls = installShell(workspace("Stored"));
      render(<App />);
      await settle();
      expect(calls.loads.map((data) => data.tasks[0].title)).toEqual([`Old ${R}`]);
    });

    it("a loaded workspace goes straight back with U+FFFD, only the records that needed it", async () => {
      const calls = installShell(workspace(`Loaded ${HIGH}`));
      render(<App />);
      await settle();
      expect(calls.saves.map((data) => data.tasks[0].title)).toEqual([`Loaded ${R}`]);
      expect(JSON.stringify(calls.sent)).not.toContain("Home");
    });
  });

  it("a title typed into the composer is saved with U+FFFD", async () => {
    const calls = installShell(workspace("Stored"));
    render(<App />);
    await settle();
    fireEvent.keyDown(document.body, { key: "n" });
    const title = screen.getByPlaceholderText("What needs to get done?");
    fireEvent.change(title, { target: { value: `Pasted ${HIGH}` } });
    fireEvent.submit(title.closest("form")!);
    await settle();
    expect(calls.saves.at(-1)!.tasks.map((t) => t.title)).toEqual([`Pasted ${R}`, "Stored"]);
    expect(JSON.stringify(calls.sent)).not.toContain(HIGH);
  });
});

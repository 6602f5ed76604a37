// @vitest-environment jsdom
// The root against a fake shell whose inbox keeps handing a request over
// until a save names it: each request applies once, its key rides every save
// until one succeeds, and files that stay refused light the dot.
import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { InboxAnswer } from "./inboxDrain";
import type { AppData, InboxEntry } from "../model/types";
import { DOT_TITLE_INBOX } from "./Sidebar";
import { App } from "./App";
import { fakeStore, installFakeHost, type StoreCall } from "./fakeHost";

interface FakeShell {
  /** Answers of the coming drains, in order; an empty answer once they run out. */
  inbox: InboxAnswer[];
  /** Whether each coming save fails, in order; saves succeed once it runs out. */
  failSaves: boolean[];
  saves: StoreCall[];
}

const workspace: AppData = {
  projects: [{ id: "p1", name: "Home", description: "", notes: "", color: "#ff6b4a", createdAt: "2025-01-01T00:00:00.000Z" }],
  tasks: [],
  notes: [],
};

function installShell(): FakeShell {
  const shell: FakeShell = { inbox: [], failSaves: [], saves: [] };
  const store = fakeStore(workspace, () => shell.failSaves.shift() ?? false);
  installFakeHost({
    ...store.answers,
    take_inbox_entries: (args) => {
      expect(args).toEqual({ countRefused: true });
      return Promise.resolve(shell.inbox.shift() ?? { entries: [], refused: 0 });
    },
  });
  shell.saves = store.calls;
  return shell;
}

function create(title: string, request?: string): InboxEntry {
  return { id: "", action: "", project: null, title, note: null, dueDate: null, priority: null, source: `${title}.json`, request };
}

/** Lets the drain's answer, the change and its save (after a frame) settle. */
async function settle() {
  await act(async () => {
    await new Promise((r) => setTimeout(r, 120));
  });
}

/** The next timed drain, and what follows from it. */
async function nextDrain() {
  await act(async () => {
    vi.advanceTimersByTime(3000);
  });
  await settle();
}

describe("inbox requests inside the shell", () => {
  let shell: FakeShell;
  beforeEach(() => {
    shell = installShell();
    vi.useFakeTimers({ toFake: ["setInterval"] });
    vi.spyOn(console, "warn").mockImplementation(() => {});
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
    vi.restoreAllMocks();
    delete (window as { __TICKWELL__?: unknown }).__TICKWELL__;
  });

  it("applies a request handed over again once, and names it with every save until one succeeds", async () => {
    const a = create("A", "1700000000000-00000000000000aa");
    const b = create("B", "1700000003000-00000000000000bb");
    const loose = create("Loose");  // from a core that gives no key
    shell.inbox.push(
      { entries: [a], refused: 0 },
      { entries: [a, b], refused: 0 },
      { entries: [a, b], refused: 0 },
      { entries: [loose], refused: 0 },
    );
    // The save of A fails; the one after it holds both.
    shell.failSaves.push(true);

    render(<App />);
    await settle();
    await nextDrain();
    await nextDrain();
    await nextDrain();

    // The load needs nothing stored back. How the saves group the requests
    // depends on when each arrives; what holds: the failed save's request is
    // named again until a save succeeds, then never again, and every request
    // is applied once.
    const saves = shell.saves.map((s) => ({ ...s, result: s.result.tasks.map((t) => t.title) }));
    expect(saves[0]).toMatchObject({ command: "save_changes", ok: false });
    expect(saves[0].inboxRequests).toContain(a.request);
    const firstStored = saves.findIndex((s) => s.ok);
    expect(firstStored).toBeGreaterThan(0);
    for (const save of saves.slice(0, firstStored + 1)) expect(save.inboxRequests).toContain(a.request);
    expect(saves[firstStored].inboxRequests).toEqual([a.request, b.request]);
    // The third hand-over of A and B changes nothing and names nothing more.
    for (const save of saves.slice(firstStored + 1)) expect(save.inboxRequests).toBeUndefined();
    expect(saves.at(-1)).toMatchObject({ command: "save_changes", ok: true, result: ["Loose", "B", "A"] });
  });

  it("lights the inbox dot for request files that stay refused, once per new one", async () => {
    shell.inbox.push({ entries: [], refused: 1 });
    const { container } = render(<App />);
    await settle();
    const dot = () => container.querySelector(".update-dot");
    expect(dot()?.getAttribute("title")).toBe(DOT_TITLE_INBOX);
    expect(console.warn).toHaveBeenCalledWith("Inbox request files that can't be read, still waiting:", 1);
  });
});

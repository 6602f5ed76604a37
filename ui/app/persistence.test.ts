import { describe, expect, test } from "vitest";
import type { AppData, Project } from "../model/types";
import { LEGACY_KEY, readLegacyWorkspace, removeLegacyWorkspace } from "./legacy";
import { memoryStore } from "../kit/memoryStore";
import { migrateProjectNotes } from "./migrateNotes";
import { readSortMode, readViewMode, SORT_KEY, VIEW_KEY, writeSortMode, writeViewMode } from "./preferences";
import { createSaveQueue, type SaveOutcome, unsavedMessage } from "./saveQueue";
import { seedWorkspace } from "./seed";
import { newerSnapshot, runStatusChecks } from "./statusChecks";

function project(id: string, notes: string, createdAt = "2025-01-01T00:00:00.000Z"): Project {
  return { id, name: id, description: "", notes, color: "#ff6b4a", createdAt };
}

describe("seed workspace", () => {
  test("one project, four open tasks in order, gs2 due on the local day of building", () => {
    const now = new Date(2026, 6, 4, 23, 45);
    const seed = seedWorkspace(now, false);
    expect(seed.projects.map((p) => p.id)).toEqual(["getting-started"]);
    expect(seed.tasks.map((t) => [t.id, t.dueDate, t.priority, t.completed])).toEqual([
      ["gs1", "", "medium", false],
      ["gs2", "2026-07-04", "high", false],
      ["gs3", "", "medium", false],
      ["gs4", "", "low", false],
    ]);
    expect(seed.tasks[2].title).toBe("Press Ctrl+Shift+K anywhere to quick-capture a task");
    expect(seedWorkspace(now, true).tasks[2].title).toBe("Press ⌘⇧K anywhere to quick-capture a task");
    expect(new Set([...seed.tasks.map((t) => t.createdAt), seed.projects[0].createdAt])).toEqual(
      new Set([now.toISOString()]),
    );
    expect(seed.notes).toEqual([]);
  });

  test("each call builds a fresh value", () => {
    const a = seedWorkspace();
    a.tasks.pop();
    expect(seedWorkspace().tasks).toHaveLength(4);
  });
});

describe("legacy workspace in local storage", () => {
  test.each([
    ["a workspace", JSON.stringify({ projects: [], tasks: [{ id: "t" }] }), true],
    ["a workspace without notes", JSON.stringify({ projects: [{}], tasks: [] }), true],
    ["not JSON", "{projects:", false],
    ["tasks not a list", JSON.stringify({ projects: [], tasks: {} }), false],
    ["no projects", JSON.stringify({ tasks: [] }), false],
    ["a list", JSON.stringify([[], []]), false],
    ["null", "null", false],
  ])("%s counts: %s", (_name, text, counts) => {
    const found = readLegacyWorkspace(memoryStore({ [LEGACY_KEY]: text }));
    expect(found !== null).toBe(counts);
  });

  test("absent, or a failing store, counts as none; removal is guarded", () => {
    expect(readLegacyWorkspace(memoryStore())).toBeNull();
    expect(readLegacyWorkspace(memoryStore({ [LEGACY_KEY]: "{}" }, true))).toBeNull();
    expect(() => removeLegacyWorkspace(memoryStore({}, true))).not.toThrow();
    const store = memoryStore({ [LEGACY_KEY]: "junk" });
    removeLegacyWorkspace(store);
    expect(store.data.has(LEGACY_KEY)).toBe(false);
  });
});

describe("migrateProjectNotes", () => {
  const now = new Date("2026-02-02T12:00:00.000Z");

  test("a workspace without project notes comes back unchanged, with a notes list", () => {
    const data: AppData = { projects: [project("p", "  ")], tasks: [], notes: [] };
    expect(migrateProjectNotes(data, now)).toBe(data);
    const noList = { projects: [project("p", "")], tasks: [] } as unknown as AppData;
    expect(migrateProjectNotes(noList, now).notes).toEqual([]);
  });

  test("each project's text becomes a trimmed note in project order, before the existing notes", () => {
    const existing = { id: "note-old", projectId: "b", title: "", body: "kept", createdAt: "x", updatedAt: "x" };
    const data: AppData = {
      projects: [project("a", "  word  "), project("b", "\t"), project("c", "Second\nline", "")],
      tasks: [],
      notes: [existing],
    };
    const out = migrateProjectNotes(data, now);
    expect(out.projects.map((p) => p.notes)).toEqual(["", "", ""]);
    expect(out.tasks).toBe(data.tasks);
    expect(out.notes.map((n) => [n.projectId, n.body, n.title, n.createdAt, n.updatedAt])).toEqual([
      ["a", "word", "", "2025-01-01T00:00:00.000Z", now.toISOString()],
      ["c", "Second\nline", "", now.toISOString(), now.toISOString()],
      ["b", "kept", "", "x", "x"],
    ]);
    expect(out.notes[0].id).toMatch(/^note-\d+-[0-9a-z]{6}$/);
    expect(out.notes[0].id).not.toBe(out.notes[1].id);
  });
});

describe("save queue", () => {
  function deferred() {
    let resolve!: () => void;
    let reject!: (reason: unknown) => void;
    const promise = new Promise<void>((res, rej) => {
      resolve = res;
      reject = rej;
    });
    return { promise, resolve, reject };
  }
  const workspace = (n: number): AppData => ({ projects: [], tasks: [], notes: [{ id: String(n) } as never] });

  test("saves run one at a time, in the order of the changes, each with its own value", async () => {
    const started: number[] = [];
    const pending: ReturnType<typeof deferred>[] = [];
    let outstanding = 0;
    let most = 0;
    const queue = createSaveQueue(
      (data) => {
        outstanding += 1;
        most = Math.max(most, outstanding);
        started.push(Number(data.notes[0].id));
        const d = deferred();
        pending.push(d);
        return d.promise.finally(() => {
          outstanding -= 1;
        });
      },
      () => {},
    );
    const done = Array.from({ length: 10 }, (_, i) => queue.enqueue(workspace(i)));
    for (let i = 0; i < 10; i += 1) {
      await new Promise((r) => setTimeout(r, 0));
      expect(started).toHaveLength(i + 1);
      pending[i].resolve();
    }
    await Promise.all(done);
    expect(started).toEqual([0, 1, 2, 3, 4, 5, 6, 7, 8, 9]);
    expect(most).toBe(1);
  });

  test("a failure is reported and the next save still runs and clears it", async () => {
    const outcomes: SaveOutcome[] = [];
    const saved: number[] = [];
    const queue = createSaveQueue(
      async (data) => {
        const n = Number(data.notes[0].id);
        if (n === 4) throw "database is locked";
        saved.push(n);
      },
      (o) => outcomes.push(o),
    );
    await Promise.all([3, 4, 5].map((n) => queue.enqueue(workspace(n))));
    expect(saved).toEqual([3, 5]);
    expect(outcomes).toEqual([{ ok: true }, { ok: false, error: "database is locked" }, { ok: true }]);
    expect(unsavedMessage("database is locked")).toBe("Changes are not saved: database is locked");
  });

  test("a save that throws synchronously is reported like a rejection", async () => {
    const outcomes: SaveOutcome[] = [];
    const queue = createSaveQueue(
      () => {
        throw new Error("no bridge");
      },
      (o) => outcomes.push(o),
      (r) => (r as Error).message,
    );
    await queue.enqueue(workspace(1));
    expect(outcomes).toEqual([{ ok: false, error: "no bridge" }]);
  });
});

describe("sort and view preferences", () => {
  test("defaults when absent, invalid or unreadable", () => {
    expect(readSortMode(memoryStore())).toBe("due");
    expect(readSortMode(memoryStore({ [SORT_KEY]: "alphabet" }))).toBe("due");
    expect(readSortMode(memoryStore({ [SORT_KEY]: "manual" }, true))).toBe("due");
    expect(readViewMode(memoryStore({ [VIEW_KEY]: "board" }, true), "")).toBe("list");
  });

  test("stored values round trip; a failed write is ignored", () => {
    const store = memoryStore();
    writeSortMode("priority", store);
    writeViewMode("board", store);
    expect(readSortMode(store)).toBe("priority");
    expect(readViewMode(store, "")).toBe("board");
    expect(() => writeSortMode("manual", memoryStore({}, true))).not.toThrow();
  });

  test("the address's view parameter wins and is not written back", () => {
    const store = memoryStore({ [VIEW_KEY]: "list" });
    expect(readViewMode(store, "?view=board")).toBe("board");
    expect(readViewMode(store, "?view=grid")).toBe("list");
    expect(store.data.get(VIEW_KEY)).toBe("list");
  });
});

describe("status checks", () => {
  test.each([
    [{ remoteSavedAt: 200, lastSeen: 100 }, true],
    [{ remoteSavedAt: 100, lastSeen: 100 }, false],
    [{ remoteSavedAt: 0, lastSeen: 0 }, false],
    [{ remoteSavedAt: null, lastSeen: 0 }, false],
  ])("%j → newer %s", (state, expected) => {
    expect(newerSnapshot(state)).toBe(expected);
  });

  test("a failing check shows nothing, the other still reports", async () => {
    const seen: string[] = [];
    await runStatusChecks({
      getSyncState: () => Promise.reject(new Error("boom")),
      checkForUpdate: () => Promise.resolve(true),
      onNewerSnapshot: () => seen.push("snapshot"),
      onNewRelease: () => seen.push("release"),
    });
    expect(seen).toEqual(["release"]);
  });
});

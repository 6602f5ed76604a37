import { describe, expect, test } from "vitest";
import type { AppData, Project } from "../model/types";
import { LEGACY_KEY, readLegacyWorkspace, removeLegacyWorkspace } from "./legacy";
import { memoryStore } from "../kit/memoryStore";
import { migrateProjectNotes } from "./migrateNotes";
import { readSortMode, readViewMode, SORT_KEY, VIEW_KEY, writeSortMode, writeViewMode } from "./preferences";
import { createSaveQueue, type SaveJob, type SaveOutcome, unsavedMessage } from "./saveQueue";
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
  const label = (job: SaveJob) => `${job.base ? job.base.notes[0].id : "-"}→${job.data.notes[0].id}`;
  const tick = () => new Promise((r) => setTimeout(r, 0));

  /** A core whose saves answer only when the test says so. */
  function slowCore() {
    const jobs: SaveJob[] = [];
    const answers: ReturnType<typeof deferred>[] = [];
    let outstanding = 0;
    let most = 0;
    const save = (job: SaveJob) => {
      outstanding += 1;
      most = Math.max(most, outstanding);
      jobs.push(job);
      const d = deferred();
      answers.push(d);
      return d.promise.finally(() => {
        outstanding -= 1;
      });
    };
    return { save, jobs, answers, most: () => most };
  }

  test("changes made while a save runs go together in the next, in order, one save at a time", async () => {
    const core = slowCore();
    const queue = createSaveQueue(core.save, () => {});
    queue.begin(workspace(0));
    const first = queue.enqueue(workspace(1), ["k1"]);
    await tick();
    const rest = [2, 3, 4].map((n) => queue.enqueue(workspace(n), [`k${n}`]));
    await tick();
    expect(core.jobs.map(label)).toEqual(["0→1"]);
    core.answers[0].resolve();
    await first;
    await tick();
    // Merged: from the last confirmed workspace to the newest, naming the newest keys.
    expect(core.jobs.map(label)).toEqual(["0→1", "1→4"]);
    expect(core.jobs[1].requests).toEqual(["k4"]);
    core.answers[1].resolve();
    await Promise.all(rest);
    expect(core.jobs).toHaveLength(2);
    expect(core.most()).toBe(1);
  });

  test("a failed save keeps the base: the next save carries its change too, and clears the report", async () => {
    const core = slowCore();
    const outcomes: SaveOutcome[] = [];
    const queue = createSaveQueue(core.save, (o) => outcomes.push(o));
    queue.begin(workspace(0));
    const failed = queue.enqueue(workspace(1));
    await tick();
    core.answers[0].reject("database is locked");
    await failed;
    expect(outcomes).toEqual([{ ok: false, error: "database is locked" }]);
    const next = queue.enqueue(workspace(2));
    await tick();
    expect(core.jobs.map(label)).toEqual(["0→1", "0→2"]);
    core.answers[1].resolve();
    await next;
    const after = queue.enqueue(workspace(3));
    await tick();
    expect(core.jobs.map(label)).toEqual(["0→1", "0→2", "2→3"]);
    core.answers[2].resolve();
    await after;
    expect(outcomes).toEqual([{ ok: false, error: "database is locked" }, { ok: true }, { ok: true }]);
    expect(unsavedMessage("database is locked")).toBe("Changes are not saved: database is locked");
  });

  test("a whole save is kept whole until one succeeds", async () => {
    const core = slowCore();
    const queue = createSaveQueue(core.save, () => {});
    queue.begin(workspace(0));
    const imported = queue.enqueue(workspace(1), [], true);
    await tick();
    core.answers[0].reject("disk full");
    await imported;
    const retried = queue.enqueue(workspace(2));
    await tick();
    core.answers[1].resolve();
    await retried;
    const ordinary = queue.enqueue(workspace(3));
    await tick();
    core.answers[2].resolve();
    await ordinary;
    expect(core.jobs.map((j) => j.whole)).toEqual([true, true, false]);
  });

  test("changes of one frame wait for it and go as one save", async () => {
    const frame = deferred();
    const core = slowCore();
    const queue = createSaveQueue(core.save, () => {}, { beforeSave: () => frame.promise });
    queue.begin(workspace(0));
    const done = [1, 2, 3].map((n) => queue.enqueue(workspace(n)));
    frame.resolve();
    await tick();
    expect(core.jobs.map(label)).toEqual(["0→3"]);
    core.answers[0].resolve();
    await Promise.all(done);
  });

  test("a save that throws synchronously is reported like a rejection", async () => {
    const outcomes: SaveOutcome[] = [];
    const queue = createSaveQueue(
      () => {
        throw new Error("no bridge");
      },
      (o) => outcomes.push(o),
      { describe: (r) => (r as Error).message },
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

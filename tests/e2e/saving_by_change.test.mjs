// Storage off the window's thread, and changes that survive a kill: the main
// loop answers while a large import runs, and a process killed in the middle
// of a stream of changes leaves one whole state behind, whose sync snapshot
// the next start writes. SIGTERM and SIGINT quit as "Quit" does: the queue is
// stored and the snapshot written before the process ends.
import assert from "node:assert/strict";
import { access, readFile, writeFile, mkdir } from "node:fs/promises";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { after, before, describe, test } from "node:test";
import { launch } from "./harness.mjs";
import { waitFor } from "./processes.mjs";
import { buildWorkspace } from "./workspaces.mjs";

// Starts a command in the page without waiting for it; its outcome lands in
// window.__outcomes[key] with the page's clock at the answer.
const START_SCRIPT = `
const [key, name, args] = arguments;
window.__outcomes = window.__outcomes || {};
const host = window.__TICKWELL__;
Promise.resolve(host.invoke(name, args)).then(
  (value) => { window.__outcomes[key] = { ok: true, at: performance.now(), value: JSON.stringify(value ?? null) }; },
  (error) => { window.__outcomes[key] = { ok: false, at: performance.now(), error: String(error) }; },
);
return performance.now();`;

// Sends one change after another, each after the previous one's answer:
// change i adds "stream-i" first in the list and renames one base task.
const STREAM_SCRIPT = `
const [baseIds, projectId] = arguments;
window.__acked = 0;
window.__streamError = null;
(async () => {
  for (let i = 0; i < 100000 && !window.__stop; i++) {
    const added = { id: "stream-" + i, projectId, title: "Streamed " + i, note: "", dueDate: "",
                    priority: "low", completed: false, createdAt: "2025-01-01T00:00:00.000Z", completedAt: null };
    const renamed = { id: baseIds[i % baseIds.length], projectId, title: "Edited at " + i, note: "", dueDate: "",
                      priority: "medium", completed: false, createdAt: "2025-01-01T00:00:00.000Z", completedAt: null };
    window.__sent = i + 1;
    try {
      await window.__TICKWELL__.invoke("save_changes", {
        changes: { tasks: { put: [added, renamed], place: [{ id: added.id, after: null }] } },
      });
    } catch (error) {
      window.__streamError = String(error);
      return;
    }
    window.__acked = i + 1;
  }
})();
return true;`;

function baseTask(id, projectId) {
  return { id, projectId, title: `Base ${id}`, note: "", dueDate: "", priority: "medium", completed: false,
           createdAt: "2025-01-01T00:00:00.000Z", completedAt: null };
}

// The tasks after the first `count` changes of the stream, as (id, title) in order.
function streamedState(baseIds, count) {
  const titles = new Map(baseIds.map((id) => [id, `Base ${id}`]));
  const front = [];
  for (let i = 0; i < count; i++) {
    front.unshift(`stream-${i}`);
    titles.set(`stream-${i}`, `Streamed ${i}`);
    titles.set(baseIds[i % baseIds.length], `Edited at ${i}`);
  }
  return [...front, ...baseIds].map((id) => ({ id, title: titles.get(id) }));
}

// Stores a project with 2,000 tasks through the bridge and turns sync on; answers the base ids,
// the project's id and the snapshot's path.
async function prepareStream(app) {
  const sync = join(app.dirs.root, "sync");
  await mkdir(sync, { recursive: true });
  const projectId = "project-stream";
  const baseIds = Array.from({ length: 2000 }, (_, i) => `base-${i}`);
  await app.call("save_data", {
    data: { projects: [{ id: projectId, name: "Stream", description: "", notes: "", color: "#4f7cff",
                         createdAt: "2025-01-01T00:00:00.000Z" }],
            tasks: baseIds.map((id) => baseTask(id, projectId)), notes: [] },
  });
  await app.call("set_sync_folder", { folder: sync });
  return { baseIds, projectId, snapshotFile: join(sync, "tickwell-workspace.json") };
}

async function snapshotTasks(snapshotFile) {
  const snapshot = JSON.parse(await readFile(snapshotFile, "utf8"));
  return snapshot.tasks.map(({ id, title }) => ({ id, title }));
}

describe("saving off the main thread", () => {
  /** @type {Awaited<ReturnType<typeof launch>>} */
  let app;

  before(async () => {
    app = await launch();
  });

  after(async () => {
    await app?.close();
  });

  test("the main loop answers a bridge call while a large import runs", { timeout: 240_000 }, async () => {
    const file = join(app.dirs.root, "large-export.json");
    await writeFile(file, JSON.stringify(buildWorkspace(1000, 100_000, 2000), null, 2));

    const importSent = await app.driver.executeScript(START_SCRIPT, "import", "import_backup", { path: file });
    const versionSent = await app.driver.executeScript(START_SCRIPT, "version", "app:version", {});
    const outcomes = await waitFor(
      "the import's answer",
      async () => {
        const found = await app.driver.executeScript("return window.__outcomes");
        return found?.import && found?.version ? found : false;
      },
      { timeoutMs: 200_000, intervalMs: 250 },
    );
    assert.ok(outcomes.import.ok, outcomes.import.error);
    assert.ok(outcomes.version.ok, outcomes.version.error);
    const importTook = outcomes.import.at - importSent;
    const versionTook = outcomes.version.at - versionSent;
    console.log(`# import answered after ${importTook.toFixed(0)} ms; the version, sent after it, in ${versionTook.toFixed(0)} ms`);
    // Asked after the import, answered before it: the import didn't hold the loop.
    assert.ok(outcomes.version.at < outcomes.import.at, "the version waited for the import");
    const [{ tasks }] = await app.sql("SELECT count(*) AS tasks FROM tasks");
    assert.equal(tasks, 100_000);
  });

  test("a kill during a stream of changes leaves a whole state, and the next start writes its snapshot",
    { timeout: 240_000 }, async () => {
      const { baseIds, projectId, snapshotFile } = await prepareStream(app);

      const pid = await app.pid();
      await app.driver.executeScript(STREAM_SCRIPT, baseIds, projectId);
      await waitFor("30 changes acknowledged", async () => {
        const [acked, error] = await app.driver.executeScript("return [window.__acked, window.__streamError]");
        if (error) throw new Error(error);
        return acked >= 30;
      }, { timeoutMs: 120_000, intervalMs: 20 });
      await sleep(Math.floor(Math.random() * 50));
      const acked = await app.driver.executeScript("return window.__acked");
      process.kill(pid, "SIGKILL");
      await waitFor("the killed copy to leave the session bus", async () => !(await app.instanceRunning()), {
        timeoutMs: 30_000,
      });

      const stored = await app.sql("SELECT id, title FROM tasks ORDER BY position");
      const count = stored.filter((row) => row.id.startsWith("stream-")).length;
      assert.ok(count >= acked, `${count} changes stored, ${acked} acknowledged`);
      assert.deepEqual(stored, streamedState(baseIds, count), "the stored tasks are not one of the sent states");
      const pending = await app.sql("SELECT value FROM metadata WHERE key = 'sync_snapshot_pending'");
      console.log(`# killed after ${acked} answers with ${count} changes stored; snapshot ${pending.length ? "due" : "current"}`);

      if (pending.length > 0) assert.notDeepEqual(await snapshotTasks(snapshotFile), stored);

      const copy = app.spawn();
      try {
        await waitFor("the snapshot of the stored state", async () => {
          if (copy.child.exitCode !== null) throw new Error(`Tickwell exited: ${copy.log.join(" | ")}`);
          const due = await app.sql("SELECT value FROM metadata WHERE key = 'sync_snapshot_pending'");
          if (due.length > 0) return false;
          try {
            return JSON.stringify(await snapshotTasks(snapshotFile)) === JSON.stringify(stored);
          } catch {
            return false;  // caught while being written
          }
        }, { timeoutMs: 60_000, intervalMs: 100 });
      } finally {
        await copy.stop();
      }
      assert.deepEqual(await app.sql("SELECT id, title FROM tasks ORDER BY position"), stored);
    });
});

describe("quitting on a signal", () => {
  for (const signal of ["SIGTERM", "SIGINT"]) {
    test(`${signal} during a stream of changes stores the queue and writes the snapshot before the end`,
      { timeout: 240_000 }, async () => {
        const app = await launch();
        try {
          const { baseIds, projectId, snapshotFile } = await prepareStream(app);
          const pid = await app.pid();
          await app.driver.executeScript(STREAM_SCRIPT, baseIds, projectId);
          // The signal comes while a snapshot is due and its timer hasn't run:
          // only the quit itself can bring the snapshot up to date.
          await waitFor("30 changes acknowledged with the snapshot due", async () => {
            const [acked, error] = await app.driver.executeScript("return [window.__acked, window.__streamError]");
            if (error) throw new Error(error);
            if (acked < 30) return false;
            try {
              return (await app.sql("SELECT value FROM metadata WHERE key = 'sync_snapshot_pending'")).length > 0;
            } catch {
              return false;  // the database was busy
            }
          }, { timeoutMs: 120_000, intervalMs: 20 });
          const [acked, sent] = await app.driver.executeScript("return [window.__acked, window.__sent]");
          process.kill(pid, signal);
          await waitFor("the signalled copy to end", async () => {
            try {
              const stat = await readFile(`/proc/${pid}/stat`, "utf8");
              return stat.slice(stat.lastIndexOf(")") + 2).startsWith("Z");
            } catch {
              return true;
            }
          }, { timeoutMs: 30_000, intervalMs: 50 });

          const stored = await app.sql("SELECT id, title FROM tasks ORDER BY position");
          const count = stored.filter((row) => row.id.startsWith("stream-")).length;
          console.log(`# ${signal} after ${acked} answers (${sent} sent): ${count} changes stored`);
          assert.ok(count >= acked, `${count} changes stored, ${acked} acknowledged`);
          assert.deepEqual(stored, streamedState(baseIds, count), "the stored tasks are not one of the sent states");
          assert.deepEqual(await app.sql("SELECT value FROM metadata WHERE key = 'sync_snapshot_pending'"), [],
            "the snapshot was left due");
          await access(snapshotFile);
          assert.deepEqual(await snapshotTasks(snapshotFile), stored, "the snapshot is not the stored state");
        } finally {
          await app.close();
        }
      });
  }
});

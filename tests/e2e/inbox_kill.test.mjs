// Requests written by `tickwell add` survive the app being killed at any
// moment between taking them out of the inbox and saving their effect: after
// a round of kill -9s and one clean start, every request is applied exactly once.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { readdir } from "node:fs/promises";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { promisify } from "node:util";
import { after, before, describe, test } from "node:test";
import { launch, tickwellBinary } from "./harness.mjs";
import { waitFor } from "./processes.mjs";

const run = promisify(execFile);

// Milliseconds between the first request file reaching "processed" and the
// kill: the first ones land while the taken batch waits for its save, the
// last ones mostly after it.
const KILL_DELAYS_MS = [0, 0, 0, 5, 15, 40, 100, 300, 1500, 4000];
const REQUESTS_PER_ROUND = 5;

async function namesIn(folder) {
  return (await readdir(folder).catch(() => [])).sort();
}

describe("inbox requests across kills", () => {
  /** @type {Awaited<ReturnType<typeof launch>>} */
  let app;

  before(async () => {
    app = await launch({ driver: false });
  });

  after(async () => {
    await app?.close();
  });

  async function add(title) {
    const env = { ...app.env };
    delete env.DISPLAY;
    const { stdout } = await run(tickwellBinary(), ["add", title], { env, timeout: 30_000 });
    return stdout.trim();
  }

  const processedCount = async () => (await namesIn(join(app.inboxDir, "processed"))).length;

  async function waitUntilGone() {
    await waitFor("the killed copy to leave the session bus", async () => !(await app.instanceRunning()), {
      timeoutMs: 30_000,
      intervalMs: 50,
    });
  }

  test("a kill between taking and saving loses and repeats nothing", { timeout: 280_000 }, async () => {
    const titles = [];
    let killedInWindow = 0;
    let killedAfterSave = 0;
    for (const [round, delay] of KILL_DELAYS_MS.entries()) {
      for (let i = 0; i < REQUESTS_PER_ROUND; i++) {
        const title = `Round ${round} request ${i}`;
        await add(title);
        titles.push(title);
      }
      const processedBefore = await processedCount();
      const copy = app.spawn();
      // Poll fast: the take-to-save window is a few frames long.
      await waitFor(
        "the copy to take the round's requests",
        async () => {
          if (copy.child.exitCode !== null) throw new Error(`Tickwell exited: ${copy.log.join(" | ")}`);
          return (await processedCount()) > processedBefore;
        },
        { timeoutMs: 120_000, intervalMs: 2 },
      );
      if (delay > 0) await sleep(delay);
      process.kill(-copy.pid, "SIGKILL");
      await copy.exited;

      // This round's requests taken (their files are in "processed") but not
      // yet held by a committed save.
      const [{ onRecord }] = await app.sql(
        `SELECT count(*) AS onRecord FROM inbox_taken WHERE entry LIKE '%"title":"Round ${round} request %'`,
      );
      if (onRecord > 0) killedInWindow++;
      else killedAfterSave++;
      await waitUntilGone();
    }
    console.log(`# kills between a take and its save: ${killedInWindow}; after the save: ${killedAfterSave}`);
    assert.ok(killedInWindow > 0, "no kill landed between a take and its save");

    const copy = app.spawn();
    try {
      await waitFor(
        "every request applied and acknowledged",
        async () => {
          if (copy.child.exitCode !== null) throw new Error(`Tickwell exited: ${copy.log.join(" | ")}`);
          const [{ waiting }] = await app.sql("SELECT count(*) AS waiting FROM inbox_taken");
          const [{ applied }] = await app.sql("SELECT count(*) AS applied FROM tasks WHERE title LIKE 'Round %'");
          return waiting === 0 && applied >= titles.length;
        },
        { timeoutMs: 120_000, intervalMs: 200 },
      );
    } finally {
      await copy.stop();
    }

    assert.deepEqual(await namesIn(app.inboxDir), ["processed"]);
    assert.equal(await processedCount(), titles.length);
    const rows = await app.sql("SELECT title, count(*) AS copies FROM tasks WHERE title LIKE 'Round %' GROUP BY title");
    assert.deepEqual(
      Object.fromEntries(rows.map((row) => [row.title, row.copies])),
      Object.fromEntries(titles.map((title) => [title, 1])),
    );
  });
});

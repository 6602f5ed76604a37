#!/usr/bin/env node
// From "Finished" to the new copy's window: a copy of the update-test build
// installs the signed newer build over itself, restarts, and the time until
// the restarted program's window is on screen again is printed.
//
//   node benchmarks/update_restart.mjs       (needs the build's update-test executables)
import { execFile } from "node:child_process";
import { access, chmod, copyFile, mkdir, mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { launch } from "../tests/e2e/harness.mjs";
import { waitFor } from "../tests/e2e/processes.mjs";
import { INSTALL_SCRIPT, NEXT_BIN, UPDATE_BIN, feed, sign, startUpdateServer } from "../tests/e2e/update_fixtures.mjs";

const run = promisify(execFile);
const RUNS = Number(process.env.RUNS ?? 3);

try {
  await access(UPDATE_BIN);
  await access(NEXT_BIN);
} catch {
  console.log("update restart: skipped (the update-test executables are not built)");
  process.exit(0);
}

/** Ids of the visible windows titled "Tickwell" on the app's display. */
async function windows(env) {
  try {
    const { stdout } = await run("xdotool", ["search", "--onlyvisible", "--name", "^Tickwell$"], { env });
    return stdout.split("\n").filter(Boolean);
  } catch {
    return []; // xdotool exits with 1 when nothing matches
  }
}

const server = await startUpdateServer();
const folder = await mkdtemp(join(tmpdir(), "tickwell-update-bench-"));
const nextBytes = await readFile(NEXT_BIN);
server.routes.set("/downloads/latest.json", { body: feed(server.base, { signature: await sign(folder, nextBytes) }) });
server.routes.set("/files/tickwell", { body: nextBytes });

const timings = [];
try {
  for (let i = 0; i < RUNS; i += 1) {
    const copy = join(folder, `program-${i}`, "tickwell");
    await mkdir(join(folder, `program-${i}`));
    await copyFile(UPDATE_BIN, copy);
    await chmod(copy, 0o755);
    const app = await launch({ binary: copy });
    try {
      const update = await app.call("updater:check");
      const outcome = await app.driver.executeAsyncScript(INSTALL_SCRIPT, update.rid);
      if (!outcome.ok) throw new Error(outcome.error);
      if ((await windows(app.env)).length === 0) throw new Error("xdotool sees no Tickwell window");
      await app.driver
        .executeScript('setTimeout(() => window.__TICKWELL__.invoke("process:restart"), 0); return true;')
        .catch(() => {});
      // The old window goes with the old program's display connection; the
      // new one may come back under the same id, so watch it go, then come.
      await waitFor("the old window to go", async () => (await windows(app.env)).length === 0, {
        timeoutMs: 60_000,
        intervalMs: 5,
      });
      const shownAt = await waitFor(
        "the restarted program's window",
        async () => ((await windows(app.env)).length > 0 ? Date.now() : false),
        { timeoutMs: 60_000, intervalMs: 10 },
      );
      timings.push(shownAt - outcome.finishedAt);
    } finally {
      await app.close();
    }
  }
} finally {
  server.server.close();
  await rm(folder, { recursive: true, force: true });
}

timings.sort((a, b) => a - b);
console.log(`update restart: "Finished" to the new copy's window shown, ${RUNS} runs (ms)`);
console.log(`  median ${timings[Math.floor(timings.length / 2)]}  min ${timings[0]}  max ${timings.at(-1)}`);
console.log("  (includes the page's own wait before it asks for the restart)");

#!/usr/bin/env node
// Page-to-core round trip of a large workspace through window.__TICKWELL__:
// save_data and load_data as the page sees them, timed inside the page.
//
//   node benchmarks/bridge_roundtrip.mjs            (uses build/tickwell)
//   TICKWELL_BIN=build-x/tickwell RUNS=9 node benchmarks/bridge_roundtrip.mjs
import { launch } from "../tests/e2e/harness.mjs";
import { buildWorkspace } from "../tests/e2e/workspaces.mjs";
import { median } from "./stats.mjs";

const PROJECTS = 100;
const TASKS = 10_000;
const NOTES = 1_000;
const RUNS = Number(process.env.RUNS ?? 5);

// Runs in the page: builds the workspace there once and keeps it, so that
// WebDriver never carries it. The builder travels as part of the script.
const PREPARE = `
const build = ${buildWorkspace.toString()};
window.__benchWorkspace = build(...arguments);
return JSON.stringify(window.__benchWorkspace).length;`;

const TIME_ONE = `
const [command, done] = arguments;
const args = command === "save_data" ? { data: window.__benchWorkspace } : {};
const start = performance.now();
window.__TICKWELL__.invoke(command, args).then(
  (value) => done({ ms: performance.now() - start, tasks: value ? value.tasks.length : null }),
  (error) => done({ error: String(error) }),
);`;

const fmt = (ms) => `${ms.toFixed(1)} ms`;

const app = await launch();
try {
  const bytes = await app.driver.executeScript(PREPARE, PROJECTS, TASKS, NOTES);
  console.log(`workspace: ${PROJECTS} projects, ${TASKS} tasks, ${NOTES} notes (${(bytes / 1024).toFixed(0)} KiB of JSON)`);

  const times = { save_data: [], load_data: [] };
  for (let run = 0; run < RUNS; run++) {
    for (const command of ["save_data", "load_data"]) {
      const outcome = await app.driver.executeAsyncScript(TIME_ONE, command);
      if (outcome.error) throw new Error(`${command} failed: ${outcome.error}`);
      if (command === "load_data" && outcome.tasks !== TASKS) {
        throw new Error(`load_data returned ${outcome.tasks} tasks, expected ${TASKS}`);
      }
      times[command].push(outcome.ms);
    }
  }

  // The first save also writes the automatic backup, hence min and max too.
  for (const [command, values] of Object.entries(times)) {
    console.log(
      `${command.padEnd(10)} median ${fmt(median(values))}  min ${fmt(Math.min(...values))}  max ${fmt(Math.max(...values))}  (${RUNS} runs)`,
    );
  }
} finally {
  await app.close();
}

#!/usr/bin/env node
// Start-up figures of the real executable in the end-to-end sandbox (no WebDriver):
//   - a second launch, from exec to its exit with status 0, while a first copy runs;
//   - a first copy, from exec to its main window being mapped on the X server,
//     with and without the setup hook's tray and shortcut steps, and the time
//     the setup hook itself takes, measured inside the process.
//
//   node benchmarks/desktop_startup.mjs            (uses build/tickwell)
//   TICKWELL_BIN=build-x/tickwell RUNS=9 node benchmarks/desktop_startup.mjs
import { spawn } from "node:child_process";
import { dirname, join } from "node:path";
import { launch } from "../tests/e2e/harness.mjs";
import { waitFor } from "../tests/e2e/processes.mjs";
import { median } from "./stats.mjs";

const RUNS = Number(process.env.RUNS ?? 7);

const fmt = (ms) => `${ms.toFixed(1)} ms`;
const summary = (values) =>
  `median ${fmt(median(values))}  min ${fmt(Math.min(...values))}  max ${fmt(Math.max(...values))}  (${values.length} runs)`;
const elapsedMs = (start) => Number(process.hrtime.bigint() - start) / 1e6;

/**
 * Exec to the main window's MapNotify, seen by a client listening on the root
 * window; with TICKWELL_BENCH_SETUP=time also the setup hook's own duration.
 */
async function timeToWindow(app, env) {
  const listener = spawn(join(dirname(app.binary), "x11_test_client"), ["wait-map", "tickwell"], {
    env: app.env,
    stdio: ["ignore", "pipe", "inherit"],
  });
  const lines = [];
  listener.stdout.setEncoding("utf8");
  listener.stdout.on("data", (chunk) => lines.push(...chunk.split("\n").filter(Boolean)));
  await waitFor("the map listener", () => lines.includes("ready"), { timeoutMs: 30_000, intervalMs: 5 });
  const start = process.hrtime.bigint();
  const copy = app.spawn([], { env });
  await waitFor("the main window to be mapped", () => lines.includes("mapped"), { timeoutMs: 120_000, intervalMs: 1 });
  const ms = elapsedMs(start);
  listener.kill();
  let hookMs;
  if (env.TICKWELL_BENCH_SETUP === "time") {
    const line = await waitFor("the setup hook's time", () => copy.log.find((l) => l.startsWith("Tickwell setup hook:")), {
      timeoutMs: 30_000,
    });
    hookMs = Number(/([\d.]+) ms/.exec(line)[1]);
  }
  await copy.stop();
  await waitFor("the copy to release its name", async () => !(await app.instanceRunning()), { timeoutMs: 30_000 });
  return { ms, hookMs };
}

const app = await launch({ driver: false });
try {
  // First copies, alternating so that a slow spell of the machine hits both.
  const withSteps = [];
  const withoutSteps = [];
  const hookWith = [];
  const hookWithout = [];
  for (let run = 0; run < RUNS; run++) {
    const withRun = await timeToWindow(app, { TICKWELL_BENCH_SETUP: "time" });
    withSteps.push(withRun.ms);
    hookWith.push(withRun.hookMs);
    withoutSteps.push((await timeToWindow(app, { TICKWELL_BENCH_SETUP: "skip" })).ms);
  }
  console.log(`first copy, exec to window mapped, with tray and shortcut:    ${summary(withSteps)}`);
  console.log(`first copy, exec to window mapped, without tray and shortcut: ${summary(withoutSteps)}`);
  console.log(`  difference of medians (noisy on a busy machine):            ${fmt(median(withSteps) - median(withoutSteps))}`);
  console.log(`setup hook (shortcut registration and tray), in process:      ${summary(hookWith)}`);

  // Second launches against one running copy.
  const first = app.spawn();
  await waitFor("the first copy to own its name", () => app.instanceRunning(), { timeoutMs: 120_000 });
  const second = [];
  for (let run = 0; run < RUNS; run++) {
    const start = process.hrtime.bigint();
    const { code } = await app.spawn().exited;
    if (code !== 0) throw new Error(`a second launch ended with ${code}`);
    second.push(elapsedMs(start));
  }
  console.log(`second launch, exec to exit 0:                                ${summary(second)}`);
  await first.stop();
} finally {
  await app.close();
}

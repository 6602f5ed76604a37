#!/usr/bin/env node
// Quick capture with the window hidden, to the composer's title field focused:
//   - the X11 hotkey (Ctrl+Shift+K pressed through XTest by xdotool);
//   - `tickwell capture` (a second process that hands over on the session bus),
//     what a desktop's own key binding runs where apps can't set a global shortcut.
// Both start with the window hidden and end at the page's focus event, read
// against the same wall clock. Runs alternate so a slow spell hits both.
//
//   node benchmarks/quick_capture.mjs            (uses build/tickwell)
//   TICKWELL_BIN=build-x/tickwell RUNS=15 node benchmarks/quick_capture.mjs
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { launch } from "../tests/e2e/harness.mjs";
import { closeMainWindow } from "../tests/e2e/desktop.mjs";
import { waitFor } from "../tests/e2e/processes.mjs";
import { median } from "./stats.mjs";

const run = promisify(execFile);
const RUNS = Number(process.env.RUNS ?? 9);
const COMPOSER_INPUT = ".composer input[placeholder='What needs to get done?']";

const fmt = (ms) => `${ms.toFixed(1)} ms`;
const summary = (values) =>
  `median ${fmt(median(values))}  min ${fmt(Math.min(...values))}  max ${fmt(Math.max(...values))}  (${values.length} runs)`;

const app = await launch();
try {
  // The page notes when the composer's field takes the focus.
  await app.driver.executeScript(`
    window.__composerFocusedAt = 0;
    document.addEventListener("focusin", (event) => {
      if (event.target instanceof Element && event.target.matches(arguments[0])) window.__composerFocusedAt = Date.now();
    });`, COMPOSER_INPUT);

  /** Hides the window with the composer closed, triggers, answers ms to the composer focused. */
  async function timeOnce(trigger) {
    await app.driver.executeScript(
      "document.activeElement?.blur(); window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', code: 'Escape', bubbles: true })); window.__composerFocusedAt = 0;",
    );
    await waitFor("the composer to close", async () => !(await app.driver.executeScript("return !!document.querySelector('.composer')")));
    await closeMainWindow(app);
    const start = Date.now();
    await trigger();
    const focusedAt = await waitFor("the composer to have the focus", () => app.driver.executeScript("return window.__composerFocusedAt || false"), {
      timeoutMs: 60_000,
      intervalMs: 5,
    });
    return focusedAt - start;
  }

  const hotkey = () => run("xdotool", ["key", "ctrl+shift+k"], { env: app.env });
  const capture = async () => {
    const { code } = await app.spawn(["capture"]).exited;
    if (code !== 0) throw new Error(`tickwell capture ended with ${code}`);
  };
  // The first of each warms caches and is not counted.
  await timeOnce(hotkey);
  await timeOnce(capture);
  const hotkeyMs = [];
  const captureMs = [];
  for (let i = 0; i < RUNS; i++) {
    hotkeyMs.push(await timeOnce(hotkey));
    captureMs.push(await timeOnce(capture));
  }
  console.log(`hidden to composer focused, X11 hotkey:       ${summary(hotkeyMs)}`);
  console.log(`hidden to composer focused, tickwell capture: ${summary(captureMs)}`);
  console.log(`  ratio of medians (target at most 1.2):      ${(median(captureMs) / median(hotkeyMs)).toFixed(2)}`);
} finally {
  await app.close();
}

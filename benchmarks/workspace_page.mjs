#!/usr/bin/env node
// The workspace page under load in the real app: 5,000 tasks across 50
// projects. Times, inside the page, from the input event to the first frame
// after the list has changed: a keystroke in the search field, a click on a
// check circle, and Enter in the composer (manual order, so the new task is
// the first row). Figures only; nothing is asserted. On a busy machine
// the minimum is the best guide to the page's own cost.
//
//   node benchmarks/workspace_page.mjs            (uses build/tickwell)
import { setTimeout as sleep } from "node:timers/promises";
import { By, Key } from "selenium-webdriver";
import { launch } from "../tests/e2e/harness.mjs";
import { waitFor } from "../tests/e2e/processes.mjs";
import { buildWorkspace } from "../tests/e2e/workspaces.mjs";
import { figures } from "./stats.mjs";

const PROJECTS = 50;
const TASKS = 5_000;
const SAMPLES = 20;

const STORE = `
const build = ${buildWorkspace.toString()};
const [projects, tasks, done] = arguments;
window.__TICKWELL__.invoke("save_data", { data: build(projects, tasks, 0) }).then(() => done(true), (e) => done(String(e)));`;

// Stamps the input event, then waits for the panel to change and for the
// frame after it: the time until the user sees the new list.
const ARM = `
const [eventName] = arguments;
window.__benchResult = null;
const panel = document.querySelector(".task-panel");
let start = null;
const onInput = (e) => { start = e.timeStamp; };
addEventListener(eventName, onInput, { capture: true, once: true });
const observer = new MutationObserver(() => {
  // Changes before the input (a "Done" label going away) don't count.
  if (start === null) return;
  observer.disconnect();
  const updated = performance.now();
  requestAnimationFrame(() => {
    window.__benchResult = [updated - start, performance.now() - start];
  });
});
observer.observe(panel, { childList: true, subtree: true, attributes: true, characterData: true });`;

/** Samples are [to the DOM updated, to the next frame]. */
function summary(samples) {
  return `${figures(samples.map((s) => s[1]))}  (page's own work: ${figures(samples.map((s) => s[0]))}; ${samples.length} samples)`;
}

async function measure(app, eventName, act) {
  await app.driver.executeScript(ARM, eventName);
  await act();
  return waitFor("the redrawn list", () => app.driver.executeScript("return window.__benchResult"), {
    timeoutMs: 30_000,
    intervalMs: 20,
  });
}

const app = await launch();
try {
  await waitFor("the workspace shell", () => app.driver.executeScript("return !!document.querySelector('.app-shell')"));
  const stored = await app.driver.executeAsyncScript(STORE, PROJECTS, TASKS);
  if (stored !== true) throw new Error(`save_data failed: ${stored}`);
  await app.driver.navigate().refresh();
  await app.waitForBridge();
  await waitFor("the list", () => app.driver.executeScript(`return document.querySelectorAll(".tasks .task").length > 0`), {
    timeoutMs: 120_000,
  });
  console.log(`workspace: ${PROJECTS} projects, ${TASKS} tasks, list view, all tasks in scope`);

  const search = await app.driver.findElement(By.css(".search input"));
  const typing = [];
  for (let i = 0; i < SAMPLES; i += 1) {
    // Alternately narrow the list and bring all 5,000 rows back.
    const key = i % 2 === 0 ? "7" : Key.BACK_SPACE;
    typing.push(await measure(app, "keydown", () => search.sendKeys(key)));
  }
  console.log(`search keystroke → list redrawn   ${summary(typing)}`);

  const clicks = [];
  for (let i = 0; i < SAMPLES; i += 1) {
    const check = await app.driver.findElement(By.css(`.tasks .task:nth-child(${1 + ((i * 7) % 100)}) .check`));
    // Clear of the sticky top bar, so the click lands on the circle.
    await app.driver.executeScript("arguments[0].scrollIntoView({ block: 'center' })", check);
    clicks.push(await measure(app, "click", () => check.click()));
    await sleep(700); // the "Done" label of this click goes first
  }
  console.log(`check circle click → row redrawn  ${summary(clicks)}`);

  // The composer adds at the front of the manual order: the new row is the first drawn.
  await app.driver.executeScript(`localStorage.setItem("tickwell-sort-v1", "manual")`);
  await app.driver.navigate().refresh();
  await app.waitForBridge();
  await waitFor("the list", () => app.driver.executeScript(`return document.querySelectorAll(".tasks .task").length > 0`), {
    timeoutMs: 120_000,
  });
  const adds = [];
  for (let i = 0; i < SAMPLES; i += 1) {
    await app.driver.executeScript("window.scrollTo(0, 0)");
    await app.driver.findElement(By.css(".topbar .primary")).click();
    const title = await app.driver.findElement(By.css(".composer input"));
    await title.sendKeys(`Benchmark task ${i}`);
    adds.push(await measure(app, "keydown", () => title.sendKeys(Key.ENTER)));
    const first = await app.driver.executeScript(`return document.querySelector(".tasks .task .task-title")?.textContent`);
    if (first !== `Benchmark task ${i}`) throw new Error(`the new task is not the first row (${first})`);
    await sleep(300); // its save goes out before the next sample
  }
  console.log(`composer Enter → new row drawn    ${summary(adds)}`);
} finally {
  await app.close();
}

#!/usr/bin/env node
// Opening a note in the real app: the time, inside the page, from the click
// on a note's preview to the first frame after the editor shows the note's
// content, ready for input. "First" is the first opening after a page load
// (the editor's code is fetched then); "later" reopens with the code loaded.
// Figures only; nothing is asserted.
//
//   node benchmarks/note_open_bench.mjs            (uses build/tickwell)
import { loadavg } from "node:os";
import { setTimeout as sleep } from "node:timers/promises";
import { By } from "selenium-webdriver";
import { launch } from "../tests/e2e/harness.mjs";
import { waitFor } from "../tests/e2e/processes.mjs";
import { note, project } from "../tests/e2e/workspaces.mjs";
import { figures } from "./stats.mjs";

const LOADS = 5;
const LATER = 20;
const NOTES = 6;

function workspace() {
  const body = (i) =>
    `## Meeting ${i}\n\nWe agreed on **three** things:\n\n- [x] the budget\n- [ ] the *timeline*\n1. ship\n2. review\n\n> Keep it calm.\n\n\`\`\`\nnpm run build\n\`\`\``;
  return {
    projects: [project("project-bench", "Bench")],
    tasks: [],
    notes: Array.from({ length: NOTES }, (_, i) => note(`note-bench-${i}`, "project-bench", "", { body: body(i) })),
  };
}

// Stamps the click, then waits until the editor's content area is editable
// and holds the loaded blocks, and for the frame after that.
const ARM = `
window.__benchResult = null;
let start = null;
addEventListener("click", (e) => { start = e.timeStamp; }, { capture: true, once: true });
const ready = () => {
  const input = document.querySelector('.note-input[contenteditable="true"]');
  return input !== null && input.querySelector("h2, p, ul, ol") !== null;
};
const observer = new MutationObserver(() => {
  if (start === null || !ready()) return;
  observer.disconnect();
  const shown = performance.now();
  requestAnimationFrame(() => { window.__benchResult = [shown - start, performance.now() - start]; });
});
observer.observe(document.body, { childList: true, subtree: true, attributes: true });`;

function summary(samples) {
  return `${figures(samples.map((s) => s[1]))}  (to the editor in the page: ${figures(samples.map((s) => s[0]))}; ${samples.length} samples)`;
}

async function openNote(app, index) {
  // The first line of the preview: a tall preview's centre may lie outside the panel's scrolled list.
  const previews = await app.driver.findElements(By.css(".note-preview > :first-child"));
  const target = previews[index % previews.length];
  await app.driver.executeScript("arguments[0].scrollIntoView({ block: 'center' })", target);
  await app.driver.executeScript(ARM);
  await target.click();
  // null (not armed yet) must keep waiting too.
  return waitFor("the editor ready", async () => (await app.driver.executeScript("return window.__benchResult")) ?? false, {
    timeoutMs: 30_000,
    intervalMs: 20,
  });
}

async function closeEditor(app) {
  // Closing isn't measured: a script click is enough.
  await app.driver.executeScript("document.querySelector('.note-done').click()");
  await waitFor("the editor to close", async () => (await app.driver.findElements(By.css(".note-input"))).length === 0, {
    timeoutMs: 5_000,
  }).catch(async (e) => {
    console.log(await app.driver.executeScript("return [document.querySelectorAll('.note-input').length, document.querySelectorAll('.note-done').length, document.querySelector('.notes-panel')?.outerHTML.slice(0, 3000)]"));
    throw e;
  });
}

async function showNotes(app) {
  await app.waitForBridge();
  await waitFor("the project", () => app.driver.executeScript("return !!document.querySelector('.sidebar .project')"));
  await app.driver.findElement(By.css(".sidebar .project")).click();
  await app.driver.findElement(By.css(".notes-summary")).click();
  await sleep(300);
}

const app = await launch();
try {
  await waitFor("the workspace shell", () => app.driver.executeScript("return !!document.querySelector('.app-shell')"));
  await app.call("save_data", { data: workspace() });
  console.log(`${NOTES} notes of about 200 characters each (heading, lists, quote, code)`);
  const first = [];
  const later = [];
  for (let load = 0; load < LOADS; load += 1) {
    await app.driver.navigate().refresh();
    await showNotes(app);
    first.push(await openNote(app, 0));
    await closeEditor(app);
    for (let i = 1; i <= LATER / LOADS; i += 1) {
      later.push(await openNote(app, i));
      await closeEditor(app);
    }
  }
  console.log(`click → editor ready, first time  ${summary(first)}`);
  console.log(`click → editor ready, later       ${summary(later)}`);
  console.log(`machine load average (1 min) at the end: ${loadavg()[0].toFixed(1)}`);
} finally {
  await app.close();
}

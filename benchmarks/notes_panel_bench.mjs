#!/usr/bin/env node
// Opening a project's notes in the real app, for a 160 KB plain note and a
// 160 KB checklist of the shortest items: the time, inside the page, from the
// click on the notes summary to the first frame that shows the panel (what
// the user waits for), and to the frame in which the whole note is drawn
// (long notes fill in a page of lines at a time after the first frame). The
// web process's CPU time for the whole drawing is printed too: on a busy
// machine it varies less than the clock. Figures only; nothing is asserted.
//
//   node benchmarks/notes_panel_bench.mjs            (uses build/tickwell)
//   RUNS=9 KB=320 node benchmarks/notes_panel_bench.mjs
import { readFileSync, readdirSync } from "node:fs";
import { loadavg } from "node:os";
import { By } from "selenium-webdriver";
import { launch } from "../tests/e2e/harness.mjs";
import { waitFor } from "../tests/e2e/processes.mjs";
import { note, project } from "../tests/e2e/workspaces.mjs";
import { figures } from "./stats.mjs";

const RUNS = Number(process.env.RUNS ?? 5);
const BYTES = Number(process.env.KB ?? 160) * 1000;

// Lines of a note until it holds `BYTES` characters, line breaks included,
// then `last`: a line found nowhere else, so the page can tell when it shows.
function body(line, last) {
  const lines = [];
  for (let i = 0, size = last.length; size < BYTES; i += 1) {
    lines.push(line(i));
    size += lines.at(-1).length + 1;
  }
  return [...lines, last].join("\n");
}

const LAST_LINE = "the end";

const NOTES = {
  plain: body((i) => `Line ${i} of a plain note, with the kind of sentence a person writes down.`, LAST_LINE),
  // Eight characters an item: the most items a note of this size can hold.
  checklist: body((i) => `- [${i % 3 === 0 ? "x" : " "}] ${String.fromCharCode(97 + (i % 26))}`, `- [ ] ${LAST_LINE}`),
};

// The web process that draws the page: the app's child of that name.
function webProcess(appPid) {
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const name = stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")"));
      const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (name.startsWith("WebKitWebProces") && parent === appPid) return Number(entry);
    } catch {
      // gone meanwhile
    }
  }
  throw new Error("no web process under the app");
}

function cpuMs(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
  return (Number(fields[11]) + Number(fields[12])) * (1000 / 100); // user + system, in clock ticks of 10 ms
}

// Clicks the summary, then checks once a frame whether the note's last line is drawn.
const OPEN = `
const [lastText, done] = arguments;
const start = performance.now();
let first = null;
document.querySelector(".notes-summary").click();
const frame = () => {
  const now = performance.now();
  first ??= now - start;
  let last = document.querySelector(".note-preview")?.lastElementChild;
  if (last && (last.tagName === "UL" || last.tagName === "OL")) last = last.lastElementChild;
  if (last && last.textContent.endsWith(lastText)) done([first, now - start]);
  else requestAnimationFrame(frame);
};
requestAnimationFrame(frame);`;

async function openOnce(app) {
  await app.driver.navigate().refresh();
  await app.waitForBridge();
  await waitFor("the project", () => app.driver.executeScript("return !!document.querySelector('.sidebar .project')"));
  await app.driver.findElement(By.css(".sidebar .project")).click();
  await waitFor("the notes summary", () => app.driver.executeScript("return !!document.querySelector('.notes-summary')"));
  const web = webProcess(await app.pid());
  const before = cpuMs(web);
  const [first, whole] = await app.driver.executeAsyncScript(OPEN, LAST_LINE);
  return { first, whole, cpu: cpuMs(web) - before };
}

const app = await launch();
try {
  await waitFor("the workspace shell", () => app.driver.executeScript("return !!document.querySelector('.app-shell')"));
  const samples = Object.fromEntries(Object.keys(NOTES).map((kind) => [kind, []]));
  for (let run = 0; run < RUNS; run += 1) {
    // Alternating, so that a busy spell of the machine falls on both.
    for (const [kind, text] of Object.entries(NOTES)) {
      await app.call("save_data", {
        data: { projects: [project("project-bench", "Bench")], tasks: [], notes: [note("note-bench", "project-bench", "", { body: text })] },
      });
      samples[kind].push(await openOnce(app));
    }
  }
  for (const [kind, text] of Object.entries(NOTES)) {
    const lines = text.split("\n").length;
    const s = samples[kind];
    console.log(`${kind}: ${text.length} characters, ${lines} lines, ${s.length} runs`);
    console.log(`  click → panel shown        ${figures(s.map((x) => x.first))}`);
    console.log(`  click → whole note drawn   ${figures(s.map((x) => x.whole))}`);
    console.log(`  web process CPU, whole     ${figures(s.map((x) => x.cpu))}`);
  }
  console.log(`machine load average (1 min) at the end: ${loadavg()[0].toFixed(1)}`);
} finally {
  await app.close();
}

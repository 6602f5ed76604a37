#!/usr/bin/env node
// The app against a floor page at 1k, 5k and 50k tasks (100 tasks a project).
// The floor is a plain-DOM page with the same tasks that draws the same 40
// rows, loaded from a file:// URL in WebKitGTK's own MiniBrowser on the same
// X display (benchmarks/floor_page.mjs). Prints, never asserts:
//   - five interactions, app and floor interleaved, from the input event to
//     the end of the second frame after the first change of the document
//     (two requestAnimationFrame callbacks), timed inside each page;
//   - click on a check circle → the row committed in the SQLite file (1k, 50k);
//   - the longest main-loop stall while an ordinary change is saved (50k),
//     seen from outside: a D-Bus property read of the tray item, which GLib
//     answers on the main loop, every few milliseconds;
//   - memory of all the app's processes idle (PSS) against the floor's (5k, 50k),
//     read once both have kept steady;
//   - start until the list shows, app against floor (5k, 50k);
//
//   - a jump far down the list (scrollTop set): frames until the row in the
//     middle of the view is drawn (0: the first frame already shows it);
//   - a scroll step (nine tenths of the view), cross off and search again
//     after scrolling through the whole list.
// The targets are printed beside the figures.
//
//   node benchmarks/page_floor.mjs                      (uses build/tickwell)
//   SIZES=1000,5000 SAMPLES=5 node benchmarks/page_floor.mjs
//   PARTS=interactions,scroll SIZES=5000 node benchmarks/page_floor.mjs
//   ONLY="search keystroke,cross off" PARTS=interactions node benchmarks/page_floor.mjs
// PARTS picks what runs (start, memory, clicks, stall, interactions, scroll);
// all of them by default.
import { execFile } from "node:child_process";
import { setTimeout as sleep } from "node:timers/promises";
import { promisify } from "node:util";
import { By, Key } from "selenium-webdriver";
import { launch } from "../tests/e2e/harness.mjs";
import { connectBus, INSTANCE_NAME } from "../tests/e2e/desktop.mjs";
import { waitFor } from "../tests/e2e/processes.mjs";
import { buildWorkspace } from "../tests/e2e/workspaces.mjs";
import { startFloorDriver, viewportOf, writeFloor } from "./floor_page.mjs";
import { treeMemory } from "./proc_memory.mjs";
import { median, nowMs } from "./stats.mjs";

const run = promisify(execFile);

const SIZES = (process.env.SIZES ?? "1000,5000,50000").split(",").map(Number);
const TASKS_PER_PROJECT = 100;
// Fewer samples where one app sample costs seconds.
const samplesFor = (size) => Number(process.env.SAMPLES ?? (size >= 50_000 ? 5 : 9));
const START_RUNS = Number(process.env.START_RUNS ?? 3);
const PARTS = new Set((process.env.PARTS ?? "start,memory,clicks,stall,interactions,scroll").split(","));

const TARGETS = {
  interaction: { 5000: 1.5, 50000: 2 },
  memory: { 5000: 1.2, 50000: 1.6 },
  start: { 50000: 1.3 },
};

const STORE = `
const build = ${buildWorkspace.toString()};
const [projects, tasks, done] = arguments;
window.__TICKWELL__.invoke("save_data", { data: build(projects, tasks, 0) }).then(() => done(true), (e) => done(String(e)));`;

// Stamps the input event; at the first change of the document after it
// (other than on the event's own target: a typed field's value), waits two
// frames. The same script runs in the app and in the floor.
const ARM = `
const [eventName] = arguments;
window.__benchResult = null;
let start = null;
let target = null;
addEventListener(eventName, (e) => { start = e.timeStamp; target = e.target; }, { capture: true, once: true });
const observer = new MutationObserver((records) => {
  if (start === null || records.every((r) => r.target === target)) return;
  observer.disconnect();
  requestAnimationFrame(() => requestAnimationFrame(() => { window.__benchResult = performance.now() - start; }));
});
observer.observe(document.body, { childList: true, subtree: true, attributes: true, characterData: true });`;

const ms = (value) => `${value.toFixed(1)} ms`;
const ratio = (a, b) => `${(a / b).toFixed(2)}×`;
const target = (limit) => (limit === undefined ? "" : `  (target ≤ ${limit}×)`);

async function measure(driver, eventName, act) {
  await driver.executeScript(ARM, eventName);
  await act();
  return waitFor("two frames after the change", () => driver.executeScript("return window.__benchResult ?? false"), {
    timeoutMs: 60_000,
    intervalMs: 10,
  });
}

/** Reads a property of the tray item: GLib answers it on the app's main loop. */
async function mainLoopProbe(app) {
  const bus = connectBus(app);
  const item = await bus.getProxyObject(INSTANCE_NAME, "/StatusNotifierItem");
  const properties = item.getInterface("org.freedesktop.DBus.Properties");
  const ping = async () => {
    const start = performance.now();
    await properties.Get("org.kde.StatusNotifierItem", "Status");
    return performance.now() - start;
  };
  await ping();
  return {
    ping,
    /** Pings every `everyMs` until `stop()`; `stop` answers every delay seen. */
    record(everyMs = 4) {
      const delays = [];
      let running = true;
      const loop = (async () => {
        while (running) {
          delays.push(await ping());
          await sleep(everyMs);
        }
      })();
      return async () => {
        running = false;
        await loop;
        return delays;
      };
    },
    close: () => bus.disconnect(),
  };
}

/**
 * Waits until the app's main loop has answered promptly for a while: the
 * page's save of the last change has gone out and the core has finished it.
 */
async function settle(probe, quietMs = Number(process.env.QUIET_MS ?? 2000)) {
  let quietSince = performance.now();
  // A loaded machine delays answers too; past the deadline, go on anyway.
  const deadline = quietSince + 60_000;
  while (performance.now() - quietSince < quietMs && performance.now() < deadline) {
    if ((await probe.ping()) > 80) quietSince = performance.now();
    await sleep(20);
  }
}

async function waitForList(driver) {
  await waitFor("the list", () => driver.executeScript(`return document.querySelectorAll(".tasks .task").length > 0`), {
    timeoutMs: 300_000,
    intervalMs: 20,
  });
}

async function storedTaskCount(app) {
  return (await app.sql("SELECT count(*) AS n FROM tasks"))[0].n;
}

/**
 * Stores the workspace through the page's bridge once the page has loaded
 * and sent its own first save (which would otherwise land after ours), and
 * checks that the database holds it.
 */
async function storeWorkspace(app, projectCount, size) {
  await waitForList(app.driver);
  await sleep(2000);
  for (let attempt = 1; ; attempt++) {
    const stored = await app.driver.executeAsyncScript(STORE, projectCount, size);
    if (stored !== true) throw new Error(`save_data failed: ${stored}`);
    const count = await waitFor("the stored tasks", async () => {
      const n = await storedTaskCount(app);
      return n === size ? n : false;
    }, { timeoutMs: 20_000, intervalMs: 500 }).catch(() => storedTaskCount(app));
    if (count === size) return;
    console.log(`  (save_data of ${size} tasks answered, but the database holds ${count}; attempt ${attempt})`);
    if (attempt === 3) throw new Error("the workspace could not be stored");
  }
}

async function taskCompleted(app, id) {
  const { stdout } = await run("sqlite3", [app.dbPath, `SELECT completed FROM tasks WHERE id = '${id}'`]);
  return stdout.trim();
}

/** The `index`th element matching `css` (whatever else shares its parent). */
async function nth(driver, css, index) {
  const found = await driver.executeScript("return document.querySelectorAll(arguments[0])[arguments[1]] ?? null", css, index);
  if (!found) throw new Error(`no element ${index} of ${css}`);
  return found;
}

/** Scrolls `element` to the middle of the view and lets that scroll draw before what follows. */
function scrollToMiddle(driver, element) {
  return driver.executeAsyncScript(
    `arguments[0].scrollIntoView({ block: "center" });
     requestAnimationFrame(() => requestAnimationFrame(() => arguments[1]()));`,
    element,
  );
}

// ---- the five interactions, one sample each on a page (app or floor) ----

async function searchKey(driver, i) {
  const field = await driver.findElement(By.css(".search input"));
  // Alternately narrow the list and bring every row back.
  return measure(driver, "keydown", () => field.sendKeys(i % 2 === 0 ? "7" : Key.BACK_SPACE));
}

async function crossOff(driver, i) {
  const check = await nth(driver, ".tasks .task .check", (i * 7) % 30);
  await scrollToMiddle(driver, check);
  return measure(driver, "click", () => check.click());
}

async function composerEnter(driver, i) {
  await driver.executeScript("window.scrollTo(0, 0)");
  if ((await driver.findElements(By.css(".composer"))).length === 0) {
    await driver.findElement(By.css(".topbar .primary")).click();
  }
  const title = await driver.findElement(By.css(".composer input"));
  await title.sendKeys(`Benchmark task ${i}`);
  return measure(driver, "keydown", () => title.sendKeys(Key.ENTER));
}

async function openEditor(driver, i) {
  const body = await nth(driver, ".tasks .task .task-body", (i * 5) % 30);
  await scrollToMiddle(driver, body);
  const result = await measure(driver, "click", () => body.click());
  await driver.actions().sendKeys(Key.ESCAPE).perform();
  await waitFor("the editor to close", async () => (await driver.findElements(By.css("[role=dialog]"))).length === 0, {
    timeoutMs: 30_000,
    intervalMs: 20,
  });
  return result;
}

async function switchProject(driver, i, projectCount) {
  const button = await nth(driver, ".sidebar .project", (i * 3) % projectCount);
  await scrollToMiddle(driver, button);
  return measure(driver, "click", () => button.click());
}

// Scrolls the list from the top to its very end in about `steps` even steps
// (at least a screen each), two frames a step: at 50k tasks every step moves
// the app's window of rows. Answers the rows and elements left in the
// document, the rows passed and whether the end was reached.
const SCROLL_THROUGH = `
const [steps] = arguments;
window.__scrolledThrough = null;
const done = (result) => { window.__scrolledThrough = result; };
const list = document.querySelector(".tasks");
// The app's list scrolls with ".main", the floor's with the page.
const scroller = document.querySelector(".main") ?? document.scrollingElement;
const frames = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
const rowHeight = list.querySelector(".task").getBoundingClientRect().height;
(async () => {
  scroller.scrollTop = 0;
  await frames();
  const step = Math.max(scroller.clientHeight, scroller.scrollHeight / steps);
  let stuck = 0;
  // A list whose height shifts as rows are measured can keep the end moving:
  // the walk stops after three times the steps wanted, whatever it reached.
  for (let taken = 0; stuck < 3 && taken < 3 * steps; taken++) {
    const before = scroller.scrollTop;
    scroller.scrollTop = before + step;
    await frames();
    stuck = scroller.scrollTop === before ? stuck + 1 : 0;
  }
  const end = scroller.scrollTop + scroller.clientHeight >= scroller.scrollHeight - 2;
  done([document.querySelectorAll(".tasks .task").length, document.getElementsByTagName("*").length,
        Math.round(scroller.scrollTop / rowHeight), end]);
})();`;

/** Runs SCROLL_THROUGH, which on a loaded machine outlasts a script's time limit, and waits for its answer. */
async function scrollThrough(driver, steps) {
  await driver.executeScript(SCROLL_THROUGH, steps);
  return waitFor("the scroll through the list", () => driver.executeScript("return window.__scrolledThrough ?? false"), {
    timeoutMs: 30 * 60_000,
    intervalMs: 250,
  });
}

// Jumps to `fraction` of the list's height and counts the frames drawn before
// the row in the middle of the view is in the document: 0 when the first
// frame after the jump shows it.
const JUMP = `
const [fraction, done] = arguments;
const list = document.querySelector(".tasks");
// The app's list scrolls with ".main", the floor's with the page.
const scroller = document.querySelector(".main") ?? document.scrollingElement;
const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
const shown = () => {
  const box = list.getBoundingClientRect();
  const view = scroller === document.scrollingElement ? { top: 0, height: innerHeight } : scroller.getBoundingClientRect();
  return document.elementFromPoint(box.left + 40, view.top + view.height / 2)?.closest(".task") != null;
};
(async () => {
  await frame();
  scroller.scrollTop = fraction * (scroller.scrollHeight - scroller.clientHeight);
  let frames = 0;
  await frame();
  while (!shown() && frames < 300) {
    await frame();
    frames += 1;
  }
  done(frames);
})();`;

// Scrolls by nine tenths of the view, eight times (up from near the end,
// where the scroll through left it, else down), and answers the mean time
// from setting the position to the end of the second frame after it: steps
// that move the app's window of rows and steps that don't.
const SCROLL_STEPS = `
const done = arguments[arguments.length - 1];
// The app's list scrolls with ".main", the floor's with the page.
const scroller = document.querySelector(".main") ?? document.scrollingElement;
const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
(async () => {
  const up = scroller.scrollTop > scroller.scrollHeight / 2;
  let total = 0;
  for (let i = 0; i < 8; i++) {
    await frame();
    const start = performance.now();
    scroller.scrollTop += (up ? -0.9 : 0.9) * scroller.clientHeight;
    await frame();
    await frame();
    total += performance.now() - start;
  }
  done(total / 8);
})();`;

/** Cross off the row nearest the middle of the viewport, without scrolling. */
async function crossOffInView(driver) {
  const check = await driver.executeScript(`
    const rows = [...document.querySelectorAll(".tasks .task")];
    const middle = innerHeight / 2;
    const distance = (row) => Math.abs(row.getBoundingClientRect().top - middle);
    return rows.reduce((best, row) => (distance(row) < distance(best) ? row : best)).querySelector(".check");`);
  return measure(driver, "click", () => check.click());
}

/**
 * A keystroke that narrows the scrolled list; the field is emptied after it
 * and the list taken back to its end, where the scroll through left it.
 */
async function searchInScrolled(driver) {
  const field = await driver.findElement(By.css(".search input"));
  const result = await measure(driver, "keydown", () => field.sendKeys("7"));
  await field.sendKeys(Key.BACK_SPACE);
  await sleep(300);
  await driver.executeAsyncScript(JUMP, 1);
  return result;
}

async function jumps(app, floor) {
  const fractions = [0.5, 1, 0.1, 0.9, 0.3, 0.7];
  const frames = { app: [], floor: [] };
  for (const fraction of fractions) {
    frames.app.push(await app.driver.executeAsyncScript(JUMP, fraction));
    frames.floor.push(await floor.driver.executeAsyncScript(JUMP, fraction));
  }
  console.log(
    `  jump far (scrollTop set): frames before the row in view is drawn, app ${frames.app.join(" ")}; floor ${frames.floor.join(" ")}  (0: at once)`,
  );
}

/** Back to all tasks (the interactions end in one project), at the top of the list. */
async function showAllTasks(driver) {
  await driver.findElement(By.css(".sidebar .nav")).click();
  await waitFor("every task in the list", () => driver.executeScript(
    `const main = document.querySelector(".main") ?? document.scrollingElement;
     return main.scrollHeight > 20 * main.clientHeight && document.querySelector(".tasks .task") !== null;`),
  { timeoutMs: 30_000, intervalMs: 50 });
}

async function afterScrolling(app, floor, probe, size) {
  const steps = Number(process.env.SCROLL_STEPS ?? 500);
  const started = performance.now();
  const [rows, elements, passed, end] = await scrollThrough(app.driver, steps);
  console.log(
    `  after scrolling through ${passed} rows (${end ? "to the end" : "NOT to the end"}, ${((performance.now() - started) / 1000).toFixed(1)} s): ` +
      `${rows} rows and ${elements} elements in the app's document`,
  );
  const [, , floorPassed, floorEnd] = await scrollThrough(floor.driver, steps);
  if (!floorEnd) console.log(`  (the floor stopped after ${floorPassed} rows)`);
  const samples = Math.min(samplesFor(size), 3);
  const acts = [
    ["scroll step", (driver) => driver.executeAsyncScript(SCROLL_STEPS)],
    ["cross off", (driver) => crossOffInView(driver)],
    ["search keystroke", (driver) => searchInScrolled(driver)],
  ];
  for (const [name, act] of acts) {
    const times = { app: [], floor: [] };
    for (let i = 0; i < samples; i++) {
      for (const side of i % 2 === 0 ? ["app", "floor"] : ["floor", "app"]) {
        times[side].push(await act(side === "app" ? app.driver : floor.driver));
        if (side === "app") await settle(probe);
        else await sleep(100);
      }
    }
    const a = median(times.app);
    const f = median(times.floor);
    console.log(
      `    ${name.padEnd(15)} app ${ms(a).padStart(10)}  floor ${ms(f).padStart(9)}  app/floor ${ratio(a, f)}${target(TARGETS.interaction[size])}  (${samples} samples each)`,
    );
  }
}

const ALL_INTERACTIONS = [
  ["search keystroke", searchKey],
  ["cross off", crossOff],
  ["composer Enter", composerEnter],
  ["open the editor", openEditor],
  ["switch project", switchProject],
];
// ONLY="cross off,switch project" runs just those interactions.
const ONLY = process.env.ONLY ? new Set(process.env.ONLY.split(",")) : null;
const INTERACTIONS = ALL_INTERACTIONS.filter(([name]) => !ONLY || ONLY.has(name));

async function interactions(app, floor, probe, size, projectCount) {
  const samples = samplesFor(size);
  const rows = [];
  for (const [name, act] of INTERACTIONS) {
    const times = { app: [], floor: [] };
    for (let i = 0; i < samples; i++) {
      // Alternate which page goes first, so that a slow spell hits both.
      const order = i % 2 === 0 ? ["app", "floor"] : ["floor", "app"];
      for (const side of order) {
        const driver = side === "app" ? app.driver : floor.driver;
        times[side].push(await act(driver, i, projectCount));
        // Let the app's save and the "Done" label finish before the next sample.
        if (side === "app") await settle(probe);
        else await sleep(100);
      }
    }
    const a = median(times.app);
    const f = median(times.floor);
    rows.push({ name, a, f });
    console.log(
      `  ${name.padEnd(17)} app ${ms(a).padStart(10)}  floor ${ms(f).padStart(9)}  app/floor ${ratio(a, f)}${target(TARGETS.interaction[size])}` +
        `  (app min ${ms(Math.min(...times.app))} max ${ms(Math.max(...times.app))}; ${samples} samples each)`,
    );
  }
  return rows;
}

/** Click on a check circle until the row's new state is in the database file. */
async function clickToCommitted(app, probe, runs) {
  const times = [];
  for (let i = 0; i < runs; i++) {
    const row = await nth(app.driver, ".tasks .task", 1 + i);
    const id = await row.getAttribute("data-task-id");
    const before = await taskCompleted(app, id);
    const check = await row.findElement(By.css(".check"));
    await app.driver.executeScript(
      "window.__clickAt = null; arguments[0].addEventListener('click', (e) => { window.__clickAt = performance.timeOrigin + e.timeStamp; }, { once: true, capture: true });",
      check,
    );
    await scrollToMiddle(app.driver, check);
    await check.click();
    const committedAt = await waitFor(
      "the change in the database",
      async () => ((await taskCompleted(app, id)) !== before ? nowMs() : false),
      { timeoutMs: 120_000, intervalMs: 5 },
    );
    const clickedAt = await app.driver.executeScript("return window.__clickAt");
    times.push(committedAt - clickedAt);
    await settle(probe);
  }
  return times;
}

/** The longest main-loop answer delay while ordinary changes are saved, and at rest. */
async function stalls(app, probe, runs) {
  const stopIdle = probe.record();
  await sleep(2000);
  const idle = await stopIdle();
  const during = [];
  for (let i = 0; i < runs; i++) {
    const row = await nth(app.driver, ".tasks .task", 9 + i);
    const id = await row.getAttribute("data-task-id");
    const before = await taskCompleted(app, id);
    const check = await row.findElement(By.css(".check"));
    await scrollToMiddle(app.driver, check);
    const stop = probe.record();
    await check.click();
    await waitFor("the change in the database", async () => (await taskCompleted(app, id)) !== before, {
      timeoutMs: 120_000,
      intervalMs: 20,
    });
    await sleep(1500); // what follows the commit (snapshot, backup) counts too
    during.push(Math.max(...(await stop())));
    await settle(probe);
  }
  return { idleMax: Math.max(...idle), during };
}

/** App restart and floor reopen, interleaved: start until the list shows. */
async function startTimes(app, floor, viewport, runs) {
  const times = { app: [], floor: [] };
  for (let i = 0; i < runs; i++) {
    let t0 = 0;
    await app.restart({ whileStopped: async () => (t0 = nowMs()) });
    await waitForList(app.driver);
    times.app.push(nowMs() - t0);
    await floor.quit();
    const f0 = nowMs();
    times.floor.push((await floor.open(viewport)) - f0);
  }
  return times;
}

// The engine hands back part of what a page's start took only some seconds
// after it has gone quiet (about 10 s after the list shows, measured at 5k,
// with five seconds of flat readings before); idle is when both sides' totals
// have kept within 1 MiB for ten readings a second apart, or after 40 s,
// whichever comes first.
const STEADY_READINGS = 10;
const STEADY_KIB = 1024;
const STEADY_LIMIT_MS = 40_000;

async function memory(app, floor) {
  // Idle: the page's first save after loading has ended, and a while after.
  const probe = await mainLoopProbe(app);
  await settle(probe);
  probe.close();
  const started = performance.now();
  const readings = [];
  const steady = (side) => {
    const last = readings.slice(-STEADY_READINGS).map((r) => r[side].totalPssKiB);
    return last.length === STEADY_READINGS && Math.max(...last) - Math.min(...last) < STEADY_KIB;
  };
  do {
    await sleep(1000);
    readings.push({ at: performance.now() - started, app: await treeMemory(await app.pid()), floor: await treeMemory(await floor.pid()) });
  } while (!(steady("app") && steady("floor")) && performance.now() - started < STEADY_LIMIT_MS);
  const { at, app: mine, floor: bare } = readings.at(-1);
  // What the reading five seconds after the quiet, taken before, said.
  const early = readings[Math.min(4, readings.length - 1)];
  const mib = (kib) => `${(kib / 1024).toFixed(1)} MiB`;
  const parts = (tree) => tree.processes.map((p) => `${p.comm} ${mib(p.pssKiB)}`).join(", ");
  return {
    app: mine.totalPssKiB,
    floor: bare.totalPssKiB,
    text:
      `app ${mib(mine.totalPssKiB)} (${parts(mine)}); floor ${mib(bare.totalPssKiB)} (${parts(bare)}); ` +
      `read ${(at / 1000).toFixed(0)} s after the quiet${steady("app") && steady("floor") ? ", steady" : ", NOT steady"}; ` +
      `at 5 s ${ratio(early.app.totalPssKiB, early.floor.totalPssKiB)}`,
  };
}

async function benchSize(size) {
  const projectCount = Math.max(1, Math.round(size / TASKS_PER_PROJECT));
  console.log(`\n${size.toLocaleString("en")} tasks, ${projectCount} projects (list view, all tasks)`);
  const app = await launch();
  let floor;
  let probe;
  try {
    await storeWorkspace(app, projectCount, size);
    floor = await startFloorDriver(app, await writeFloor(buildWorkspace(projectCount, size, 0)));
    // The floor draws into a viewport of the app's size (MiniBrowser's own
    // window is smaller), so both pages lay out and paint the same area.
    const viewport = await viewportOf(app.driver);

    // A fresh start on the stored workspace first: start times and idle memory.
    if (PARTS.has("start") && size >= 5000) {
      const start = await startTimes(app, floor, viewport, START_RUNS);
      const a = median(start.app);
      const f = median(start.floor);
      console.log(
        `  start → list      app ${ms(a).padStart(10)}  floor ${ms(f).padStart(9)}  app/floor ${ratio(a, f)}${target(TARGETS.start[size])}  (${START_RUNS} runs; session request to first row, polled)`,
      );
    } else {
      await app.driver.navigate().refresh();
      await app.waitForBridge();
      await waitForList(app.driver);
      await floor.open(viewport);
    }
    if (PARTS.has("memory") && size >= 5000) {
      const mem = await memory(app, floor);
      console.log(`  memory idle (PSS) app/floor ${ratio(mem.app, mem.floor)}${target(TARGETS.memory[size])}: ${mem.text}`);
    }
    probe = await mainLoopProbe(app);

    const clicks = PARTS.has("clicks") && (size === 1000 || size === 50000) ? await clickToCommitted(app, probe, size >= 50000 ? 3 : 5) : null;
    if (clicks) {
      console.log(`  click → committed ${ms(median(clicks))} median  (min ${ms(Math.min(...clicks))}, max ${ms(Math.max(...clicks))}; ${clicks.length} clicks)`);
    }
    if (PARTS.has("stall") && size >= 50000) {
      const { idleMax, during } = await stalls(app, probe, 3);
      console.log(
        `  main-loop stall   longest ${ms(Math.max(...during))} during an ordinary change's save (each: ${during.map(ms).join(", ")}; at rest ${ms(idleMax)})  (target ≤ 50 ms)`,
      );
    }
    const rows = PARTS.has("interactions") ? await interactions(app, floor, probe, size, projectCount) : [];
    if (PARTS.has("scroll") && size >= 5000) {
      await showAllTasks(app.driver);
      await showAllTasks(floor.driver);
      await jumps(app, floor);
      await afterScrolling(app, floor, probe, size);
    }
    return { size, rows, clicks };
  } finally {
    probe?.close();
    await floor?.close();
    await app.close();
  }
}

console.log("Figures from a shared, loaded machine: compare ratios, not absolute times.");
const results = [];
for (const size of SIZES) results.push(await benchSize(size));
const one = results.find((r) => r.size === 1000)?.clicks;
const fifty = results.find((r) => r.size === 50000)?.clicks;
if (one && fifty) {
  console.log(`\nclick → committed, 50k against 1k: ${ratio(median(fifty), median(one))}  (target ≤ 1.5×)`);
}

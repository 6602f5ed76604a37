// The workspace page in the real app: the load and the save loop against the
// database, the task panel's changes, preferences across restarts, manual
// ordering with a real mouse, the failure screen, and screenshots of the
// main views (build/screenshots/).
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdir, readFile, rm, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { after, before, describe, test } from "node:test";
import { By } from "selenium-webdriver";
import { clickText, launch, waitForStorageWarning } from "./harness.mjs";
import { screenshotWindow } from "./framebuffer.mjs";
import { waitFor } from "./processes.mjs";
import { task as sharedTask } from "./workspaces.mjs";


/** Today as the page counts it: the local calendar date. */
function localToday() {
  const d = new Date();
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
}

async function waitForShell(app) {
  await waitFor("the workspace shell", () => app.driver.executeScript("return !!document.querySelector('.app-shell')"), {
    timeoutMs: 60_000,
  });
}

/** Task ids in the order the list or board shows them. */
function shownTaskIds(app) {
  return app.driver.executeScript(
    "return [...document.querySelectorAll('[data-task-id]')].map((e) => e.dataset.taskId)",
  );
}

async function storedTasks(app) {
  return app.sql("SELECT id, completed, completed_at FROM tasks ORDER BY position");
}

async function click(app, css) {
  await app.driver.findElement(By.css(css)).click();
}


/** Local date `days` from today. */
function dayFromToday(days) {
  const d = new Date();
  d.setDate(d.getDate() + days);
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
}

/** A lived-in workspace for the screenshots. */
function demoWorkspace() {
  const stamp = "2026-01-10T09:00:00.000Z";
  const project = (id, name, color, description) => ({ id, name, description, notes: "", color, createdAt: stamp });
  let n = 0;
  const task = (projectId, title, extra = {}) => sharedTask(`task-demo-${++n}`, projectId, title, { createdAt: stamp, ...extra });
  const done = { completed: true, completedAt: stamp };
  return {
    projects: [
      project("project-site", "Website relaunch", "#4f7cff", "New pages, faster checkout and a calmer palette."),
      project("project-home", "Home", "#45a879", ""),
      project("project-book", "Book club", "#b86bff", "Monthly picks and the reading schedule."),
    ],
    tasks: [
      task("project-site", "Draft the pricing page copy", { dueDate: dayFromToday(0), priority: "high", note: "Three tiers, one sentence each." }),
      task("project-site", "Review the checkout flow with Sam", { dueDate: dayFromToday(-2), priority: "high" }),
      task("project-home", "Book the boiler service", { dueDate: dayFromToday(1) }),
      task("project-site", "Export the new icon set", { priority: "low", note: "SVG and 2x PNG for the app stores." }),
      task("project-book", "Pick next month's novel", { dueDate: dayFromToday(9) }),
      task("project-home", "Water the plants", done),
      task("project-site", "Set up staging redirects", { ...done, priority: "high" }),
      task("project-book", "Send the meeting reminder", { dueDate: dayFromToday(3), priority: "low" }),
    ],
    notes: [],
  };
}

/** Holds SQLite's write lock on the app's database from another process until released. */
async function holdWriteLock(app) {
  const child = spawn("sqlite3", [app.dbPath], { stdio: ["pipe", "ignore", "ignore"] });
  // Waits for a save of the app's that is under way instead of failing at once.
  child.stdin.write(".timeout 10000\nBEGIN EXCLUSIVE;\n");
  // A probe that may not wait tells when the lock is held.
  await waitFor(
    "the other connection to take the lock",
    () => app.sql("BEGIN IMMEDIATE; ROLLBACK;").then(() => false, (e) => /locked|busy/i.test(String(e.stderr ?? e))),
    { timeoutMs: 15_000 },
  );
  return {
    async release() {
      child.stdin.end("COMMIT;\n.quit\n");
      await new Promise((resolve) => child.once("exit", resolve));
    },
  };
}

describe("the workspace page", () => {
  /** @type {Awaited<ReturnType<typeof launch>>} */
  let app;

  before(async () => {
    app = await launch({ framebuffer: true });
  });

  after(async () => {
    await app?.close();
  });

  test("a first run stores the seed workspace with gs2 due today", async () => {
    await waitForShell(app);
    const rows = await waitFor("the seed in the database", async () => {
      const r = await app.sql("SELECT id, project_id, due_date, priority, completed FROM tasks ORDER BY position");
      return r.length === 4 && r;
    });
    assert.deepEqual(rows, [
      { id: "gs1", project_id: "getting-started", due_date: "", priority: "medium", completed: 0 },
      { id: "gs2", project_id: "getting-started", due_date: localToday(), priority: "high", completed: 0 },
      { id: "gs3", project_id: "getting-started", due_date: "", priority: "medium", completed: 0 },
      { id: "gs4", project_id: "getting-started", due_date: "", priority: "low", completed: 0 },
    ]);
    assert.deepEqual(await app.sql("SELECT id, name FROM projects"), [{ id: "getting-started", name: "Getting started" }]);
    // Sorted by due date: the task due today leads the list.
    assert.deepEqual(await shownTaskIds(app), ["gs2", "gs1", "gs3", "gs4"]);
    const dueToday = await app.driver.findElement(By.css('[data-task-id="gs2"] .due')).getText();
    assert.equal(dueToday, "Today");
  });

  test("crossing a task off reaches the database and shows the Done label", async () => {
    await click(app, '[data-task-id="gs1"] .check');
    const pop = await app.driver.findElements(By.css('[data-task-id="gs1"] .done-pop'));
    assert.equal(pop.length, 1);
    const row = await waitFor("gs1 stored as completed", async () => {
      const r = (await storedTasks(app)).find((t) => t.id === "gs1");
      return r.completed === 1 && r;
    });
    assert.match(row.completed_at, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    const progress = await app.driver.findElement(By.css(".ring")).getText();
    assert.equal(progress, "25%");
    // The label goes after its moment.
    await waitFor("the Done label to go", async () => (await app.driver.findElements(By.css(".done-pop"))).length === 0, {
      timeoutMs: 5_000,
    });
  });

  test("ten quick changes are stored in order, as changes: an untouched task is never written", async () => {
    // Triggers log every task row written, with the value it was given.
    await app.sql(`CREATE TABLE e2e_saves (n INTEGER PRIMARY KEY, id TEXT, completed INTEGER);
      CREATE TRIGGER e2e_insert AFTER INSERT ON tasks BEGIN
        INSERT INTO e2e_saves (id, completed) VALUES (new.id, new.completed);
      END;
      CREATE TRIGGER e2e_update AFTER UPDATE ON tasks BEGIN
        INSERT INTO e2e_saves (id, completed) VALUES (new.id, new.completed);
      END;`);
    try {
      const states = await app.driver.executeScript(`
        const flipped = ["gs2", "gs3", "gs4"];
        const state = Object.fromEntries(flipped.map((id) => [id, document.querySelector('[data-task-id="' + id + '"]').classList.contains("done")]));
        const flips = ["gs2", "gs3", "gs2", "gs4", "gs3", "gs4", "gs2", "gs3", "gs4", "gs4"];
        const states = Object.fromEntries(flipped.map((id) => [id, []]));
        for (const id of flips) {
          document.querySelector('[data-task-id="' + id + '"] .check').click();
          state[id] = !state[id];
          states[id].push(state[id] ? 1 : 0);
        }
        return states;`);
      const final = Object.fromEntries(Object.entries(states).map(([id, s]) => [id, s.at(-1)]));
      await waitFor(
        "the last state stored",
        async () => {
          const rows = await storedTasks(app);
          return Object.entries(final).every(([id, c]) => rows.find((r) => r.id === id).completed === c);
        },
        { timeoutMs: 60_000 },
      );
      await sleep(500);
      const writes = await app.sql("SELECT id, completed FROM e2e_saves ORDER BY n");
      assert.ok(!writes.some((w) => w.id === "gs1"), "gs1 was not touched and not written");
      // Each task's stored values follow its own flips in order (saves merge
      // what piled up, so some states may be skipped), ending with the last.
      for (const [id, flips] of Object.entries(states)) {
        const written = writes.filter((w) => w.id === id).map((w) => w.completed);
        let at = 0;
        for (const value of written) {
          while (at < flips.length && flips[at] !== value) at += 1;
          assert.ok(at < flips.length, `${id} written as ${written} out of the order of ${flips}`);
          at += 1;
        }
        assert.equal(written.at(-1), flips.at(-1));
      }
      assert.ok(writes.length <= 10, "no more writes than changes");
    } finally {
      await app.sql("DROP TRIGGER e2e_insert; DROP TRIGGER e2e_update; DROP TABLE e2e_saves;");
    }
  });

  test("a failing save shows the strip, and the next save clears it and carries the change", async () => {
    const lock = await holdWriteLock(app);
    let released = false;
    try {
      const before = Object.fromEntries((await storedTasks(app)).map((t) => [t.id, t.completed]));
      await click(app, '[data-task-id="gs4"] .check');
      const strip = await waitForStorageWarning(app);
      assert.match(strip, /^Changes are not saved: \S/);
      await screenshotWindow(app, "1200-unsaved-strip-light");
      await lock.release();
      released = true;
      // Not stored yet: the failed save held it.
      assert.equal((await storedTasks(app)).find((t) => t.id === "gs4").completed, before.gs4);

      await click(app, '[data-task-id="gs3"] .check');
      await waitFor("the strip to go", async () => (await app.driver.findElements(By.css(".storage-warning"))).length === 0, {
        timeoutMs: 15_000,
      });
      const after = Object.fromEntries((await storedTasks(app)).map((t) => [t.id, t.completed]));
      assert.equal(after.gs4, 1 - before.gs4, "the failed change is carried by the next save");
      assert.equal(after.gs3, 1 - before.gs3);
    } finally {
      if (!released) await lock.release();
    }
  });

  test("the view and the sort mode outlive a restart; neither reaches the database", async () => {
    // The core's own marker of a snapshot still to write may clear meanwhile;
    // the workspace and the settings must not change.
    const stored = async () => {
      const dump = await app.dump();
      return { ...dump, metadata: dump.metadata.filter((m) => m.key !== "sync_snapshot_pending") };
    };
    const storedBefore = await stored();
    await click(app, 'button[title="Board view"]');
    await click(app, ".sort-btn");
    await clickText(app, ".sort-menu button", "Priority");
    assert.equal((await app.driver.findElements(By.css(".sort-menu"))).length, 0, "picking a mode closes the menu");
    assert.deepEqual(await stored(), storedBefore);

    await app.restart();
    await waitForShell(app);
    assert.equal((await app.driver.findElements(By.css(".main.board-mode .sections .note-section"))).length, 1);
    assert.equal(await app.driver.findElement(By.css(".sort-btn")).getText(), "Priority");
    assert.equal(
      await app.driver.findElement(By.css('button[title="Board view"]')).getAttribute("aria-pressed"),
      "true",
    );
  });

  test("dragging a row with the mouse in manual order reorders the stored tasks", async () => {
    await click(app, 'button[title="List view"]');
    await click(app, ".sort-btn");
    await clickText(app, ".sort-menu button", "Manual");
    const storedOrder = async () => (await storedTasks(app)).map((t) => t.id);
    assert.deepEqual(await storedOrder(), ["gs1", "gs2", "gs3", "gs4"]);
    assert.deepEqual(await shownTaskIds(app), ["gs1", "gs2", "gs3", "gs4"]);

    // Where the page's viewport lies on the X screen: move the pointer and
    // see where the page gets it.
    await app.driver.executeScript(
      "window.__e2ePointer = null; addEventListener('mousemove', (e) => { window.__e2ePointer = [e.screenX - e.clientX, e.screenY - e.clientY, e.clientX, e.clientY]; });",
    );
    await app.xdotool("mousemove", 600, 400);
    await sleep(100);
    await app.xdotool("mousemove", 610, 410);
    const pointer = await waitFor("the page to see the pointer", () => app.driver.executeScript("return window.__e2ePointer"), {
      timeoutMs: 10_000,
    });
    const offset = { x: 610 - pointer[2], y: 410 - pointer[3] };

    const rectOf = (id) =>
      app.driver.executeScript(
        `const r = document.querySelector('[data-task-id="${id}"] .task-body').getBoundingClientRect(); return [r.left, r.top, r.width, r.height];`,
      );
    const [sx, sy, sw, sh] = await rectOf("gs4");
    const [tx, ty, , th] = await rectOf("gs1");
    const from = { x: Math.round(offset.x + sx + sw / 3), y: Math.round(offset.y + sy + sh / 2) };
    const to = { x: Math.round(offset.x + tx + sw / 3), y: Math.round(offset.y + ty + th / 4) };

    await app.xdotool("mousemove", from.x, from.y);
    await sleep(150);
    await app.xdotool("mousedown", 1);
    for (let step = 1; step <= 12; step += 1) {
      const x = Math.round(from.x + ((to.x - from.x) * step) / 12);
      const y = Math.round(from.y + ((to.y - from.y) * step) / 12);
      await app.xdotool("mousemove", x, y);
      await sleep(60);
    }
    await sleep(200);
    const marked = await app.driver.executeScript(
      "return document.querySelector('.drop-before, .drop-after')?.className ?? ''",
    );
    await app.xdotool("mouseup", 1);

    const order = await waitFor("the new order stored", async () => {
      const o = await storedOrder();
      return o[0] === "gs4" && o;
    }, { timeoutMs: 15_000 });
    assert.deepEqual(order, ["gs4", "gs1", "gs2", "gs3"]);
    assert.match(marked, /\bdrop-before\b/);
    assert.deepEqual(await shownTaskIds(app), ["gs4", "gs1", "gs2", "gs3"]);
    assert.equal((await app.driver.findElements(By.css(".dragging, .drop-before, .drop-after"))).length, 0);
  });

  test("a load that fails shows the failure screen, and Try again recovers", async () => {
    const stored = await app.dump();
    let good;
    await app.restart({
      whileStopped: async () => {
        await app.sql("PRAGMA wal_checkpoint(TRUNCATE);");
        good = await readFile(app.dbPath);
        for (const suffix of ["-wal", "-shm"]) await rm(app.dbPath + suffix, { force: true });
        // Same file, new content: a connection that stays open sees it too.
        await writeFile(app.dbPath, Buffer.alloc(8192, "this is not a database "));
      },
    });
    const failure = await waitFor(
      "the failure screen",
      async () => {
        const found = await app.driver.findElements(By.css(".storage-screen h1"));
        const text = found.length > 0 && (await found[0].getText());
        return text === "Tickwell could not open its data" && text;
      },
      { timeoutMs: 60_000 },
    );
    assert.equal(failure, "Tickwell could not open its data");
    const line = await app.driver.findElement(By.css(".storage-screen p")).getText();
    assert.notEqual(line.trim(), "");
    await screenshotWindow(app, "1200-failure-light");
    assert.equal((await app.driver.findElements(By.css(".app-shell"))).length, 0);

    await writeFile(app.dbPath, good);
    await clickText(app, ".storage-screen button", "Try again");
    await waitForShell(app);
    assert.deepEqual((await storedTasks(app)).map((t) => t.id), stored.tasks.map((t) => t.id));
    assert.deepEqual(await shownTaskIds(app), stored.tasks.map((t) => t.id));
  });

  test("Clear completed asks first, and removes the completed tasks of the scope only when confirmed", async () => {
    const before = await storedTasks(app);
    const completed = before.filter((t) => t.completed === 1).map((t) => t.id);
    assert.ok(completed.length > 0, "the earlier tests left completed tasks");
    const prompt = `Remove ${completed.length} completed ${completed.length === 1 ? "task" : "tasks"}?`;

    await click(app, ".clear-done");
    let alert = await app.driver.switchTo().alert();
    assert.equal(await alert.getText(), prompt);
    await alert.dismiss();
    await sleep(300);
    assert.deepEqual(await storedTasks(app), before);

    await click(app, ".clear-done");
    alert = await app.driver.switchTo().alert();
    await alert.accept();
    const left = await waitFor("the completed tasks removed", async () => {
      const rows = await storedTasks(app);
      return rows.length === before.length - completed.length && rows;
    });
    assert.deepEqual(left.map((t) => t.id), before.filter((t) => t.completed === 0).map((t) => t.id));
    assert.equal((await app.driver.findElements(By.css(".clear-done"))).length, 0);
  });

  test("a first run takes an earlier version's workspace from local storage and moves its project notes into notes", async () => {
    const legacy = {
      projects: [{ id: "project-old", name: "Old things", description: "", notes: "  remember  ", color: "#4f7cff", createdAt: "2024-05-01T10:00:00.000Z" }],
      tasks: [{ id: "task-old", projectId: "project-old", title: "Carried over", note: "", dueDate: "", priority: "low", completed: false, createdAt: "2024-05-01T10:00:00.000Z" }],
    };
    await app.driver.executeScript("localStorage.setItem('tickwell-data-v1', arguments[0])", JSON.stringify(legacy));
    await app.restart({
      whileStopped: async () => {
        for (const suffix of ["", "-wal", "-shm"]) await rm(app.dbPath + suffix, { force: true });
      },
    });
    await waitForShell(app);
    const notes = await waitFor("the migrated note stored", async () => {
      const rows = await app.sql("SELECT project_id, title, body, created_at FROM notes");
      return rows.length === 1 && rows;
    });
    assert.deepEqual(notes, [{ project_id: "project-old", title: "", body: "remember", created_at: "2024-05-01T10:00:00.000Z" }]);
    assert.deepEqual(await app.sql("SELECT id, notes FROM projects"), [{ id: "project-old", notes: "" }]);
    assert.deepEqual((await storedTasks(app)).map((t) => t.id), ["task-old"]);
    assert.equal(await app.driver.executeScript("return localStorage.getItem('tickwell-data-v1')"), null);
  });

  test("a newer snapshot in the sync folder lights the dot on Data, and opening Data clears it", async () => {
    const folder = join(app.dirs.root, "sync");
    await mkdir(folder, { recursive: true });
    await app.call("set_sync_folder", { folder });
    const file = join(folder, "tickwell-workspace.json");
    const snapshot = JSON.parse(await readFile(file, "utf8"));
    // Written later, on another device, with work this one hasn't seen.
    snapshot.savedAt += 3600;
    snapshot.device = "laptop";
    assert.ok(snapshot.projects.length > 0, "the workspace has a project to rename");
    snapshot.projects[0].name += " (renamed on the laptop)";
    await writeFile(file, JSON.stringify(snapshot, null, 2));

    await app.driver.navigate().refresh();
    await app.waitForBridge();
    await waitForShell(app);
    const title = await waitFor("the dot on Data", async () => {
      const dots = await app.driver.findElements(By.css(".side-footer .dot-anchor .update-dot"));
      return dots.length > 0 && dots[0].getAttribute("title");
    });
    assert.equal(title, "Something new in Data & updates");
    await click(app, ".side-footer .dot-anchor");
    assert.equal((await app.driver.findElements(By.css(".update-dot"))).length, 0);
    await app.call("set_sync_folder", { folder: null });
  });

  test("screenshots of the main views, light and dark, wide and narrow", async () => {
    await app.call("save_data", { data: demoWorkspace() });
    await app.driver.navigate().refresh();
    await app.waitForBridge();
    await waitForShell(app);
    const setTheme = (theme) => app.driver.executeScript(`document.documentElement.setAttribute("data-theme", "${theme}")`);
    const views = async (prefix) => {
      for (const theme of ["light", "dark"]) {
        await setTheme(theme);
        await click(app, 'button[title="List view"]');
        await screenshotWindow(app, `${prefix}-list-${theme}`);
        await click(app, 'button[title="Board view"]');
        await screenshotWindow(app, `${prefix}-board-${theme}`);
      }
      await click(app, 'button[title="List view"]');
      await setTheme("light");
    };

    await click(app, ".sort-btn");
    await clickText(app, ".sort-menu button", "Due date");
    await views("1200");

    await clickText(app, ".sidebar .project", "Website relaunch");
    await click(app, ".menu-wrap .icon.bordered");
    await screenshotWindow(app, "1200-project-menu-light");
    await click(app, ".sort-btn");
    await screenshotWindow(app, "1200-sort-menu-light");
    await clickText(app, ".sort-menu button", "Due date");
    await app.driver.findElement(By.css(".search input")).sendKeys("no such words");
    await screenshotWindow(app, "1200-no-match-light");
    await clickText(app, ".sidebar .nav", "All tasks");

    await app.setRect({ width: 900, height: 780 });
    await waitFor("the narrow layout", async () => (await app.getRect()).width === 900, { timeoutMs: 15_000 });
    await views("900");
  });
});

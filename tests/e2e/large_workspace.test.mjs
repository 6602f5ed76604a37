// A large workspace in the real app: the list keeps a bounded number of rows
// however far it is scrolled, and a click on a check box travels to the
// database as that one task, not as the whole workspace.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { By } from "selenium-webdriver";
import { mainWindowIds } from "./desktop.mjs";
import { launch } from "./harness.mjs";
import { waitFor } from "./processes.mjs";
import { buildWorkspace, project, task } from "./workspaces.mjs";

const TASKS = 20_000;
/** The most rows the list may hold at once (three pages of forty). */
const MOST_ROWS = 120;

/** Titles beyond ASCII, for a few tasks: accents, other scripts, emoji, escapes. */
const WIDE_TITLES = ["Crème brûlée für Zoë", "日本語のタスク", "Emoji 🎉👩‍💻 and ✓", "Quote \" backslash \\ tab\t line\u2028end"];

function largeWorkspace() {
  const projects = Array.from({ length: 200 }, (_, p) => project(`project-${p}`, `Project ${p}`));
  const tasks = Array.from({ length: TASKS }, (_, i) =>
    task(`task-${String(i).padStart(5, "0")}`, `project-${i % 200}`, i % 5000 === 7 ? WIDE_TITLES[i / 5000 | 0] : `Task number ${i}`),
  );
  return { projects, tasks, notes: [] };
}

describe("a workspace of 20,000 tasks", () => {
  /** @type {Awaited<ReturnType<typeof launch>>} */
  let app;
  const js = (script, ...args) => app.driver.executeScript(script, ...args);
  const rowCount = () => js("return document.querySelectorAll('.tasks > .task').length");

  before(async () => {
    app = await launch();
    await waitFor("the workspace shell", () => js("return !!document.querySelector('.app-shell')"), { timeoutMs: 60_000 });
    await app.call("save_data", { data: largeWorkspace() });
    await app.driver.navigate().refresh();
    await app.waitForBridge();
    await waitFor("the first rows", () => js("return !!document.querySelector('[data-task-id=\"task-00000\"]')"), {
      timeoutMs: 120_000,
    });
  });

  after(async () => {
    await app?.close();
  });

  test("scrolling to the end and back keeps the rows bounded and the rows in view drawn at once", async () => {
    assert.ok((await rowCount()) <= MOST_ROWS);
    const most = await app.driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const main = document.querySelector(".main");
      const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      (async () => {
        let most = 0;
        const missing = [];
        const late = [];
        const probe = () => document.elementFromPoint(main.getBoundingClientRect().left + 400, main.getBoundingClientRect().top + 400);
        for (let step = 0; step < 60; step += 1) {
          main.scrollTop += main.scrollHeight / 50;
          // The rows where the view lands are drawn in the scroll event,
          // before the first frame at the new position.
          const drawnAtOnce = await new Promise((r) => requestAnimationFrame(() => r(!!probe()?.closest(".task"))));
          if (main.scrollTop > 1000 && !drawnAtOnce) late.push(main.scrollTop);
          await frame();
          await frame();
          most = Math.max(most, document.querySelectorAll(".tasks > .task").length);
          // Whatever the scroll shows in the middle of the view becomes a
          // drawn row; a view left blank for a whole second is a window that
          // failed to follow.
          let frames = 0;
          while (main.scrollTop > 1000 && !probe()?.closest(".task") && frames < 60) {
            await frame();
            frames += 1;
          }
          if (main.scrollTop > 1000 && !probe()?.closest(".task")) missing.push(main.scrollTop);
          most = Math.max(most, document.querySelectorAll(".tasks > .task").length);
        }
        done({ most, missing, late, atEnd: !!document.querySelector('[data-task-id="task-19999"]') });
      })();`);
    assert.ok(most.most <= MOST_ROWS, `at most ${MOST_ROWS} rows, saw ${most.most}`);
    assert.deepEqual(most.missing, []);
    assert.deepEqual(most.late, [], "the first frame after a jump showed no row");
    assert.ok(most.atEnd, "the last task is drawn at the end of the list");
    await js("document.querySelector('.main').scrollTop = 0");
    await waitFor("the first row again", () => js("return !!document.querySelector('[data-task-id=\"task-00000\"]')"));
    assert.ok((await rowCount()) <= MOST_ROWS);
  });

  test("the load answer, megabytes long, brings every character of the stored text", async () => {
    const answer = await app.call("load_data", {});
    assert.equal(answer.tasks.length, TASKS);
    const wide = answer.tasks.filter((t) => Number(t.id.slice(5)) % 5000 === 7).map((t) => t.title);
    assert.deepEqual(wide, WIDE_TITLES);
    assert.equal(answer.tasks[8].title, "Task number 8");
  });

  test("a click on a check box reaches the database, writing only that task", async () => {
    // A trigger logs every task row written from here on.
    await app.sql(`CREATE TABLE e2e_writes (n INTEGER PRIMARY KEY, id TEXT);
      CREATE TRIGGER e2e_insert AFTER INSERT ON tasks BEGIN INSERT INTO e2e_writes (id) VALUES (new.id); END;
      CREATE TRIGGER e2e_update AFTER UPDATE ON tasks BEGIN INSERT INTO e2e_writes (id) VALUES (new.id); END;`);
    try {
      await app.driver.findElement(By.css('[data-task-id="task-00003"] .check')).click();
      const row = await waitFor(
        "task-00003 stored as completed",
        async () => {
          const [r] = await app.sql("SELECT completed, completed_at FROM tasks WHERE id = 'task-00003'");
          return r.completed === 1 && r;
        },
        { timeoutMs: 60_000 },
      );
      assert.match(row.completed_at, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
      assert.deepEqual(await app.sql("SELECT DISTINCT id FROM e2e_writes"), [{ id: "task-00003" }]);
      assert.equal((await app.sql("SELECT count(*) AS n FROM tasks"))[0].n, TASKS);
      assert.equal(await js("return document.querySelector('.storage-warning')"), null);
    } finally {
      await app.sql("DROP TRIGGER e2e_insert; DROP TRIGGER e2e_update; DROP TABLE e2e_writes;");
    }
  });
});

// Rows of different heights, as a wrapped line or a larger font makes them:
// the list keeps one height, the rows in view never jump when the window of
// rows moves, and every way to the end shows the last task.
describe("a workspace of 5,000 tasks whose rows differ in height", () => {
  /** @type {Awaited<ReturnType<typeof launch>>} */
  let app;
  const js = (script, ...args) => app.driver.executeScript(script, ...args);
  /** Whether the list's last task is drawn, whole, inside the view; and the list's height. */
  const end = () =>
    js(`const main = document.querySelector(".main");
      const list = document.querySelector(".tasks");
      const last = list.lastElementChild.getBoundingClientRect();
      const view = main.getBoundingClientRect();
      return { lastTask: list.style.paddingBottom === "0px" && last.top >= view.top && last.bottom <= view.bottom + 1,
               height: main.scrollHeight, atBottom: main.scrollTop + main.clientHeight >= main.scrollHeight - 1 };`);

  before(async () => {
    app = await launch();
    await waitFor("the workspace shell", () => js("return !!document.querySelector('.app-shell')"), { timeoutMs: 60_000 });
    await app.call("save_data", { data: buildWorkspace(50, 5000, 0) });
    await app.driver.navigate().refresh();
    await app.waitForBridge();
    // Some rows taller than the rest, and a few much taller.
    await js(`const sheet = [...document.styleSheets].find((s) => s.cssRules.length > 0);
      sheet.insertRule('.task:is([data-task-id$="2"], [data-task-id$="5"], [data-task-id$="7"]) { min-height: 97px; }', sheet.cssRules.length);
      sheet.insertRule('.task:is([data-task-id$="30"], [data-task-id$="11"]) { min-height: 150px; }', sheet.cssRules.length);`);
    await waitFor("the first rows", () => js("return document.querySelectorAll('.tasks > .task').length > 0"), {
      timeoutMs: 120_000,
    });
    const heights = await js("return [...new Set([...document.querySelectorAll('.tasks > .task')].map((r) => Math.round(r.getBoundingClientRect().height)))]");
    assert.ok(heights.length >= 3, `rows of several heights, saw ${heights}`);
  });

  after(async () => {
    await app?.close();
  });

  test("a first jump to the end, End and Home: the last task shown whole, the list's height unchanged", async () => {
    const { height } = await end();
    await js("const main = document.querySelector('.main'); main.scrollTop = main.scrollHeight;");
    await waitFor("the last task in view", async () => (await end()).lastTask);
    assert.deepEqual(await end(), { lastTask: true, height, atBottom: true });

    // The keyboard, from a focused row at the top: End, then Home, pressed
    // through the X server (only real keys start the engine's own scroll).
    await js("document.querySelector('.main').scrollTop = 0;");
    await waitFor("the list's first rows", () => js("return document.querySelector('.tasks').style.paddingTop === '0px'"));
    const [windowId] = await waitFor("Tickwell's window", async () => {
      const ids = await mainWindowIds(app);
      return ids.length > 0 && ids;
    });
    // No window manager runs here: the window gets the keyboard directly,
    // and the press is made only once the page has it. Under load a press
    // can still arrive before the focus does, so a missed one is repeated.
    const pressUntil = async (what, key, reached) => {
      for (let attempt = 1; ; attempt += 1) {
        await app.xdotool("windowfocus", "--sync", windowId);
        await js("document.querySelector('.tasks .task .check, .task-panel')?.focus({ preventScroll: true })");
        await waitFor("the page to have the keyboard", () => js("return document.hasFocus() && document.activeElement !== document.body"));
        await app.xdotool("key", key);
        try {
          return await waitFor(what, reached, { timeoutMs: 15_000 });
        } catch (error) {
          if (attempt === 3) throw error;
        }
      }
    };
    await pressUntil("the keyboard to reach the end", "End", async () => (await end()).lastTask);
    assert.deepEqual(await end(), { lastTask: true, height, atBottom: true });
    await pressUntil("the keyboard to reach the top", "Home", () => js("return document.querySelector('.main').scrollTop === 0"));
    assert.equal((await end()).height, height);
  });

  test("scrolled through and back: one height throughout, and the row in view stays put as the window moves", async () => {
    const walk = await app.driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const main = document.querySelector(".main");
      const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      const view = main.getBoundingClientRect();
      const rowInView = () => document.elementFromPoint(view.left + 300, view.top + view.height / 2)?.closest(".task");
      (async () => {
        main.scrollTop = 0;
        await frames();
        const heights = new Set([main.scrollHeight]);
        const jumps = [];
        let moves = 0;
        let most = 0;
        // 200 steps down (about 2,000 rows and many window moves), then all
        // the way back; the whole list's end is the first test's.
        for (const direction of [1, -1]) {
          for (let step = 0; step < (direction > 0 ? 200 : 2000); step += 1) {
            const max = main.scrollHeight - main.clientHeight;
            if (direction > 0 ? main.scrollTop >= max : main.scrollTop <= 0) break;
            const first = document.querySelector(".tasks > .task").dataset.taskId;
            main.scrollTop = Math.max(0, Math.min(max, main.scrollTop + direction * 0.8 * main.clientHeight));
            // Where the old rows put the row in view; the scroll event that
            // moves the window has not run yet.
            const row = rowInView();
            if (!row) continue;
            const id = row.dataset.taskId;
            const top = row?.getBoundingClientRect().top;
            await frames();
            const now = id && document.querySelector('[data-task-id="' + id + '"]');
            if (!now || Math.abs(now.getBoundingClientRect().top - top) > 1) jumps.push([id, top, now && now.getBoundingClientRect().top]);
            if (document.querySelector(".tasks > .task").dataset.taskId !== first) moves += 1;
            heights.add(main.scrollHeight);
            most = Math.max(most, document.querySelectorAll(".tasks > .task").length);
          }
        }
        done({ heights: [...heights], jumps: jumps.slice(0, 5), moves, most });
      })();`);
    assert.ok(walk.moves > 40, `the window moved ${walk.moves} times`);
    assert.ok(walk.most <= MOST_ROWS, `at most ${MOST_ROWS} rows, saw ${walk.most}`);
    assert.deepEqual(walk.jumps, [], "rows in view moved when the window did");
    assert.ok(Math.max(...walk.heights) - Math.min(...walk.heights) <= 2, `the list's height moved: ${walk.heights}`);
  });
});

// A large workspace in the real app: the list keeps a bounded number of rows
// however far it is scrolled, and a click on a check box travels to the
// database as that one task, not as the whole workspace.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { By } from "selenium-webdriver";
import { launch } from "./harness.mjs";
import { waitFor } from "./processes.mjs";
import { project, task } from "./workspaces.mjs";

const TASKS = 20_000;
/** The most rows the list may hold at once (three pages of forty). */
const MOST_ROWS = 120;

function largeWorkspace() {
  const projects = Array.from({ length: 200 }, (_, p) => project(`project-${p}`, `Project ${p}`));
  const tasks = Array.from({ length: TASKS }, (_, i) =>
    task(`task-${String(i).padStart(5, "0")}`, `project-${i % 200}`, `Task number ${i}`),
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

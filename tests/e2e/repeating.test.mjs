// Repeating tasks in the real app: a task made in the composer with a rule and
// a due date on a month's end, given a reminder in the editor and crossed off,
// leaves a stored next occurrence on the next month's last day right after
// it, its reminder moved along; a refused typed rule; and
// screenshots (build/screenshots/) of the composer with the picker, the row
// with the repeat mark, the editor with a reminder and the Reminders section,
// light and dark, wide and narrow.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { By, Key } from "selenium-webdriver";
import { clickText as clickInApp, launch } from "./harness.mjs";
import { screenshotWindow } from "./framebuffer.mjs";
import { waitFor } from "./processes.mjs";
import { project } from "./workspaces.mjs";

describe("repeating tasks", () => {
  /** @type {Awaited<ReturnType<typeof launch>>} */
  let app;

  const js = (script, ...args) => app.driver.executeScript(script, ...args);
  const exists = (css) => js("return !!document.querySelector(arguments[0])", css);
  const press = (...keys) => app.driver.actions().sendKeys(...keys).perform();
  const find = (css) => app.driver.findElement(By.css(css));
  const clickText = (css, text) => clickInApp(app, css, text);
  const setTheme = (theme) => js(`document.documentElement.setAttribute("data-theme", "${theme}")`);
  const storedTasks = () =>
    app.sql("SELECT id, title, due_date, completed, remind_at, repeat FROM tasks ORDER BY position");

  async function showWorkspace(data) {
    await app.call("save_data", { data });
    await app.driver.navigate().refresh();
    await app.waitForBridge();
    await waitFor("the workspace shell", () => exists(".app-shell"), { timeoutMs: 60_000 });
  }

  /** Picks an option of a native picker by its text, through the keyboard as a user would. */
  async function pick(css, text) {
    const picker = await find(css);
    const options = await js("return [...document.querySelector(arguments[0]).options].map((o) => o.text)", css);
    const from = await js("return document.querySelector(arguments[0]).selectedIndex", css);
    const to = options.indexOf(text);
    assert.ok(to >= 0, `no option "${text}" in ${css}`);
    await picker.sendKeys(...Array(Math.abs(to - from)).fill(to > from ? Key.ARROW_DOWN : Key.ARROW_UP));
    await waitFor(`"${text}" picked`, async () => (await js("return document.querySelector(arguments[0]).selectedOptions[0].text", css)) === text);
  }

  before(async () => {
    app = await launch({ framebuffer: true });
    await waitFor("the workspace shell", () => exists(".app-shell"), { timeoutMs: 60_000 });
    await waitFor("the seed stored", async () => (await app.sql("SELECT id FROM tasks")).length === 4);
    await showWorkspace({ projects: [project("project-home", "Home", { color: "#32a981" })], tasks: [], notes: [] });
  });

  after(async () => {
    await app?.close();
  });

  test("a monthly task from the composer with a reminder, crossed off, is followed by its next occurrence on the next month's end", async () => {
    await clickText(".topbar button", "Add task");
    await waitFor("the composer", () => exists(".composer"));
    await press("Pay the rent");
    await find('.composer input[aria-label="Due date"]').sendKeys("2027-01-31");
    await pick('.composer select[aria-label="Repeat"]', "Monthly");
    await find('.composer input[aria-label="Task title"]').sendKeys(Key.ENTER);

    const made = await waitFor("the task stored", async () => (await storedTasks()).find((t) => t.title === "Pay the rent"));
    assert.deepEqual([made.due_date, made.repeat, made.remind_at], ["2027-01-31", "monthly", null]);
    const row = `[data-task-id="${made.id}"]`;
    assert.equal(await exists(`${row} [role="img"][aria-label="Repeats every month"]`), true);

    // "Remind me" in the editor: 09:00 on the due date, then moved to 17:30.
    await find(`${row} .task-body`).click();
    await waitFor("the task editor", () => exists("[role=dialog]"));
    await find(".reminder input[type=checkbox]").click();
    const time = await waitFor("the reminder time", async () => (await app.driver.findElements(By.css(".reminder .time-input")))[0]);
    assert.equal(await time.getAttribute("value"), "09:00");
    await js("arguments[0].select()", time);
    await time.sendKeys("17:30");
    await clickText("[role=dialog] button", "Save changes");
    await waitFor("the reminder stored", async () => (await storedTasks())[0]?.remind_at === "2027-01-31T17:30");

    await find(`${row} .check`).click();
    const tasks = await waitFor("the next occurrence stored", async () => {
      const all = await storedTasks();
      return all.length === 2 && all;
    });
    // Jan 31 to Feb 28 is 28 days: the reminder moves by as many.
    assert.deepEqual(
      tasks.map((t) => [t.title, t.due_date, t.completed, t.repeat, t.remind_at]),
      [
        ["Pay the rent", "2027-01-31", 1, "monthly", "2027-01-31T17:30"],
        ["Pay the rent", "2027-02-28", 0, "monthly", "2027-02-28T17:30"],
      ],
    );
    assert.equal(tasks[0].id, made.id);
    // The page shows the occurrence as a repeating open task.
    const next = `[data-task-id="${tasks[1].id}"]`;
    assert.equal(await exists(`${next}:not(.done) [role="img"][aria-label="Repeats every month"]`), true);

    // Loaded again from storage, the rule is still there.
    await app.driver.navigate().refresh();
    await app.waitForBridge();
    await waitFor("the workspace shell", () => exists(".app-shell"), { timeoutMs: 60_000 });
    await waitFor("the repeat mark after a reload", () => exists(`${next}:not(.done) [role="img"][aria-label="Repeats every month"]`));
  });

  test("an unknown typed rule is refused in place and the composer stays open", async () => {
    await clickText(".topbar button", "Add task");
    await waitFor("the composer", () => exists(".composer"));
    await press("Water the plants");
    await pick('.composer select[aria-label="Repeat"]', "Custom…");
    const box = await waitFor("the custom rule box", async () => {
      const found = await app.driver.findElements(By.css('.composer input[aria-label="Custom repeat rule"]'));
      return found[0];
    });
    // Walking down the picker applied each rule on the way; the box starts
    // with the last one, selected, so typing replaces it.
    assert.equal(await box.getAttribute("value"), "yearly");
    await box.sendKeys("fortnightly", Key.ENTER);
    const note = await js("return document.querySelector('.composer .repeat-field .date-note').textContent");
    assert.match(note, /^“fortnightly” is not a repeat rule Tickwell can read/);
    assert.equal(await exists(".composer"), true);
    await js("arguments[0].select()", box);
    await box.sendKeys("every 3 days", Key.ENTER);
    await waitFor("the composer to close", async () => !(await exists(".composer")));
    const row = await waitFor("the new row", async () => {
      const ids = await js("return [...document.querySelectorAll('.task')].filter((r) => r.innerText.includes('Water the plants')).map((r) => r.dataset.taskId)");
      return ids[0];
    });
    assert.equal(await exists(`[data-task-id="${row}"] [role="img"][aria-label="Repeats every 3 days"]`), true);
  });

  test("screenshots of the composer, the row, the editor with a reminder and the Reminders section", async () => {
    for (const [width, prefix] of [[1200, "1200"], [720, "720"]]) {
      await app.setRect({ width, height: 780 });
      for (const theme of ["light", "dark"]) {
        await setTheme(theme);
        await clickText(".topbar button", "Add task");
        await waitFor("the composer", () => exists(".composer"));
        const title = await find('.composer input[aria-label="Task title"]');
        await js("arguments[0].select()", title);
        await title.sendKeys("Weekly report");
        await pick('.composer select[aria-label="Repeat"]', "Custom…");
        await screenshotWindow(app, `${prefix}-repeat-composer-${theme}`);
        await press(Key.ESCAPE);
        await waitFor("the composer to close", async () => !(await exists(".composer")));
        await screenshotWindow(app, `${prefix}-repeat-rows-${theme}`);

        await clickText(".task .task-body", "Water the plants");
        await waitFor("the task editor", () => exists("[role=dialog]"));
        if (!(await js("return document.querySelector('.reminder input[type=checkbox]').checked"))) {
          await find(".reminder input[type=checkbox]").click();
        }
        await waitFor("the reminder fields", () => exists(".reminder-when"));
        await js("document.querySelector('.reminder').scrollIntoView({ block: 'center' })");
        await screenshotWindow(app, `${prefix}-repeat-editor-${theme}`);
        await press(Key.ESCAPE);
        await waitFor("the editor to close", async () => !(await exists("[role=dialog]")));

        await clickText(".side-footer button", "Data");
        await waitFor("the settings panel", () => exists(".reminders-section"));
        await js("document.querySelector('.reminders-section').scrollIntoView({ block: 'center' })");
        await screenshotWindow(app, `${prefix}-repeat-reminders-${theme}`);
        await clickText(".settings .framed-foot button", "Done");
        await waitFor("the panel to close", async () => !(await exists(".settings-section")));
      }
    }
    await setTheme("light");
  });
});

// The real app by keyboard alone: key events only, from an empty workspace
// to a project with a dated task, its editor, crossing it off, manual order
// by Alt+Arrow, the board and back, the search, a note with a heading and a
// list, and the settings panel. At every step the focus sits on an element
// that can be seen. Then screenshots of the date field and its calendar
// (build/screenshots/), light, dark and narrow.
import assert from "node:assert/strict";
import { setTimeout as sleep } from "node:timers/promises";
import { after, before, describe, test } from "node:test";
import { Key } from "selenium-webdriver";
import { launch } from "./harness.mjs";
import { screenshotWindow } from "./framebuffer.mjs";
import { waitFor } from "./processes.mjs";
import { project, task } from "./workspaces.mjs";

/** The local date `days` after today, as YYYY-MM-DD. */
function localDay(days, from = new Date()) {
  const d = new Date(from.getFullYear(), from.getMonth(), from.getDate() + days, 12);
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
}

/** The next Friday after today, never today. */
function nextFriday() {
  const today = new Date();
  return localDay(((5 - today.getDay() + 6) % 7) + 1);
}

describe("keyboard only", () => {
  /** @type {Awaited<ReturnType<typeof launch>>} */
  let app;
  const js = (script, ...args) => app.driver.executeScript(script, ...args);
  const exists = (css) => js("return !!document.querySelector(arguments[0])", css);
  const press = (...keys) => app.driver.actions().sendKeys(...keys).perform();
  const chord = (modifier, key) => app.driver.actions().keyDown(modifier).sendKeys(key).keyUp(modifier).perform();
  const focused = (css) => js("return !!document.activeElement && document.activeElement.matches(arguments[0])", css);

  /**
   * Where the focus is, and whether it can be seen: a size, no ancestor at
   * opacity 0 or hidden, and inside the window.
   */
  const focusReport = () =>
    js(`
      const el = document.activeElement;
      if (!el || el === document.body) return { where: "body", visible: false };
      const r = el.getBoundingClientRect();
      let opacity = 1, hidden = false;
      for (let e = el; e; e = e.parentElement) {
        const s = getComputedStyle(e);
        opacity *= Number(s.opacity);
        if (s.visibility === "hidden" || s.display === "none") hidden = true;
      }
      const inView = r.bottom > 0 && r.right > 0 && r.top < innerHeight && r.left < innerWidth;
      const where = el.tagName.toLowerCase() + (el.className && typeof el.className === "string" ? "." + el.className.trim().split(/\\s+/).join(".") : "") +
        (el.getAttribute("aria-label") ? "[" + el.getAttribute("aria-label") + "]" : "");
      return { where, visible: r.width > 0 && r.height > 0 && opacity > 0 && !hidden && inView };
    `);

  /** Dialogs fade in: the focus gets a moment to become visible. */
  async function assertFocusVisible(step) {
    let report = await focusReport();
    for (let i = 0; i < 15 && !report.visible; i += 1) {
      await sleep(100);
      report = await focusReport();
    }
    assert.ok(report.visible, `${step}: the focus is on ${report.where}, which can't be seen`);
  }

  /** Presses Tab (Shift+Tab when `back`) until the focus matches `css`, checking each stop is visible. */
  async function tabTo(css, { text, back = false, max = 80 } = {}) {
    const matches = () =>
      js(
        "const [css, text] = arguments; const el = document.activeElement; return !!el && el.matches(css) && (!text || el.textContent.includes(text) || (el.getAttribute('aria-label') ?? '').includes(text));",
        css,
        text ?? "",
      );
    for (let i = 0; i < max; i += 1) {
      if (back) await chord(Key.SHIFT, Key.TAB);
      else await press(Key.TAB);
      await assertFocusVisible(`Tab toward ${css}`);
      if (await matches()) return;
    }
    assert.fail(`no ${css}${text ? ` with "${text}"` : ""} within ${max} Tab presses`);
  }

  const storedTasks = () => app.sql("SELECT id, title, due_date, priority, completed, position FROM tasks ORDER BY position");
  const storedTask = async (title) => (await storedTasks()).find((t) => t.title === title);

  before(async () => {
    app = await launch({ framebuffer: true });
    await waitFor("the workspace shell", () => exists(".app-shell"), { timeoutMs: 60_000 });
    await waitFor("the seed stored", async () => (await app.sql("SELECT id FROM tasks")).length === 4);
    await app.call("save_data", { data: { projects: [], tasks: [], notes: [] } });
    await app.driver.navigate().refresh();
    await app.waitForBridge();
    await waitFor("the empty workspace", () => exists(".app-shell .empty"), { timeoutMs: 60_000 });
  });

  after(async () => {
    await app?.close();
  });

  test("a whole session by keyboard, with the focus always in sight", async () => {
    // A project, from the key P.
    await js("document.activeElement && document.activeElement.blur()");
    await press("p");
    await assertFocusVisible("project dialog");
    await press("Garden", Key.ENTER);
    await waitFor("the project", async () => (await app.sql("SELECT name FROM projects")).length === 1);

    // A task with a typed due date and a priority.
    await js("document.activeElement && document.activeElement.blur()");
    await press("n");
    assert.ok(await focused(".composer input[placeholder='What needs to get done?']"));
    await assertFocusVisible("composer title");
    await press("Plant tulips");
    await tabTo(".composer .date-input");
    await press("fri");
    await tabTo(".composer select[aria-label='Priority']");
    await press("High");
    await press(Key.ENTER);
    const tulips = await waitFor("the dated task", () => storedTask("Plant tulips"));
    assert.equal(tulips.due_date, nextFriday());
    assert.equal(tulips.priority, "high");

    // A second task, with a date that is no date: Enter is held back and the field says so.
    await js("document.activeElement && document.activeElement.blur()");
    await press("n");
    await press("Water roses");
    await tabTo(".composer .date-input");
    await press("31.02.", Key.ENTER);
    assert.ok(await exists(".composer"), "Enter on a text that is no date doesn't add the task");
    assert.match(await js("return document.querySelector('.composer .date-note').textContent"), /“31\.02\.” is not a date/);
    await assertFocusVisible("the refused date");
    await press(Key.DELETE, Key.ENTER);
    const roses = await waitFor("the undated task", () => storedTask("Water roses"));
    assert.equal(roses.due_date, "");

    // The editor: clear the date, then pick one in the calendar with arrows and Page Down.
    await tabTo(".task .task-body", { text: "Plant tulips" });
    await press(Key.ENTER);
    await waitFor("the task editor", () => exists(".modal"));
    await assertFocusVisible("task editor");
    await tabTo(".modal .date-input");
    await press(Key.DELETE);
    assert.equal(await js("return document.querySelector('.modal .date-input').value"), "");
    assert.equal(await js("return document.querySelector('.modal .date-input').placeholder"), "No due date");
    await press(Key.ARROW_DOWN);
    await waitFor("the calendar", () => exists(".date-popup td[tabindex='0']:focus"));
    await assertFocusVisible("calendar");
    await press(Key.ARROW_RIGHT, Key.PAGE_DOWN);
    await press(Key.ESCAPE);
    assert.ok(await exists(".modal"), "Escape in the calendar closes only the calendar");
    assert.ok(await focused(".modal .date-input"));
    await press(Key.ARROW_DOWN, Key.ARROW_RIGHT, Key.PAGE_DOWN, Key.ENTER);
    assert.ok(await focused(".modal .date-input"));
    const tomorrow = localDay(1);
    const [y, m, d] = tomorrow.split("-").map(Number);
    const monthOn = new Date(y, m, Math.min(d, new Date(y, m + 1, 0).getDate()), 12);
    const picked = localDay(0, monthOn);
    await press(Key.ENTER);
    await waitFor("the editor saved", async () => !(await exists(".modal")) && (await storedTask("Plant tulips")).due_date === picked);

    // Cross it off: it stays where it was while "Done" shows.
    await tabTo(".task .check", { text: "Complete “Plant tulips”" });
    const before = await js("return [...document.querySelectorAll('.task .task-title')].map((e) => e.textContent)");
    await press(Key.SPACE);
    assert.deepEqual(await js("return [...document.querySelectorAll('.task .task-title')].map((e) => e.textContent)"), before);
    await waitFor("stored as done", async () => (await storedTask("Plant tulips")).completed === 1);
    await sleep(800);

    // Manual order, then Alt+Down and Alt+Up on the open task.
    await tabTo(".sort-btn", { back: true });
    await press(Key.ENTER);
    // The menu opens on its chosen entry; End reaches "Manual", its last.
    await press(Key.END);
    assert.ok(await focused(".sort-menu button[role='menuitemradio']"));
    assert.ok((await js("return document.activeElement.textContent")).includes("Manual"));
    await press(Key.ENTER);
    await tabTo(".task .check", { text: "Complete “Water roses”" });
    // Positions are only order keys: the place is the rank in stored order.
    const rank = async (title) => (await storedTasks()).findIndex((t) => t.title === title);
    const rosesBefore = await rank("Water roses");
    await chord(Key.ALT, Key.ARROW_DOWN);
    await waitFor("moved down", async () => (await rank("Water roses")) === rosesBefore + 1);
    assert.ok(await focused(".task .check[aria-label='Complete “Water roses”']"), "the focus stays on the moved task");
    await assertFocusVisible("moved task");
    assert.equal(await js("return document.querySelector('.live-note').textContent"), "“Water roses” moved to position 2 of 2.");
    await chord(Key.ALT, Key.ARROW_UP);
    await waitFor("moved back up", async () => (await rank("Water roses")) === rosesBefore);

    // The board and back.
    await tabTo(".view-toggle button[title='Board view']", { back: true });
    await press(Key.ENTER);
    await waitFor("the board", () => exists(".board-mode .note"));
    await chord(Key.SHIFT, Key.TAB);
    await press(Key.ENTER);
    await waitFor("the list", async () => !(await exists(".board-mode")));
    await assertFocusVisible("list button");

    // Search and clear: Escape empties the field first, then leaves it.
    await press("/");
    await press("roses");
    await waitFor("one match", async () => (await js("return document.querySelectorAll('.task').length")) === 1);
    await press(Key.ESCAPE);
    assert.equal(await js("return document.querySelector('.search input').value"), "");
    assert.ok(await focused(".search input"));
    await press(Key.ESCAPE);
    assert.equal(await focused(".search input"), false);

    // Notes: the editor takes the focus; a heading and a list.
    await press("/");
    await tabTo(".notes-add");
    await press(Key.ENTER);
    await waitFor("the note editor focused", () => focused(".note-input[contenteditable='true']"), { timeoutMs: 15_000 });
    await assertFocusVisible("note editor");
    await press("# Bulbs", Key.ENTER, "- tulips", Key.ENTER, "crocus");
    await waitFor(
      "the note stored",
      async () => /^# Bulbs\n+- tulips\n- crocus/.test((await app.sql("SELECT body FROM notes"))[0]?.body ?? ""),
      { timeoutMs: 10_000 },
    );

    // Settings: open from the sidebar and close with Escape.
    await press(Key.ESCAPE);
    await press("/");
    await tabTo(".side-footer button", { text: "Data", back: true });
    await press(Key.ENTER);
    await waitFor("the settings panel", () => exists(".modal.settings"));
    await assertFocusVisible("settings");
    await press(Key.ESCAPE);
    await waitFor("settings closed", async () => !(await exists(".modal.settings")));
  });

  test("screenshots of the date field and its calendar, light, dark and narrow", async () => {
    await app.call("save_data", {
      data: {
        projects: [project("project-home", "Home")],
        tasks: [task("task-shelf", "project-home", "Fix the shelf", { dueDate: localDay(3), priority: "high" })],
        notes: [],
      },
    });
    await app.driver.navigate().refresh();
    await app.waitForBridge();
    await waitFor("the shell", () => exists(".app-shell .task"), { timeoutMs: 60_000 });
    const setTheme = (theme) => js(`document.documentElement.setAttribute("data-theme", "${theme}")`);
    const shots = async (prefix) => {
      for (const theme of ["light", "dark"]) {
        await setTheme(theme);
        await js("document.activeElement && document.activeElement.blur()");
        await press("n");
        await tabTo(".composer .date-input");
        await screenshotWindow(app, `${prefix}-date-composer-empty-${theme}`);
        await press("+2w");
        await press(Key.ARROW_DOWN); // the typed date shows in the calendar once the text is settled
        await chord(Key.ALT, Key.ARROW_DOWN);
        await screenshotWindow(app, `${prefix}-date-composer-calendar-${theme}`);
        await press(Key.ESCAPE, Key.ESCAPE);
        await js("document.querySelector('[data-task-id=\"task-shelf\"] .task-body').focus()");
        await press(Key.ENTER);
        await tabTo(".modal .date-input");
        await press("someday");
        await press(Key.TAB);
        await screenshotWindow(app, `${prefix}-date-editor-note-${theme}`);
        await tabTo(".modal .date-input", { back: true });
        await press(Key.ARROW_DOWN);
        await screenshotWindow(app, `${prefix}-date-editor-calendar-${theme}`);
        await press(Key.ESCAPE, Key.ESCAPE);
        await waitFor("the editor closed", async () => !(await exists(".modal")));
      }
      await setTheme("light");
    };
    await shots("1200");
    await app.setRect({ width: 900, height: 780 });
    await waitFor("the narrow layout", async () => (await app.getRect()).width === 900, { timeoutMs: 15_000 });
    await shots("900");
  });
});

// Editing in the real app: inbox requests applied by the page, the key table
// with and without a dialog, focus in dialogs, the composer's hand-over to
// the project dialog, duplicating and deleting a project, the context-menu
// rule, the editor saving onto the task as it is now, and screenshots of the
// composer and the dialogs (build/screenshots/).
import assert from "node:assert/strict";
import { mkdir, rm, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { after, before, describe, test } from "node:test";
import { By, Key } from "selenium-webdriver";
import { clickText as clickInApp, launch } from "./harness.mjs";
import { screenshotWindow } from "./framebuffer.mjs";
import { waitFor } from "./processes.mjs";
import { note, project, task } from "./workspaces.mjs";

const INBOX_DOT_TITLE = "Tasks dropped into the inbox folder can't be read — they are still waiting";

describe("editing in the page", () => {
  /** @type {Awaited<ReturnType<typeof launch>>} */
  let app;
  let requestNumber = 0;

  const js = (script, ...args) => app.driver.executeScript(script, ...args);
  const exists = (css) => js("return !!document.querySelector(arguments[0])", css);
  const focused = (css) => js("return !!document.activeElement && document.activeElement.matches(arguments[0])", css);
  const press = (...keys) => app.driver.actions().sendKeys(...keys).perform();
  const click = (css) => app.driver.findElement(By.css(css)).click();
  const clickText = (css, text) => clickInApp(app, css, text);
  /** Takes the focus off any field, as a click on the page's background would. */
  const unfocus = () => js("document.activeElement && document.activeElement.blur()");

  async function showWorkspace(data) {
    await app.call("save_data", { data });
    await app.driver.navigate().refresh();
    await app.waitForBridge();
    await waitFor("the workspace shell", () => exists(".app-shell"), { timeoutMs: 60_000 });
  }

  async function dropRequest(request) {
    await mkdir(app.inboxDir, { recursive: true });
    requestNumber += 1;
    await writeFile(join(app.inboxDir, `request-${String(requestNumber).padStart(3, "0")}.json`), JSON.stringify(request));
  }

  const storedTask = async (id) => (await app.sql(`SELECT * FROM tasks WHERE id = '${id}'`))[0];


  function twoProjects() {
    return {
      projects: [
        project("project-home", "Home", { color: "#32a981" }),
        project("project-work", "Work", { color: "#7c6df2" }),
      ],
      tasks: [
        task("task-report", "project-work", "Write the report", { priority: "high" }),
        task("task-slides", "project-work", "Send the slides"),
        task("task-done", "project-work", "Book the room", { completed: true, completedAt: "2025-01-05T10:00:00.000Z" }),
        task("task-shelf", "project-home", "Fix the shelf", { note: "Longer screws" }),
      ],
      notes: [note("note-minutes", "project-work", "Minutes")],
    };
  }

  before(async () => {
    app = await launch({ framebuffer: true });
    // The first run's seed goes to the database first; a later save must not race it.
    await waitFor("the workspace shell", () => exists(".app-shell"), { timeoutMs: 60_000 });
    await waitFor("the seed stored", async () => (await app.sql("SELECT id FROM tasks")).length === 4);
  });

  after(async () => {
    await app?.close();
  });

  test("a request file dropped in the inbox shows as a task within seconds and is stored", async () => {
    await showWorkspace(twoProjects());
    await dropRequest({ title: "  From a script  ", project: "HOME", priority: " High " });
    const row = await waitFor(
      "the request stored as a task",
      async () => (await app.sql("SELECT * FROM tasks WHERE title = 'From a script'"))[0],
      { timeoutMs: 10_000 },
    );
    assert.equal(row.project_id, "project-home");
    assert.equal(row.priority, "high");
    assert.equal(row.completed, 0);
    const [first] = await app.sql("SELECT id FROM tasks ORDER BY position LIMIT 1");
    assert.equal(first.id, row.id, "a created task goes to the front");
    assert.ok(await exists(`[data-task-id="${row.id}"]`), "the new task is drawn");
  });

  test("the key table: N, Escape, P, / and Ctrl+K with and without a dialog", async () => {
    await showWorkspace(twoProjects());
    await unfocus();

    // N opens the composer with its title focused; Escape closes it and keeps the draft.
    await press("n");
    assert.ok(await exists(".composer"));
    assert.ok(await focused(".composer input[placeholder='What needs to get done?']"));
    await press("Kept draft");
    await press(Key.ESCAPE);
    assert.equal(await exists(".composer"), false);
    await unfocus();
    await press(Key.SHIFT, "n", Key.SHIFT);
    assert.equal(await js("return document.querySelector('.composer input').value"), "Kept draft");
    await press(Key.ESCAPE);
    await unfocus();

    // Alt+N and Ctrl+N are not ours.
    for (const modifier of [Key.ALT, Key.CONTROL]) {
      await app.driver.actions().keyDown(modifier).sendKeys("n").keyUp(modifier).perform();
      assert.equal(await exists(".composer"), false);
    }

    // "/" moves to the search field, where "n" types a letter and nothing more.
    await press("/");
    assert.ok(await focused(".search input"));
    await press("n");
    assert.equal(await js("return document.querySelector('.search input').value"), "n");
    assert.equal(await exists(".composer"), false);
    await press(Key.BACK_SPACE, Key.ESCAPE);
    assert.equal(await focused(".search input"), false, "Escape takes the focus out of the field");

    // P opens the project dialog with the name focused; N and P type there.
    await press("p");
    assert.ok(await exists(".backdrop .modal"));
    assert.equal(await js("return document.querySelector('.modal h2').textContent"), "Create a home for your tasks");
    assert.ok(await focused(".modal input[placeholder='e.g. Client launch']"));
    await press("np");
    assert.equal(await js("return document.activeElement.value"), "np");
    assert.equal(await exists(".composer"), false);

    // The dialog is modal: Ctrl+K can't reach the search field behind it,
    // and the focus stays in the dialog, which stays open.
    await app.driver.actions().keyDown(Key.CONTROL).sendKeys("k").keyUp(Key.CONTROL).perform();
    assert.equal(await focused(".search input"), false);
    assert.ok(await js("return document.querySelector('.modal').contains(document.activeElement)"));
    assert.ok(await exists(".modal"));
    // With a dialog open, N and P do nothing outside fields either.
    await unfocus();
    await press("n");
    assert.equal(await exists(".composer"), false);
    await press(Key.ESCAPE);
    assert.equal(await exists(".modal"), false);
    assert.equal((await app.sql("SELECT id FROM projects")).length, 2, "Escape saved nothing");
  });

  test("dialogs take the focus, keep Tab inside, and give the focus back when they close", async () => {
    await showWorkspace(twoProjects());
    await click('[data-task-id="task-shelf"] .task-body');
    assert.ok(await focused(".modal input[type='text']"));
    assert.equal(await js("return document.activeElement.value"), "Fix the shelf");
    for (let i = 0; i < 12; i++) {
      await press(i % 3 === 2 ? Key.chord(Key.SHIFT, Key.TAB) : Key.TAB);
      assert.ok(await js("return document.querySelector('.modal').contains(document.activeElement)"), `Tab ${i} left the dialog`);
    }
    await press(Key.ESCAPE);
    assert.equal(await exists(".modal"), false);
    assert.ok(await focused('[data-task-id="task-shelf"] .task-body'), "the focus is back on the row");
  });

  test("the composer hands over to the project dialog when there is no project, and the new project takes the task", async () => {
    await showWorkspace({ projects: [], tasks: [], notes: [] });
    await click(".topbar .primary");
    await press("Plan the garden");
    await press(Key.ENTER);
    assert.ok(await exists(".modal"));
    assert.equal(await js("return document.querySelector('.modal h2').textContent"), "Create a home for your tasks");

    // Escape forgets the pending add and keeps the composer with its text.
    await press(Key.ESCAPE);
    assert.equal(await exists(".modal"), false);
    assert.equal(await js("return document.querySelector('.composer input').value"), "Plan the garden");

    await js("document.querySelector('.composer input').focus()");
    await press(Key.ENTER);
    await press("  Garden  ", Key.ENTER);
    const stored = await waitFor("the project and its task stored", async () => {
      const projects = await app.sql("SELECT id, name, color FROM projects");
      const tasks = await app.sql("SELECT project_id, title FROM tasks");
      return projects.length === 1 && tasks.length === 1 && { projects, tasks };
    });
    assert.deepEqual(stored.projects.map((p) => [p.name, p.color]), [["Garden", "#ff6b4a"]]);
    assert.deepEqual(stored.tasks, [{ project_id: stored.projects[0].id, title: "Plan the garden" }]);
    assert.equal(await exists(".composer"), false, "the composer closed after the add");
    assert.equal(await js("return document.querySelector('.title-row h1').textContent"), "Garden", "the new project is selected");
  });

  test("a batch that arrives while there is no project is logged and lights the dot with the inbox title", async () => {
    await showWorkspace({ projects: [], tasks: [], notes: [] });
    // Keep the page's console lines where the test can read them.
    await js(
      "window.__logs = []; for (const k of ['error', 'warn']) { const f = console[k]; console[k] = (...a) => { window.__logs.push([k, ...a.map((x) => JSON.stringify(x))].join(' ')); f(...a); }; }",
    );
    await dropRequest({ title: "Nowhere to go" });
    await waitFor(
      "the inbox title on the dot",
      () => js("const d = document.querySelector('.update-dot'); return !!d && d.title === arguments[0]", INBOX_DOT_TITLE),
      { timeoutMs: 10_000, intervalMs: 100 },
    );
    assert.deepEqual(await js("return window.__logs"), [
      'warn "Inbox requests that couldn\'t be applied:" ["create Nowhere to go: no project to put it in"]',
    ]);
    assert.deepEqual(await app.sql("SELECT id FROM tasks"), [], "the workspace stays as it was");
  });

  test("a request file too large to read lights the dot with the inbox title while it waits", async () => {
    await showWorkspace(twoProjects());
    await js(
      "window.__logs = []; const f = console.warn; console.warn = (...a) => { window.__logs.push(a.map((x) => JSON.stringify(x)).join(' ')); f(...a); };",
    );
    assert.equal(await exists(".update-dot"), false);
    await mkdir(app.inboxDir, { recursive: true });
    const huge = join(app.inboxDir, "huge.json");
    await writeFile(huge, JSON.stringify({ title: "x".repeat(2 * 1024 * 1024) }));
    try {
      await waitFor(
        "the inbox title on the dot",
        () => js("const d = document.querySelector('.update-dot'); return !!d && d.title === arguments[0]", INBOX_DOT_TITLE),
        { timeoutMs: 10_000, intervalMs: 100 },
      );
      assert.deepEqual(await js("return window.__logs"), ['"Inbox request files that can\'t be read, still waiting:" 1']);
      // Still waiting: later drains neither clear the dot nor log again.
      await sleep(6500);
      assert.ok(await exists(".update-dot"));
      assert.equal((await js("return window.__logs")).length, 1);
    } finally {
      await rm(huge, { force: true });
    }
  });

  test("duplicating a project copies its open tasks and notes to the ends; deleting asks and removes tasks and notes", async () => {
    await showWorkspace(twoProjects());
    await clickText(".sidebar .project", "Work");
    await click(".heading .menu-wrap .icon.bordered");
    await clickText(".heading .menu button", "Duplicate project");
    const copy = await waitFor("the copy stored", async () => {
      const rows = await app.sql("SELECT * FROM projects ORDER BY position");
      return rows.length === 3 && rows[2];
    });
    assert.equal(copy.name, "Work copy");
    assert.equal(copy.color, "#7c6df2");
    const tasks = await app.sql("SELECT * FROM tasks ORDER BY position");
    assert.deepEqual(tasks.slice(0, 4).map((t) => t.id), ["task-report", "task-slides", "task-done", "task-shelf"]);
    assert.deepEqual(
      tasks.slice(4).map((t) => [t.project_id, t.title, t.completed]),
      [
        [copy.id, "Write the report", 0],
        [copy.id, "Send the slides", 0],
      ],
    );
    const notes = await app.sql("SELECT * FROM notes ORDER BY position");
    assert.equal(notes.length, 2);
    assert.equal(notes[1].project_id, copy.id);
    assert.equal(notes[1].created_at, notes[0].created_at);
    assert.equal(await js("return document.querySelector('.title-row h1').textContent"), "Work copy");

    // Delete the original: the prompt names it; cancelling changes nothing.
    await clickText(".sidebar .project", "Work");
    await click(".heading .menu-wrap .icon.bordered");
    await clickText(".heading .menu button", "Delete project");
    let alert = await app.driver.switchTo().alert();
    assert.equal(await alert.getText(), "Delete “Work” and all its tasks?");
    await alert.dismiss();
    await sleep(300);
    assert.equal((await app.sql("SELECT id FROM projects")).length, 3);
    assert.ok(await exists(".heading .menu"), "the menu stays open after a cancel");

    await clickText(".heading .menu button", "Delete project");
    alert = await app.driver.switchTo().alert();
    await alert.accept();
    const left = await waitFor("the project gone", async () => {
      const p = await app.sql("SELECT id FROM projects ORDER BY position");
      return p.length === 2 && p;
    });
    assert.deepEqual(left.map((p) => p.id), ["project-home", copy.id]);
    assert.equal((await app.sql("SELECT id FROM tasks WHERE project_id = 'project-work'")).length, 0);
    assert.deepEqual((await app.sql("SELECT project_id FROM notes")).map((n) => n.project_id), [copy.id]);
    assert.equal(await js("return document.querySelector('.title-row h1').textContent"), "All tasks");
  });

  test("a right-click on a row is suppressed while fields keep the usual menu", async () => {
    await showWorkspace(twoProjects());
    const suppressed = (css) =>
      js(
        "const e = new MouseEvent('contextmenu', { bubbles: true, cancelable: true, button: 2 }); return !document.querySelector(arguments[0]).dispatchEvent(e);",
        css,
      );
    assert.equal(await suppressed('[data-task-id="task-report"] .task-title'), true);
    assert.equal(await suppressed(".sort-btn"), true);
    assert.equal(await suppressed(".search input"), false);
    await click('[data-task-id="task-report"] .task-body');
    assert.equal(await suppressed(".modal select"), true, "pickers are not exempt");
    assert.equal(await suppressed(".modal textarea"), false);
    await press(Key.ESCAPE);
  });

  test("saving the editor keeps what an inbox request did meanwhile, and a task deleted meanwhile stays deleted", async () => {
    await showWorkspace(twoProjects());
    await click('[data-task-id="task-report"] .task-body');
    await js("document.activeElement.select()");
    await press("Write the final report");
    await dropRequest({ action: "complete", id: "task-report" });
    await waitFor("the inbox completion stored", async () => (await storedTask("task-report")).completed === 1, {
      timeoutMs: 10_000,
    });
    await clickText(".modal button", "Save changes");
    const saved = await waitFor("the edit stored", async () => {
      const t = await storedTask("task-report");
      return t.title === "Write the final report" && t;
    });
    assert.equal(saved.completed, 1, "the task stays completed");
    assert.ok(saved.completed_at);
    assert.equal(await exists(".modal"), false);

    await click('[data-task-id="task-slides"] .task-body');
    await dropRequest({ action: "delete", id: "task-slides" });
    await waitFor("the inbox delete stored", async () => (await storedTask("task-slides")) === undefined, {
      timeoutMs: 10_000,
    });
    await clickText(".modal button", "Save changes");
    await waitFor("the editor to close", async () => !(await exists(".modal")));
    await sleep(500);
    assert.equal(await storedTask("task-slides"), undefined);
  });

  test("the editor's delete prompt quotes the stored title", async () => {
    await showWorkspace(twoProjects());
    await click('[data-task-id="task-shelf"] .task-body');
    await js("document.activeElement.select()");
    await press("Renamed");
    await clickText(".modal button", "Delete");
    const alert = await app.driver.switchTo().alert();
    assert.equal(await alert.getText(), "Delete “Fix the shelf”?");
    await alert.accept();
    await waitFor("the task deleted", async () => (await storedTask("task-shelf")) === undefined);
    assert.equal(await exists(".modal"), false);
  });

  test("screenshots of the composer, the task editor and the project dialog, light and dark", async () => {
    await showWorkspace(twoProjects());
    const setTheme = (theme) => js(`document.documentElement.setAttribute("data-theme", "${theme}")`);
    for (const theme of ["light", "dark"]) {
      await setTheme(theme);
      await click(".topbar .primary");
      // The draft outlives Escape: replace what the last round typed.
      await js("document.activeElement.select()");
      await press("Call the plumber");
      await screenshotWindow(app, `editing-composer-${theme}`);
      await press(Key.ESCAPE);
      await click('[data-task-id="task-shelf"] .task-body');
      await screenshotWindow(app, `editing-editor-${theme}`);
      await press(Key.ESCAPE);
      await unfocus();
      await press("p");
      await press("Client launch");
      await screenshotWindow(app, `editing-project-${theme}`);
      await press(Key.ESCAPE);
    }
    await setTheme("light");
  });
});

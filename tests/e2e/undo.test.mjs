// Undo in the real app: the notice's "Undo" after deleting a project brings
// its tasks and notes back into the database with their ids; Ctrl+Z after
// crossing off; Ctrl+Z in a text field is left to the field; and "Undo" after
// an import restores the safety backup the import took, through the real
// GTK dialogs.
import assert from "node:assert/strict";
import { writeFile } from "node:fs/promises";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { after, before, describe, test } from "node:test";
import { By, Key } from "selenium-webdriver";
import { clickText as clickInApp, launch } from "./harness.mjs";
import { waitFor } from "./processes.mjs";
import { note, project, task } from "./workspaces.mjs";

describe("undo", () => {
  /** @type {Awaited<ReturnType<typeof launch>>} */
  let app;
  const js = (script, ...args) => app.driver.executeScript(script, ...args);
  const exists = (css) => js("return !!document.querySelector(arguments[0])", css);
  const clickText = (css, text) => clickInApp(app, css, text);
    /** The notice's text and button, blanks between them made one. */
  const noticeText = async () =>
    (await js("return document.querySelector('.notice-area')?.innerText ?? ''")).replace(/\s+/g, " ").trim();
  const ids = async (table) => (await app.sql(`SELECT id FROM ${table} ORDER BY position`)).map((r) => r.id);

  /** Waits for a GTK window with this title and gives it the keyboard (no window manager runs here). */
  const focusWindow = async (title) => {
    let id = "";
    await waitFor(`the "${title}" window`, async () => {
      const pattern = `^${title.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}$`;
      id = (await app.xdotool("search", "--onlyvisible", "--name", pattern).catch(() => "")).trim();
      return id !== "";
    });
    await app.xdotool("windowfocus", id.split("\n")[0]);
  };

  function workspace() {
    return {
      projects: [project("project-home", "Home"), project("project-work", "Work", { color: "#7c6df2" })],
      tasks: [
        task("task-report", "project-work", "Write the report", { priority: "high" }),
        task("task-shelf", "project-home", "Fix the shelf", { note: "Longer screws" }),
        task("task-plants", "project-home", "Water the plants", {
          completed: true,
          completedAt: "2025-01-05T10:00:00.000Z",
        }),
        task("task-slides", "project-work", "Send the slides"),
      ],
      notes: [note("note-minutes", "project-work", "Minutes"), note("note-garden", "project-home", "Garden")],
    };
  }

  async function showWorkspace(data) {
    await app.call("save_data", { data });
    await app.driver.navigate().refresh();
    await app.waitForBridge();
    await waitFor("the workspace shell", () => exists(".app-shell"), { timeoutMs: 60_000 });
  }

  before(async () => {
    app = await launch();
  });
  after(async () => {
    await app?.close();
  });

  test("Undo in the notice after deleting a project puts it back with its tasks and notes, ids and order", async () => {
    await showWorkspace(workspace());
    const before = await app.dump();
    await clickText(".sidebar .project", "Home");
    await app.driver.findElement(By.css(".heading .menu-wrap .icon.bordered")).click();
    await clickText(".heading .menu button", "Delete project");
    await (await app.driver.switchTo().alert()).accept();
    await waitFor("the project gone", async () => (await ids("projects")).length === 1);
    assert.deepEqual(await ids("tasks"), ["task-report", "task-slides"]);
    assert.deepEqual(await ids("notes"), ["note-minutes"]);
    assert.equal(await noticeText(), "Project “Home” deleted with 2 tasks Undo");
    // The notice leaves the focus where it was.
    assert.equal(await js("return !!document.activeElement?.closest('.notice')"), false);

    await app.driver.findElement(By.css(".notice .notice-action")).click();
    await waitFor("the project back", async () => (await ids("projects")).length === 2);
    // Positions are only order keys: the rows and their order must match.
    const restored = await app.dump();
    const rows = (list) => list.map(({ position, ...row }) => row);
    assert.deepEqual(rows(restored.projects), rows(before.projects));
    assert.deepEqual(rows(restored.tasks), rows(before.tasks));
    assert.deepEqual(rows(restored.notes), rows(before.notes));
    assert.equal(await noticeText(), "");
  });

  test("Ctrl+Z after crossing off reopens the task; Ctrl+Shift+Z crosses it off again", async () => {
    await showWorkspace(workspace());
    const stored = async () => (await app.sql("SELECT completed, completed_at FROM tasks WHERE id = 'task-report'"))[0];
    const before = await stored();
    await app.driver.findElement(By.css('[data-task-id="task-report"] .check')).click();
    await waitFor("the task crossed off", async () => (await stored()).completed === 1);
    const crossed = await stored();

    await app.driver.actions().keyDown(Key.CONTROL).sendKeys("z").keyUp(Key.CONTROL).perform();
    await waitFor("the task open again", async () => (await stored()).completed === 0);
    assert.deepEqual(await stored(), before);
    await app.driver.actions().keyDown(Key.CONTROL).keyDown(Key.SHIFT).sendKeys("z").keyUp(Key.SHIFT).keyUp(Key.CONTROL).perform();
    await waitFor("the task crossed off again", async () => (await stored()).completed === 1);
    assert.deepEqual(await stored(), crossed);
  });

  test("Ctrl+Z in a text field is left to the field and changes no task", async () => {
    await showWorkspace(workspace());
    await app.driver.findElement(By.css('[data-task-id="task-report"] .check')).click();
    await waitFor("the task crossed off", async () =>
      (await app.sql("SELECT completed FROM tasks WHERE id = 'task-report'"))[0].completed === 1,
    );
    const search = app.driver.findElement(By.css(".search input"));
    await search.click();
    await search.sendKeys("shelf");
    // Listens after the page's own handler: the page must leave the key to
    // the field (no preventDefault), so the web view's text undo gets it.
    await js(`window.__undoKeys = [];
      window.addEventListener("keydown", (e) => {
        if (e.key === "z") window.__undoKeys.push({ prevented: e.defaultPrevented, inField: e.target.matches(".search input") });
      });`);
    await app.driver.actions().keyDown(Key.CONTROL).sendKeys("z").keyUp(Key.CONTROL).perform();
    await waitFor("the key seen", async () => (await js("return window.__undoKeys.length")) === 1);
    assert.deepEqual(await js("return window.__undoKeys[0]"), { prevented: false, inField: true });
    await sleep(500);
    assert.equal((await app.sql("SELECT completed FROM tasks WHERE id = 'task-report'"))[0].completed, 1);
    assert.equal(await js("return document.activeElement === document.querySelector('.search input')"), true);

    // The same key outside the field is the page's: the task opens again.
    await js("document.activeElement.blur()");
    await app.driver.actions().keyDown(Key.CONTROL).sendKeys("z").keyUp(Key.CONTROL).perform();
    await waitFor("the task open again", async () =>
      (await app.sql("SELECT completed FROM tasks WHERE id = 'task-report'"))[0].completed === 0,
    );
    assert.equal(await js("return window.__undoKeys[1].prevented"), true);
  });

  test("Undo after an import restores the workspace it replaced, and Ctrl+Shift+Z imports it again", async () => {
    await showWorkspace(workspace());
    await js("document.activeElement?.blur()");
    const before = await app.dump();
    const incoming = workspace();
    incoming.projects = [project("project-laptop", "From the laptop")];
    incoming.tasks = [task("task-laptop", "project-laptop", "Pack the charger")];
    incoming.notes = [];
    const file = join(app.dirs.root, "laptop.json");
    await writeFile(file, JSON.stringify(incoming, null, 2));

    await clickText(".side-footer button", "Data");
    await waitFor("the panel to open", () => exists(".settings-section"));
    await clickText(".settings-section button", "Import");
    await focusWindow("Import or restore Tickwell data");
    await app.xdotool("key", "ctrl+l");
    await app.xdotool("type", "--delay", "20", file);
    await app.xdotool("key", "Return");
    await focusWindow("Replace your workspace?");
    await app.xdotool("key", "Return");
    await waitFor("the import stored", async () => (await ids("projects")).join() === "project-laptop");
    await waitFor("the notice", async () => (await noticeText()) === "Workspace imported Undo");

    await app.driver.findElement(By.css(".notice .notice-action")).click();
    await waitFor("the workspace before the import", async () => (await ids("projects")).length === 2);
    const restored = await app.dump();
    assert.deepEqual([restored.projects, restored.tasks, restored.notes], [before.projects, before.tasks, before.notes]);
    await waitFor("the page to show it", async () =>
      (await js("return document.querySelector('.sidebar').innerText")).includes("Work"),
    );

    // The restore is a step: Ctrl+Z brings the import back, Ctrl+Shift+Z the restore.
    await app.driver.actions().keyDown(Key.CONTROL).sendKeys("z").keyUp(Key.CONTROL).perform();
    await waitFor("the import again", async () => (await ids("projects")).join() === "project-laptop");
    await app.driver.actions().keyDown(Key.CONTROL).keyDown(Key.SHIFT).sendKeys("z").keyUp(Key.SHIFT).keyUp(Key.CONTROL).perform();
    await waitFor("the restore again", async () => (await ids("projects")).length === 2);
    assert.deepEqual(await ids("tasks"), before.tasks.map((t) => t.id));
  });
});

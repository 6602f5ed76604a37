// A database laid out by a newer version of Tickwell, in the real app: the
// page shows the workspace under a strip that says why nothing can be
// changed, edits and every writing command leave the file's bytes as they
// were, and `tickwell list` still reads it.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { createHash } from "node:crypto";
import { existsSync } from "node:fs";
import { readFile, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { promisify } from "node:util";
import { after, before, describe, test } from "node:test";
import { screenshotWindow } from "./framebuffer.mjs";
import { clickText, launch, tickwellBinary } from "./harness.mjs";
import { waitFor } from "./processes.mjs";
import { smallWorkspace } from "./workspaces.mjs";

const run = promisify(execFile);
const REFUSAL = "This data was saved by a newer version of Tickwell. Update Tickwell to make changes.";

// What a later version might have done to the file: a column of its own
// filled on every task, a table of its own, a higher schema version.
const LATER_LAYOUT = `
ALTER TABLE tasks ADD COLUMN estimate_minutes INTEGER NOT NULL DEFAULT 0;
UPDATE tasks SET estimate_minutes = 30 + position;
CREATE TABLE labels (id TEXT PRIMARY KEY, name TEXT NOT NULL);
INSERT INTO labels VALUES ('l1', 'Errand');
PRAGMA user_version = 7;`;

describe("a database saved by a newer version", () => {
  let app;
  let original;
  /** The stored tasks' titles and completion, read before the file was laid out anew. */
  let tasks;
  const titles = () => tasks.map((t) => t.title);
  const js = (script, ...args) => app.driver.executeScript(script, ...args);

  /** The database as it lies on disk: its bytes' digest and SQLite's companion files. */
  const files = async () => ({
    sha256: createHash("sha256").update(await readFile(app.dbPath)).digest("hex"),
    log: existsSync(`${app.dbPath}-wal`),
    sharedMemory: existsSync(`${app.dbPath}-shm`),
  });

  before(async () => {
    app = await launch({ framebuffer: true });
    // The first start stores the page's first workspace.
    await waitFor("the workspace shell", () => js("return !!document.querySelector('.app-shell')"));
    const pid = await app.pid();
    await app.restart({
      whileStopped: async () => {
        await waitFor("the first copy to let go of the database", async () => !existsSync(`/proc/${pid}`));
        tasks = await app.sql("SELECT title, completed FROM tasks ORDER BY position");
        // The command-line tool is the last connection: it folds the log in and removes both files.
        await run("sqlite3", ["-bail", app.dbPath, LATER_LAYOUT]);
        original = await files();
      },
    });
  });

  after(async () => {
    await app?.close();
  });

  test("the crafted file is one file at the later version", async () => {
    assert.deepEqual({ log: original.log, sharedMemory: original.sharedMemory }, { log: false, sharedMemory: false });
  });

  test("the page shows the workspace under the strip", async () => {
    const strip = await waitFor("the read-only strip", () =>
      js("const s = document.querySelector('.storage-warning[role=status]'); return s ? s.innerText.trim() : false"),
    );
    assert.equal(strip, REFUSAL);
    const text = await js("return document.querySelector('.app-shell').innerText");
    assert.ok(tasks.length > 0);
    for (const title of titles()) assert.ok(text.includes(title), title);
    assert.deepEqual(await app.call("get_storage_mode"), { readOnly: true, reason: REFUSAL });
  });

  test("screenshots of the strip, light and dark", async () => {
    for (const theme of ["Light", "Dark"]) {
      await clickText(app, ".side-footer button", "Data");
      await clickText(app, ".settings-section button", theme);
      await clickText(app, ".settings .framed-foot button", "Done");
      await waitFor("the panel to close", () => js("return !document.querySelector('.settings-section')"));
      await screenshotWindow(app, `1280-read-only-${theme.toLowerCase()}`);
    }
    assert.equal(await js("return document.documentElement.getAttribute('data-theme')"), "dark");
  });

  test("an edit in the page and every writing command leave the file as it was", async () => {
    const open = tasks.find((t) => t.completed === 0).title;
    const check = "return document.querySelector(`button.edit[aria-label=\"Edit ${arguments[0]}\"]`)?.closest('.task')?.querySelector('button.check')";
    await (await waitFor("the open task's check button", () => js(check, open))).click();
    await waitFor("the task crossed off on screen", async () => (await js(`${check}?.getAttribute('aria-pressed')`, open)) === "true");
    const importFile = join(app.dirs.root, "import.json");
    await writeFile(importFile, JSON.stringify(smallWorkspace()));
    const writers = [
      ["save_data", { data: smallWorkspace() }],
      ["import_backup", { path: importFile }],
      ["load_sync_snapshot", {}],
      ["set_sync_folder", { folder: app.dirs.root }],
      ["set_quick_capture_shortcut", { accelerator: "CommandOrControl+Shift+Y" }],
      ["take_inbox_entries", {}],
    ];
    for (const [name, args] of writers) {
      assert.deepEqual(await app.invoke(name, args), { ok: false, error: REFUSAL }, name);
    }
    // Longer than one round of the inbox drain: the page has had every chance to save.
    await new Promise((resolve) => setTimeout(resolve, 4000));
    assert.deepEqual(await files(), original);
    const strip = await js("return document.querySelector('.storage-warning[role=status]').innerText.trim()");
    assert.equal(strip, REFUSAL);
    assert.equal(await js("return document.querySelectorAll('.storage-warning').length"), 1);
  });

  test("`tickwell list` reads it", async () => {
    const env = { ...app.env };
    for (const name of ["DISPLAY", "DBUS_SESSION_BUS_ADDRESS"]) delete env[name];
    const { stdout } = await run(tickwellBinary(), ["list"], { env, timeout: 30_000 });
    for (const { title } of tasks.filter((t) => t.completed === 0)) assert.ok(stdout.includes(title), stdout);
    assert.deepEqual(await files(), original);
  });
});

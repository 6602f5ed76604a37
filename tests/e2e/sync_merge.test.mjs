// Another device's snapshot in the sync folder survives everything that
// writes the snapshot on this one (the save at start, a change, choosing the
// folder again) until the user merges it; the merge keeps the work of both.
import assert from "node:assert/strict";
import { mkdir, readFile, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { clickText as clickInApp, launch } from "./harness.mjs";
import { waitFor } from "./processes.mjs";

describe("merging another device's snapshot", () => {
  let app;
  const js = (script, ...args) => app.driver.executeScript(script, ...args);
  const clickText = (css, text) => clickInApp(app, css, text);
  const panelText = () => js("return document.querySelector('.settings')?.innerText ?? ''");
  const openPanel = async () => {
    await waitFor("the sidebar", () => js("return !!document.querySelector('.side-footer .dot-anchor')"));
    await clickText(".side-footer button", "Data");
    await waitFor("the panel to open", () => js("return !!document.querySelector('.settings-section')"));
  };

  before(async () => {
    app = await launch();
  });
  after(async () => {
    await app?.close();
  });

  test("the start-up save, a change and choosing the folder again leave it; the merge keeps both sides", async () => {
    const folder = join(app.dirs.root, "Shared");
    await mkdir(folder);
    const file = join(folder, "tickwell-workspace.json");
    await waitFor("the page to be drawn", () => js("return !!document.querySelector('.sidebar')"));
    await app.call("set_sync_folder", { folder });
    const mine = JSON.parse(await readFile(file, "utf8"));

    // The laptop adds a task and, with its clock far behind, writes its snapshot.
    const laptops = structuredClone(mine);
    laptops.device = "laptop";
    laptops.savedAt = 1_000;
    laptops.tasks.unshift({
      ...laptops.tasks[0],
      id: "task-1700000000000-laptop",
      title: "Written on the laptop",
      completed: false,
      completedAt: null,
    });
    const laptopText = JSON.stringify(laptops, null, 2);
    await writeFile(file, laptopText);

    await app.restart();
    await waitFor("the page to be drawn", () => js("return !!document.querySelector('.sidebar')"));
    // The page's first save has gone to the core by the time the state says so.
    await waitFor("the start-up save", async () => (await app.sql("SELECT 1 FROM tasks")).length > 0);
    const state = await app.call("get_sync_state");
    assert.equal(state.newToDevice, true);
    assert.equal(await readFile(file, "utf8"), laptopText);

    // A change here, then the folder chosen again.
    const here = await app.call("load_data", {});
    here.tasks.unshift({ ...here.tasks[0], id: "task-1700000000001-desk00", title: "Written here", completed: false, completedAt: null });
    await app.call("save_data", { data: here });
    await app.call("set_sync_folder", { folder });
    assert.equal(await readFile(file, "utf8"), laptopText);

    await app.restart();
    await openPanel();
    await waitFor("the waiting snapshot", async () => (await panelText()).includes("A newer snapshot is waiting from laptop"));
    await clickText(".settings-section button", "Load snapshot");
    await waitFor("what came in", async () => (await panelText()).includes("Merged from laptop: 1 task added."));

    const titles = (await app.call("load_data", {})).tasks.map((t) => t.title);
    assert.ok(titles.includes("Written on the laptop"), titles.join(", "));
    assert.ok(titles.includes("Written here"), titles.join(", "));
    const written = JSON.parse(await readFile(file, "utf8"));
    assert.deepEqual(written.tasks.map((t) => t.title), titles);
    assert.equal((await app.call("get_sync_state")).newToDevice, false);
    await waitFor("the page to show both", async () => {
      const text = await js("return document.querySelector('.app-shell').innerText");
      return text.includes("Written on the laptop") && text.includes("Written here");
    });
  });
});

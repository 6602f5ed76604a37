// The "Data & updates" panel in the real app: the theme choice; export,
// import and the sync folder through the real GTK dialogs, driven with the
// keyboard as a person would; the hotkey recorder against another program's grab.
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { mkdir, readdir, readFile, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { Key } from "selenium-webdriver";
import { holdGrab, mainWindowIds } from "./desktop.mjs";
import { screenshotWindow } from "./framebuffer.mjs";
import { clickText as clickInApp, launch } from "./harness.mjs";
import { waitFor } from "./processes.mjs";

describe("the Data & updates panel", () => {
  let app;
  const js = (script, ...args) => app.driver.executeScript(script, ...args);
  const clickText = (css, text) => clickInApp(app, css, text);
  const openPanel = async () => {
    await waitFor("the sidebar", () => js("return !!document.querySelector('.side-footer .dot-anchor')"));
    await clickText(".side-footer button", "Data");
    await waitFor("the panel to open", () => js("return !!document.querySelector('.settings-section')"));
  };
  const closePanel = async () => {
    await clickText(".settings .framed-foot button", "Done");
    await waitFor("the panel to close", async () => !(await js("return !!document.querySelector('.settings-section')")));
  };
  const panelText = () => js("return document.querySelector('.settings')?.innerText ?? ''");
  /** Waits for a GTK window with this title and gives it the keyboard. */
  const focusWindow = async (title) => {
    let id = "";
    await waitFor(`the "${title}" window`, async () => {
      const pattern = `^${title.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}$`;
      id = (await app.xdotool("search", "--onlyvisible", "--name", pattern).catch(() => "")).trim();
      return id !== "";
    });
    const first = id.split("\n")[0];
    // No window manager runs here: give the window the keyboard directly.
    await app.xdotool("windowfocus", first);
    return first;
  };

  before(async () => {
    app = await launch({ framebuffer: true });
  });
  after(async () => {
    await app?.close();
  });

  test("the theme buttons set data-theme and the choice outlives a restart", async () => {
    await openPanel();
    await clickText(".settings-section button", "Dark");
    assert.equal(await js("return document.documentElement.getAttribute('data-theme')"), "dark");
    await app.restart();
    await waitFor("the page to be drawn", () => js("return !!document.querySelector('.sidebar')"));
    assert.equal(await js("return document.documentElement.getAttribute('data-theme')"), "dark");
    await openPanel();
    await clickText(".settings-section button", "Light");
    assert.equal(await js("return document.documentElement.getAttribute('data-theme')"), "light");
  });

  test("export writes the file chosen in the real save dialog", async () => {
    const target = join(app.dirs.root, "exported.json");
    if (!(await js("return !!document.querySelector('.settings-section')"))) await openPanel();
    await clickText(".settings-section button", "Export data");
    await focusWindow("Export Tickwell data");
    // The name field has the keyboard; GTK takes a whole path typed there.
    await app.xdotool("key", "ctrl+a");
    await app.xdotool("type", "--delay", "20", target);
    await app.xdotool("key", "Return");
    await waitFor("the export file", async () => existsSync(target));
    const exported = JSON.parse(readFileSync(target, "utf8"));
    const stored = await app.call("load_data", {});
    assert.deepEqual(exported.projects.map((p) => p.id), stored.projects.map((p) => p.id));

  });

  /** Types a path into the file dialog's location field and accepts it. */
  const choosePath = async (title, path) => {
    const chooser = await focusWindow(title);
    await app.xdotool("key", "ctrl+l");
    await app.xdotool("type", "--delay", "20", path);
    await app.xdotool("key", "Return");
    // The location field's completion may take the first Return for itself;
    // a chooser still open a second later gets another.
    await new Promise((resolve) => setTimeout(resolve, 1000));
    const stillOpen = (await app.xdotool("search", "--onlyvisible", "--name", ".").catch(() => "")).split("\n").includes(chooser);
    if (stillOpen) {
      await app.xdotool("windowfocus", chooser);
      await app.xdotool("key", "Return");
    }
  };
  // The safety backups (taken before a replace), oldest first. The automatic
  // ones that the saves after a replace may write are left out.
  const backups = async () => {
    const folder = await app.call("backups_directory");
    const number = (n) => Number(n.match(/\d+/)[0]);
    const names = (await readdir(folder))
      .filter((n) => /^tickwell-safety-\d+\.json$/.test(n))
      .sort((a, b) => number(a) - number(b) || a.localeCompare(b));
    return Promise.all(names.map(async (n) => JSON.parse(await readFile(join(folder, n), "utf8"))));
  };
  const projectNames = (data) => data.projects.map((p) => p.name).sort();

  test("import asks in the real dialogs, replaces the stored workspace and backs up the one it replaced", async () => {
    const before = await app.call("load_data", {});
    const file = join(app.dirs.root, "from elsewhere.json");
    const incoming = structuredClone(before);
    incoming.projects[0].name = "Imported from the laptop";
    incoming.tasks = incoming.tasks.slice(0, 1);
    await writeFile(file, JSON.stringify(incoming, null, 2));

    if (!(await js("return !!document.querySelector('.settings-section')"))) await openPanel();
    await clickText(".settings-section button", "Import");
    await choosePath("Import or restore Tickwell data", file);
    // The confirmation's default button is "Replace & import".
    await focusWindow("Replace your workspace?");
    await app.xdotool("key", "Return");

    const stored = await waitFor("the imported workspace stored", async () => {
      const now = await app.call("load_data", {});
      return now.projects.some((p) => p.name === "Imported from the laptop") ? now : false;
    });
    assert.deepEqual(stored.tasks.map((t) => t.id), incoming.tasks.map((t) => t.id));
    const backedUp = (await backups()).at(-1);
    assert.deepEqual(projectNames(backedUp), projectNames(before));
    assert.equal(backedUp.tasks.length, before.tasks.length);
    // The panel closes and the page shows the imported workspace.
    await waitFor("the page to show the import", async () =>
      (await js("return document.querySelector('.sidebar').innerText")).includes("Imported from the laptop"),
    );
    assert.equal(await js("return !!document.querySelector('.settings-section')"), false);
  });

  test("a sync folder chosen in the dialog gets a snapshot; another device's newer one loads over the workspace", async () => {
    const folder = join(app.dirs.root, "Synced Folder");
    await mkdir(folder);
    await openPanel();
    await clickText(".settings-section button", "Choose folder");
    await choosePath("Choose a folder to keep the snapshot in", folder);
    await waitFor("the folder confirmed", async () => (await panelText()).includes("Snapshot folder set."));
    assert.equal((await app.call("get_sync_state")).folder, folder);
    const file = join(folder, "tickwell-workspace.json");
    const snapshot = JSON.parse(await readFile(file, "utf8"));
    assert.match(await panelText(), /Up to date — snapshot saved/);

    // Another device writes a later snapshot with its own workspace.
    const before = await app.call("load_data", {});
    snapshot.savedAt += 3600;
    snapshot.device = "the-laptop";
    snapshot.projects[0].name = "Renamed on the laptop";
    await writeFile(file, JSON.stringify(snapshot, null, 2));
    await closePanel();
    await openPanel();
    await waitFor("the newer snapshot box", async () => (await panelText()).includes("A newer snapshot is waiting from the-laptop"));
    await clickText(".settings-section button", "Load snapshot");

    const stored = await waitFor("the snapshot's workspace stored", async () => {
      const now = await app.call("load_data", {});
      return now.projects.some((p) => p.name === "Renamed on the laptop") ? now : false;
    });
    assert.equal(stored.tasks.length, snapshot.tasks.length);
    assert.deepEqual(projectNames((await backups()).at(-1)), projectNames(before));
    assert.equal((await app.call("get_sync_state")).lastSeen, snapshot.savedAt);
    await waitFor("the page to show the snapshot", async () =>
      (await js("return document.querySelector('.sidebar').innerText")).includes("Renamed on the laptop"),
    );
    // The panel stays open to say what the merge brought in.
    assert.match(await panelText(), /Merged from the-laptop: 1 project changed\./);
    await closePanel();
  });

  test("the hotkey recorder stores a free combination and says so when another program holds one", async () => {
    const storedShortcut = async () =>
      (await app.sql("SELECT value FROM metadata WHERE key = 'quick_capture_shortcut'"))[0]?.value ?? null;
    const before = await storedShortcut();
    const grab = await holdGrab(app, "j", "ctrl", "alt");
    try {
      assert.equal(grab.granted, true);
      await openPanel();
      const [windowId] = await mainWindowIds(app);
      const startRecording = async () => {
        const change = await js(
          "return [...document.querySelectorAll('.settings-section button')].find((b) => b.innerText.trim() === 'Change') ?? null",
        );
        await change.click();
        await waitFor("the recorder", () => js("return document.activeElement?.classList.contains('hotkey-recorder') === true"));
      };
      // While another program holds the combination the X server hands the
      // keys to that program, so they reach the recorder through WebKit itself.
      await startRecording();
      await app.driver.actions().keyDown(Key.CONTROL).keyDown(Key.ALT).sendKeys("j").keyUp(Key.ALT).keyUp(Key.CONTROL).perform();
      await waitFor("the in-use line", async () =>
        (await panelText()).includes("That combination is already used by another app. Try a different one."),
      );
      assert.equal(await storedShortcut(), before);

      // Escape leaves the recorder, and like every Escape it closes the panel too.
      await app.driver.actions().sendKeys(Key.ESCAPE).perform();
      await waitFor("the panel to close", async () => !(await js("return !!document.querySelector('.settings-section')")));
      await grab.release();
      await openPanel();
      // Once it is free the keys come from the X server, as a person's would.
      await startRecording();
      await app.xdotool("windowfocus", windowId);
      await app.xdotool("key", "ctrl+alt+j");
      await waitFor("the new combination shown", async () => (await js("return document.querySelector('.settings .keycap')?.innerText")) === "Ctrl+Alt+J");
      assert.equal(await storedShortcut(), "CommandOrControl+Alt+J");
      assert.deepEqual(await app.call("get_quick_capture_shortcut"), {
        accelerator: "CommandOrControl+Alt+J",
        active: true,
        reason: null,
        trigger: null,
        canConfigure: false,
      });
    } finally {
      await grab.release();
    }
  });

  test("screenshots of the panel, light and dark, wide and narrow", async () => {
    const scrollPanel = (to) => js("const m = document.querySelector('.settings-body'); m.scrollTop = arguments[0] === 'end' ? m.scrollHeight : 0;", to);
    for (const [width, prefix] of [[1200, "1200"], [720, "720"]]) {
      await app.setRect({ width, height: 780 });
      for (const theme of ["light", "dark"]) {
        if (await js("return !!document.querySelector('.settings-section')")) await closePanel();
        await openPanel();
        await clickText(".settings-section button", theme === "dark" ? "Dark" : "Light");
        await scrollPanel("start");
        await screenshotWindow(app, `${prefix}-settings-top-${theme}`);
        await scrollPanel("end");
        await screenshotWindow(app, `${prefix}-settings-end-${theme}`);
      }
    }
    assert.equal(await js("return document.documentElement.getAttribute('data-theme')"), "dark");
  });
});

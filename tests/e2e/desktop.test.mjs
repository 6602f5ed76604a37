// The program on the desktop, end to end: the tray item on the session bus, the
// window's close and return, the single-instance guard, the quick-capture
// shortcut against another X client's grab, and the window-state file.
import assert from "node:assert/strict";
import { readFile, mkdir, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { after, before, describe, test } from "node:test";
import { launch, REPO_ROOT } from "./harness.mjs";
import { waitFor } from "./processes.mjs";
import {
  closeMainWindow,
  connectBus,
  holdGrab,
  isViewable,
  mainWindowIds,
  nameHasOwner,
  INSTANCE_NAME,
  startTrayManager,
  startWatcher,
  trayItem,
  xprop,
} from "./desktop.mjs";

const run = promisify(execFile);

/** Starts one copy directly and waits until its window is shown. */
async function startCopy(app) {
  const copy = app.spawn();
  const [id] = await waitFor(
    "Tickwell's window to be shown",
    async () => {
      if (copy.child.exitCode !== null) throw new Error(`Tickwell exited early: ${copy.log.join(" | ")}`);
      const ids = await mainWindowIds(app);
      return ids.length > 0 && (await isViewable(app, ids[0])) && ids;
    },
    { timeoutMs: 120_000, intervalMs: 200 },
  );
  return { copy, windowId: id };
}

describe("the tray item on the session bus", () => {
  let app;
  let watcher;
  let bus;
  let copy;
  let windowId;

  before(async () => {
    app = await launch({
      driver: false,
      beforeApp: async (sandbox) => {
        watcher = await startWatcher(sandbox);
      },
    });
    bus = connectBus(app);
    ({ copy, windowId } = await startCopy(app));
  });

  after(async () => {
    bus?.disconnect();
    watcher?.stop();
    await copy?.stop();
    await app?.close();
  });

  test("registers with the watcher and shows the icon, tooltip and a menu that is not the item", async () => {
    const service = await watcher.nextItem();
    const item = await trayItem(bus, service);
    const p = item.properties;
    assert.equal(p.Id, "main-tray");
    assert.equal(p.ItemIsMenu, false);
    assert.equal(p.Menu, "/MenuBar");
    assert.equal(p.Status, "Active");
    assert.equal(p.IconPixmap.length, 1);
    const [width, height, pixels] = p.IconPixmap[0];
    assert.deepEqual([width, height, pixels.length], [32, 32, 32 * 32 * 4]);
    // ARGB in network order: the icon's corner is transparent, its middle opaque.
    const alphaAt = (x, y) => pixels[(y * 32 + x) * 4];
    assert.ok(pixels.some((_, i) => i % 4 === 0 && pixels[i] === 255), "some pixel is opaque");
    assert.equal(alphaAt(16, 16), 255);
    const [iconName, iconPixmaps, tooltip] = p.ToolTip;
    assert.deepEqual([iconName, iconPixmaps.length, tooltip], ["", 0, "Tickwell"]);

    const entries = await item.menuEntries();
    assert.deepEqual(
      entries.map(({ label, enabled }) => ({ label, enabled })),
      [
        { label: "Open", enabled: true },
        { label: "Quit", enabled: true },
      ],
    );
  });

  test("the window carries the class the desktop entry names", async () => {
    const entry = await readFile(join(REPO_ROOT, "config", "tickwell.desktop"), "utf8");
    const wmClass = /^StartupWMClass=(.*)$/m.exec(entry)?.[1];
    assert.equal(wmClass, "tickwell");
    assert.equal(await xprop(app, windowId, "WM_CLASS"), `WM_CLASS(STRING) = "${wmClass}", "${wmClass}"`);
  });

  test("closing hides the window; Activate from the host and a second launch bring it back", async () => {
    await closeMainWindow(app);
    assert.equal(copy.child.exitCode, null, "closing the window does not end the program");

    const item = await trayItem(bus, await watcher.nextItem());
    await item.activate();
    await waitFor("Activate to show the window", () => isViewable(app, windowId));

    // A second launch, bare or with what a launcher may pass (an unknown
    // option, a file path, an address), shows the first copy's window and ends with 0.
    for (const args of [[], ["--foo"], ["/some/file.txt"], ["file:///some/file.txt"]]) {
      await closeMainWindow(app);
      const second = app.spawn(args);
      const ended = await second.exited;
      assert.deepEqual(ended, { code: 0, signal: null }, `tickwell ${args.join(" ")}`);
      await waitFor(`tickwell ${args.join(" ")} to show the first copy's window`, () => isViewable(app, windowId));
      assert.deepEqual(await mainWindowIds(app), [windowId], "the second launch opened no window");
      assert.equal(copy.child.exitCode, null);
    }
    // An unknown bare word is a typing mistake: a usage error, and the window stays hidden.
    await closeMainWindow(app);
    const typo = app.spawn(["frobnicate"]);
    assert.deepEqual(await typo.exited, { code: 2, signal: null });
    assert.equal(await isViewable(app, windowId), false);
    const item2 = await trayItem(bus, await watcher.nextItem());
    await item2.activate();
    await waitFor("Activate to show the window again", () => isViewable(app, windowId));
  });

  test("the item registers again with a watcher that restarts", async () => {
    const before = watcher.registrations.length;
    watcher.stop();
    watcher = await startWatcher(app);
    const service = await watcher.nextItem(1);
    assert.ok(before >= 1);
    assert.match(service, /^org\.kde\.StatusNotifierItem-\d+-1$/);
    const item = await trayItem(bus, service);
    assert.equal(item.properties.Id, "main-tray");
  });

  test("Quit from the menu ends the program with status 0 while the window is hidden", async () => {
    await closeMainWindow(app);
    const item = await trayItem(bus, await watcher.nextItem());
    const quit = (await item.menuEntries()).find((entry) => entry.label === "Quit");
    await item.click(quit.id);
    assert.deepEqual(await copy.exited, { code: 0, signal: null });
    await waitFor("the single-instance name to be released", async () => !(await nameHasOwner(bus, INSTANCE_NAME)));
  });
});

describe("the tray without a StatusNotifierWatcher", () => {
  let app;
  let trayManager;
  let watcher;
  let copy;
  let windowId;

  before(async () => {
    app = await launch({
      driver: false,
      beforeApp: async (sandbox) => {
        trayManager = await startTrayManager(sandbox);
      },
    });
    ({ copy, windowId } = await startCopy(app));
  });

  after(async () => {
    watcher?.stop();
    trayManager?.stop();
    await copy?.stop();
    await app?.close();
  });

  test("falls back to an XEmbed icon whose left click shows the hidden window", async () => {
    // GTK may replace its icon window once while it settles in: take the one shown.
    const icon = await waitFor("the icon to dock in the XEmbed tray", async () => {
      const docked = trayManager.docked();
      const last = docked.at(-1);
      return last !== undefined && (await isViewable(app, last).catch(() => false)) && last;
    });
    await closeMainWindow(app);
    await run("xdotool", ["mousemove", "--window", icon, "8", "8", "click", "3"], { env: app.env });
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.equal(await isViewable(app, windowId), false, "a right click does not show the window");
    await run("xdotool", ["key", "Escape"], { env: app.env }); // closes the menu it opened
    await run("xdotool", ["mousemove", "--window", icon, "8", "8", "click", "1"], { env: app.env });
    await waitFor("the click to show the window", () => isViewable(app, windowId));
  });

  test("registers its item once a watcher appears, and the XEmbed icon goes", async () => {
    const icon = trayManager.docked().at(-1);
    watcher = await startWatcher(app);
    const service = await watcher.nextItem();
    assert.match(service, /^org\.kde\.StatusNotifierItem-\d+-1$/);
    await waitFor("the XEmbed icon to go", async () => {
      try {
        return !(await isViewable(app, icon));
      } catch {
        return true; // destroyed
      }
    });
  });
});

describe("the single-instance guard", () => {
  let app;

  before(async () => {
    app = await launch({ driver: false });
  });

  after(async () => {
    await app?.close();
  });

  test("two launches at the same moment leave exactly one running", async () => {
    const copies = [app.spawn(), app.spawn()];
    const firstEnded = await Promise.race(copies.map((c, index) => c.exited.then((status) => ({ index, status }))));
    assert.deepEqual(firstEnded.status, { code: 0, signal: null });
    const survivor = copies[1 - firstEnded.index];
    await waitFor(
      "the survivor's window",
      async () => {
        const ids = await mainWindowIds(app);
        return ids.length === 1 && (await isViewable(app, ids[0]));
      },
      { timeoutMs: 120_000, intervalMs: 200 },
    );
    assert.equal(survivor.child.exitCode, null);
    assert.equal((await mainWindowIds(app)).length, 1);
    await survivor.stop();
  });

  test("without a session bus the program starts normally", async () => {
    const copy = app.spawn([], { env: { DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(app.dirs.root, "no-bus")}` } });
    try {
      await waitFor(
        "the window of a copy without a bus",
        async () => {
          if (copy.child.exitCode !== null) throw new Error(`Tickwell exited: ${copy.log.join(" | ")}`);
          const ids = await mainWindowIds(app);
          return ids.length === 1 && (await isViewable(app, ids[0]));
        },
        { timeoutMs: 120_000, intervalMs: 200 },
      );
      assert.equal(copy.child.exitCode, null);
    } finally {
      await copy.stop();
    }
  });
});

describe("the quick-capture shortcut against another program's grab", () => {
  let app;
  let grab;

  before(async () => {
    app = await launch({
      beforeApp: async (sandbox) => {
        grab = await holdGrab(sandbox, "k", "ctrl", "shift");
      },
    });
  });

  after(async () => {
    await grab?.release();
    await app?.close();
  });

  test("start-up succeeds with the shortcut inactive, and setting that combination is refused", async () => {
    assert.equal(grab.granted, true);
    const state = await app.driver.executeAsyncScript(`
      const done = arguments[0];
      window.__TICKWELL__.invoke("get_quick_capture_shortcut", {}).then((s) => done(JSON.stringify(s)), (e) => done(String(e)));`);
    assert.equal(
      state,
      '{"accelerator":"CommandOrControl+Shift+K","active":false,"reason":"shortcut_in_use","trigger":null,"canConfigure":false}',
    );

    const refused = await app.invoke("set_quick_capture_shortcut", { accelerator: "CommandOrControl+Shift+K" });
    assert.deepEqual(refused, { ok: false, error: "shortcut_in_use" });
    const invalid = await app.invoke("set_quick_capture_shortcut", { accelerator: "CommandOrControl+Shift" });
    assert.deepEqual(invalid, { ok: false, error: "invalid_shortcut" });
    assert.deepEqual(await app.sql("SELECT * FROM metadata WHERE key = 'quick_capture_shortcut'"), []);
  });

  test("once the other program lets go, the shortcut brings the hidden window back with one event", async () => {
    await grab.release();
    grab = undefined;
    assert.equal(await app.call("set_quick_capture_shortcut", { accelerator: "commandorcontrol+shift+k" }), null);
    assert.deepEqual(await app.call("get_quick_capture_shortcut"), {
      accelerator: "commandorcontrol+shift+k",
      active: true,
      reason: null,
      trigger: null,
      canConfigure: false,
    });
    // Our grab is now the one another program is refused.
    const other = await holdGrab(app, "k", "ctrl", "shift");
    assert.equal(other.granted, false);
    await other.release();

    await app.driver.executeAsyncScript(`
      const done = arguments[0];
      window.__quickCaptures = 0;
      window.__TICKWELL__.listen("quick-capture", (payload) => {
        if (payload === null) window.__quickCaptures += 1;
      }).then(() => done(), (e) => done(String(e)));`);
    const windowId = await closeMainWindow(app);

    await run("xdotool", ["key", "ctrl+shift+k"], { env: app.env });
    await waitFor("the shortcut to show the window", () => isViewable(app, windowId));
    await waitFor("the quick-capture event", async () => (await app.driver.executeScript("return window.__quickCaptures")) >= 1);
    // Let any stray second event arrive before counting.
    await new Promise((resolve) => setTimeout(resolve, 1000));
    assert.equal(await app.driver.executeScript("return window.__quickCaptures"), 1);
  });
});

describe("the window-state file", () => {
  let app;

  before(async () => {
    app = await launch({
      beforeApp: async (sandbox) => {
        await mkdir(sandbox.configDir, { recursive: true });
        await writeFile(sandbox.windowStatePath, "{ this is not json \u0000");
      },
    });
  });

  after(async () => {
    await app?.close();
  });

  test("a garbage file gives a first start: the configured size, centred", async () => {
    assert.deepEqual(await app.getRect(), { x: 40, y: 10, width: 1200, height: 780 });
  });

  test("the window reopens at the size and position it was closed at", async () => {
    await app.setRect({ x: 70, y: 5, width: 1000, height: 700 });
    await waitFor("the new geometry", async () => {
      const rect = await app.getRect();
      return rect.width === 1000 && rect.x === 70 && rect;
    });
    await app.restart();
    assert.deepEqual(await app.getRect(), { x: 70, y: 5, width: 1000, height: 700 });
    const saved = JSON.parse(await readFile(app.windowStatePath, "utf8"));
    assert.deepEqual(
      { width: saved.main.width, height: saved.main.height, x: saved.main.x, y: saved.main.y },
      { width: 1000, height: 700, x: 70, y: 5 },
    );
  });
});

describe("the quick-capture shortcut in a Wayland session", () => {
  let app;

  before(async () => {
    app = await launch({
      beforeApp: async (sandbox) => {
        // X grabs made through XWayland never see other programs' keys.
        sandbox.env.XDG_SESSION_TYPE = "wayland";
      },
    });
  });

  after(async () => {
    await app?.close();
  });

  test("reports that the desktop offers no way, without blaming another app", async () => {
    // No GlobalShortcuts portal on this bus.
    assert.deepEqual(await app.call("get_quick_capture_shortcut"), {
      accelerator: "CommandOrControl+Shift+K",
      active: false,
      reason: "no_global_shortcuts",
      trigger: null,
      canConfigure: false,
    });
    assert.deepEqual(await app.invoke("set_quick_capture_shortcut", { accelerator: "Alt+F2" }), {
      ok: false,
      error: "no_global_shortcuts",
    });
    // Nothing of ours holds the keys: another client may grab them.
    const other = await holdGrab(app, "k", "ctrl", "shift");
    assert.equal(other.granted, true);
    await other.release();
  });
});

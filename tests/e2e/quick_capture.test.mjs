// Quick capture beyond X11 grabs: the desktop's global-shortcut portal (a
// stand-in on the private bus), `tickwell capture` with the app hidden,
// shown and not running, launcher arguments on a first start, F13 on X11,
// and the real app under a headless Wayland compositor.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { screenshotWindow } from "./framebuffer.mjs";
import { clickText, launch } from "./harness.mjs";
import { waitFor } from "./processes.mjs";
import { closeMainWindow, isViewable, mainWindowIds, x11 } from "./desktop.mjs";
import { startShortcutPortal } from "./portal.mjs";
import { startWeston } from "./wayland.mjs";

const COMPOSER_INPUT = ".composer input[placeholder='What needs to get done?']";

const composerFocused = (app) =>
  app.driver.executeScript(
    "const input = document.querySelector(arguments[0]); return input !== null && document.activeElement === input;",
    COMPOSER_INPUT,
  );

/** Closes the composer the way a user does, so the next capture has to open it. */
async function closeComposer(app) {
  await app.driver.executeScript("document.activeElement?.blur(); window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', code: 'Escape', bubbles: true }));");
  await waitFor("the composer to close", async () => !(await app.driver.executeScript("return !!document.querySelector('.composer')")));
}

async function captureLaunch(app) {
  const ended = await app.spawn(["capture"]).exited;
  assert.deepEqual(ended, { code: 0, signal: null });
}

describe("the desktop's global-shortcut portal", () => {
  let app;
  let portal;
  let session;
  const state = () => app.call("get_quick_capture_shortcut");

  before(async () => {
    app = await launch({
      beforeApp: async (sandbox) => {
        // X grabs through XWayland never see other programs' keys: the portal is the way.
        sandbox.env.XDG_SESSION_TYPE = "wayland";
        portal = await startShortcutPortal(sandbox, { describe: (preferred) => `desk:${preferred}` });
      },
    });
  });

  after(async () => {
    portal?.stop();
    await app?.close();
  });

  test("binds the stored accelerator in a session of its own and shows the trigger the desktop reports", async () => {
    const bind = await portal.nextCall("BindShortcuts", 1);
    assert.equal(portal.callsOf("CreateSession").length, 1);
    session = bind.session;
    assert.ok(portal.sessions.has(session));
    assert.deepEqual(bind.shortcuts, [
      ["quick-capture", { description: "Open Tickwell's task composer", preferred_trigger: "CTRL+SHIFT+k" }],
    ]);
    assert.deepEqual(
      await waitFor("the binding to be active", async () => {
        const answer = await state();
        return answer.active && answer;
      }),
      {
        accelerator: "CommandOrControl+Shift+K",
        active: true,
        reason: null,
        trigger: "desk:CTRL+SHIFT+k",
        canConfigure: true,
      },
    );
  });

  test("Activated brings the hidden window back with the composer focused", async () => {
    const windowId = await closeMainWindow(app);
    portal.press(session);
    await waitFor("the window to be shown", () => isViewable(app, windowId));
    await waitFor("the composer to have the focus", () => composerFocused(app));
    // Another session's shortcut, or another id, is not ours.
    await closeComposer(app);
    portal.press("/org/freedesktop/portal/desktop/session/other/1");
    portal.press(session, "something-else");
    await new Promise((resolve) => setTimeout(resolve, 1000));
    assert.equal(await app.driver.executeScript("return !!document.querySelector('.composer')"), false);
  });

  test("a new accelerator rebinds the same session; its settings open through the portal; off closes it", async () => {
    assert.equal(await app.call("set_quick_capture_shortcut", { accelerator: "Alt+F2" }), null);
    const rebind = await portal.nextCall("BindShortcuts", 2);
    assert.equal(rebind.session, session);
    assert.equal(rebind.shortcuts[0][1].preferred_trigger, "ALT+F2");
    await waitFor("the new binding", async () => (await state()).trigger === "desk:ALT+F2");
    assert.equal(portal.callsOf("CreateSession").length, 1);

    assert.equal(await app.call("open_shortcut_settings"), null);
    assert.equal((await portal.nextCall("ConfigureShortcuts", 1)).session, session);

    assert.equal(await app.call("set_quick_capture_shortcut", { accelerator: null }), null);
    assert.equal((await portal.nextCall("Close", 1)).session, session);
    assert.deepEqual(await state(), { accelerator: null, active: false, reason: null, trigger: null, canConfigure: false });

    // Turning it on again takes a new session.
    assert.equal(await app.call("set_quick_capture_shortcut", { accelerator: "CommandOrControl+Shift+K" }), null);
    const fresh = await portal.nextCall("BindShortcuts", 3);
    assert.notEqual(fresh.session, session);
    assert.equal(portal.callsOf("CreateSession").length, 2);
    assert.deepEqual(await app.sql("SELECT value FROM metadata WHERE key = 'quick_capture_shortcut'"), [
      { value: "CommandOrControl+Shift+K" },
    ]);
  });
});

describe("a portal that refuses the session", () => {
  let app;
  let portal;

  before(async () => {
    app = await launch({
      framebuffer: true,
      beforeApp: async (sandbox) => {
        sandbox.env.XDG_SESSION_TYPE = "wayland";
        portal = await startShortcutPortal(sandbox, { refuseSession: true });
      },
    });
  });

  after(async () => {
    portal?.stop();
    await app?.close();
  });

  test("answers that the desktop offers no way, and binds nothing", async () => {
    await portal.nextCall("CreateSession", 1);
    const answer = await waitFor("the refusal", async () => {
      const state = await app.call("get_quick_capture_shortcut");
      return state.reason === "no_global_shortcuts" && state;
    });
    assert.deepEqual(answer, {
      accelerator: "CommandOrControl+Shift+K",
      active: false,
      reason: "no_global_shortcuts",
      trigger: null,
      canConfigure: false,
    });
    assert.equal(portal.callsOf("BindShortcuts").length, 0);
  });

  test("screenshots of the panel's explanation, light and dark", async () => {
    const js = (script) => app.driver.executeScript(script);
    await waitFor("the sidebar", () => js("return !!document.querySelector('.side-footer .dot-anchor')"), { timeoutMs: 60_000 });
    for (const theme of ["Light", "Dark"]) {
      await clickText(app, ".side-footer button", "Data");
      await clickText(app, ".settings-section button", theme);
      await waitFor("the explanation", async () => (await js("return document.querySelector('.settings')?.innerText ?? ''")).includes("tickwell capture"));
      await js("const body = document.querySelector('.settings-body'); const help = [...body.querySelectorAll('code')].find((c) => c.textContent.includes('tickwell capture')); help?.scrollIntoView({ block: 'center' });");
      await screenshotWindow(app, `1280-settings-no-global-shortcut-${theme.toLowerCase()}`);
      await clickText(app, ".settings .framed-foot button", "Done");
      await waitFor("the panel to close", async () => !(await js("return !!document.querySelector('.settings-section')")));
    }
  });
});

describe("tickwell capture on X11", () => {
  let app;

  before(async () => {
    app = await launch();
  });

  after(async () => {
    await app?.close();
  });

  test("with the window hidden: shown, composer focused, status 0", async () => {
    const windowId = await closeMainWindow(app);
    await captureLaunch(app);
    await waitFor("the window to be shown", () => isViewable(app, windowId));
    await waitFor("the composer to have the focus", () => composerFocused(app));
  });

  test("with the window shown: the composer opens, and no second window", async () => {
    await closeComposer(app);
    const before = await mainWindowIds(app);
    await captureLaunch(app);
    await waitFor("the composer to have the focus", () => composerFocused(app));
    assert.deepEqual(await mainWindowIds(app), before);
  });
});

describe("tickwell capture with no copy running", () => {
  let app;

  before(async () => {
    // The driver starts the app as `tickwell capture --automation`.
    app = await launch({ args: ["capture"] });
  });

  after(async () => {
    await app?.close();
  });

  test("starts Tickwell with the composer open and focused", async () => {
    await waitFor("the composer to have the focus", () => composerFocused(app));
  });
});

describe("a first start with what a launcher passes", () => {
  let app;

  before(async () => {
    app = await launch({ driver: false });
  });

  after(async () => {
    await app?.close();
  });

  test("an unknown option and a path are ignored with one line, and the window comes up", async () => {
    const copy = app.spawn(["--foo", "/some/file.txt"]);
    try {
      await waitFor(
        "the window",
        async () => {
          if (copy.child.exitCode !== null) throw new Error(`Tickwell exited: ${copy.log.join(" | ")}`);
          const ids = await mainWindowIds(app);
          return ids.length === 1 && (await isViewable(app, ids[0]));
        },
        { timeoutMs: 120_000, intervalMs: 200 },
      );
      const lines = copy.log.filter((line) => line.startsWith("tickwell:"));
      assert.deepEqual(lines, ["tickwell: ignoring what it does not take: '--foo' '/some/file.txt'"]);
    } finally {
      await copy.stop();
    }
  });
});

describe("F13–F24 on X11", () => {
  let app;

  before(async () => {
    app = await launch();
  });

  after(async () => {
    await app?.close();
  });

  test("a function key the layout gives another symbol still works, by the key that carries it", async () => {
    // Xvfb's layout, like most, gives the key named FK14 the symbol XF86Launch5
    // (FK13's XF86Tools sits on a second key too, which xdotool would press instead).
    const symbol = await x11(app, "key-symbol", "FK14");
    assert.notEqual(symbol, "F14", "the layout maps F14 itself: this test would prove nothing");
    assert.notEqual(symbol, "", "the layout has no FK14 key");

    assert.equal(await app.call("set_quick_capture_shortcut", { accelerator: "CommandOrControl+Shift+F14" }), null);
    assert.deepEqual(await app.call("get_quick_capture_shortcut"), {
      accelerator: "CommandOrControl+Shift+F14",
      active: true,
      reason: null,
      trigger: null,
      canConfigure: false,
    });
    // F13 is taken the same way: never "in use" for want of a symbol.
    assert.equal(await app.call("set_quick_capture_shortcut", { accelerator: "Alt+F13" }), null);
    assert.equal((await app.call("get_quick_capture_shortcut")).active, true);
    assert.equal(await app.call("set_quick_capture_shortcut", { accelerator: "CommandOrControl+Shift+F14" }), null);

    const windowId = await closeMainWindow(app);
    await app.xdotool("key", `ctrl+shift+${symbol}`);
    await waitFor("the key to show the window", () => isViewable(app, windowId));
    await waitFor("the composer to have the focus", () => composerFocused(app));
  });
});

// Weston twice: nested in the X server, with a seat like every real session,
// and headless, with none.
for (const { backend, seat } of [
  { backend: "x11-backend.so", seat: true },
  { backend: "headless-backend.so", seat: false },
]) {
  describe(`under a real Wayland compositor (weston ${backend})`, () => {
    let app;
    let weston;

    before(async () => {
      app = await launch({
        beforeApp: async (sandbox) => {
          weston = await startWeston(sandbox, { backend });
        },
      });
    });

    after(async () => {
      await app?.close();
      await weston?.stop();
    });

    test("the page comes up and the shortcut reports that this desktop offers no way", async () => {
      assert.equal(app.env.GDK_BACKEND, "wayland");
      assert.equal(app.env.DISPLAY, undefined);
      await waitFor("the sidebar", () => app.driver.executeScript("return !!document.querySelector('.sidebar')"));
      const state = await app.call("get_quick_capture_shortcut");
      assert.equal(state.reason, "no_global_shortcuts");
      assert.equal(state.active, false);
    });

    test("the panel explains the desktop's own key binding with `tickwell capture`", async () => {
      await clickText(app, ".side-footer button", "Data");
      const text = await waitFor("the hotkey section", async () => {
        const shown = await app.driver.executeScript("return document.querySelector('.settings')?.innerText ?? ''");
        return shown.includes("tickwell capture") && shown;
      });
      assert.match(text, /This desktop doesn't let apps set a global shortcut\. To get one anyway, add a shortcut/);
      assert.doesNotMatch(text, /another app may be using|already used by another app/);
      await clickText(app, ".settings .framed-foot button", "Done");
    });

    test("`tickwell capture` opens the composer", async () => {
      await captureLaunch(app);
      await waitFor("the composer to have the focus", () => composerFocused(app));
    });

    test("nothing X11-only ran: no GDK or GTK warnings or criticals", () => {
      const noise = app.log().filter((line) => /(Gdk|Gtk|GLib-GObject)-(CRITICAL|WARNING)/.test(line));
      if (seat) {
        assert.deepEqual(noise, []);
      } else {
        // Without a seat only the toolkit's own questions for it remain.
        assert.deepEqual(
          noise.filter((line) => !/gdk_seat_get_(keyboard|pointer)|gdk_device_get_position_double/.test(line)),
          [],
        );
      }
    });
  });
}

// On a screen smaller than the window's configured size, with no window
// manager to step in, the window opens inside the screen, on a first start
// and when a larger size was saved by an earlier run on a larger screen.
import assert from "node:assert/strict";
import { mkdir, writeFile } from "node:fs/promises";
import { dirname } from "node:path";
import { after, before, describe, test } from "node:test";
import { launch } from "./harness.mjs";
import { screenshotWindow } from "./framebuffer.mjs";
import { waitFor } from "./processes.mjs";

const SCREEN = { width: 900, height: 700 };

function assertInside(rect, what) {
  assert.ok(rect.width <= SCREEN.width && rect.height <= SCREEN.height, `${what}: ${JSON.stringify(rect)} is larger than the screen`);
  assert.ok(rect.x >= 0 && rect.y >= 0, `${what}: ${JSON.stringify(rect)} starts off the screen`);
  assert.ok(rect.x + rect.width <= SCREEN.width && rect.y + rect.height <= SCREEN.height, `${what}: ${JSON.stringify(rect)} runs off the screen`);
}

async function waitForShell(app) {
  await waitFor("the workspace shell", () => app.driver.executeScript("return !!document.querySelector('.app-shell')"), {
    timeoutMs: 60_000,
  });
}

describe("a 900×700 screen without a window manager", () => {
  /** @type {Awaited<ReturnType<typeof launch>>} */
  let app;

  before(async () => {
    app = await launch({ screen: `${SCREEN.width}x${SCREEN.height}x24`, framebuffer: true });
    await waitForShell(app);
  });

  after(async () => {
    await app?.close();
  });

  test("the first start fits the window into the screen", async () => {
    assertInside(await app.getRect(), "first start");
    await screenshotWindow(app, "900x700-first-start");
  });

  test("a larger size saved on a larger screen is fitted on restore", async () => {
    await app.restart({
      whileStopped: async () => {
        const state = {
          main: {
            width: 1600, height: 1000, x: 300, y: 200, prev_x: 300, prev_y: 200,
            maximized: false, visible: true, decorated: true, fullscreen: false,
          },
        };
        await mkdir(dirname(app.windowStatePath), { recursive: true });
        await writeFile(app.windowStatePath, JSON.stringify(state, null, 2));
      },
    });
    await waitForShell(app);
    assertInside(await app.getRect(), "restored");
    // The page's own controls stay on screen: the top bar's button is reachable.
    const right = await app.driver.executeScript(
      "return [...document.querySelectorAll('.topbar button')].pop().getBoundingClientRect().right",
    );
    assert.ok(right <= SCREEN.width, `the top bar runs off the screen (right edge at ${right})`);
  });
});

// The "Data & updates" panel in the real app: the theme choice, and export
// through the real GTK file dialog, driven with the keyboard as a person would.
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { launch } from "./harness.mjs";
import { waitFor } from "./processes.mjs";

describe("the Data & updates panel", () => {
  let app;
  const js = (script, ...args) => app.driver.executeScript(script, ...args);
  const clickText = async (css, text) => {
    const element = await js(
      "const [css, text] = arguments; return [...document.querySelectorAll(css)].find((e) => e.innerText.trim().startsWith(text)) ?? null;",
      css,
      text,
    );
    if (!element) throw new Error(`no ${css} reading "${text}"`);
    await element.click();
  };
  const openPanel = async () => {
    await waitFor("the sidebar", () => js("return !!document.querySelector('.side-footer .dot-anchor')"));
    await clickText(".side-footer button", "Data");
    await waitFor("the panel to open", () => js("return !!document.querySelector('.settings-section')"));
  };
  /** Waits for a GTK window with this title and gives it the keyboard. */
  const focusWindow = async (title) => {
    let id = "";
    await waitFor(`the "${title}" window`, async () => {
      id = (await app.xdotool("search", "--onlyvisible", "--name", `^${title}$`).catch(() => "")).trim();
      return id !== "";
    });
    const first = id.split("\n")[0];
    // No window manager runs here: give the window the keyboard directly.
    await app.xdotool("windowfocus", first);
    return first;
  };

  before(async () => {
    app = await launch();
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
});

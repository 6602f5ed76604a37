// The information pages in the real app: the footer's three buttons open
// them under their own heads, Escape, "Done", the x and the backdrop close
// them, and the support page behaves as the build was made: the product's
// default build (no support address, no update site) explains how to report
// a problem and shows the data folder; a test build with both offers the
// e-mail with its prepared report. Screenshots land in build/screenshots/.
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { mkdir } from "node:fs/promises";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { after, before, describe, test } from "node:test";
import { By, Key } from "selenium-webdriver";
import { launch, REPO_ROOT } from "./harness.mjs";
import { saveScreenRegion } from "./framebuffer.mjs";
import { waitFor } from "./processes.mjs";
import { project, task } from "./workspaces.mjs";

const SCREENSHOTS = join(REPO_ROOT, "build", "screenshots");
// The update suite's executable carries a site and the support address "help@tickwell.invalid".
const ADDRESS_BUILD = process.env.TICKWELL_SUPPORT_TEST_BIN ?? join(REPO_ROOT, "build", "update-test", "tickwell-update-test");

const PAGES = [
  { button: "Privacy", eyebrow: "Your data", title: "Privacy policy" },
  { button: "Terms", eyebrow: "Using Tickwell", title: "License terms" },
  { button: "Support", eyebrow: "We can help", title: "Support" },
];

/** The page-side helpers every suite below uses on its own app. */
function pageHelpers(getApp) {
  const js = (script, ...args) => getApp().driver.executeScript(script, ...args);
  const dialogOpen = () => js("return !!document.querySelector('[role=dialog][aria-labelledby=info-title]')");
  const helpers = {
    js,
    dialogOpen,
    bodyText: () => js("const b = document.querySelector('.info-body'); return b ? b.innerText : ''"),
    async openFromFooter(label) {
      const button = await js(
        "return [...document.querySelectorAll('.side-footer button')].find((b) => b.innerText.trim() === arguments[0]) ?? null",
        label,
      );
      if (!button) throw new Error(`no footer button "${label}"`);
      await button.click();
      await waitFor(`the ${label} page`, dialogOpen, { timeoutMs: 10_000 });
      // The page's text waits for the shell's answers about the build.
      await waitFor(`the ${label} page's text`, async () => (await helpers.bodyText()).length > 0, { timeoutMs: 10_000 });
    },
    async closedByEscape() {
      await getApp().driver.actions().sendKeys(Key.ESCAPE).perform();
      await waitFor("the dialog to close", async () => !(await dialogOpen()), { timeoutMs: 10_000 });
    },
    async screenshot(name) {
      await getApp().xdotool("mousemove", 1279, 799);
      await sleep(400);
      await saveScreenRegion(getApp().framebufferPath, await getApp().getRect(), join(SCREENSHOTS, `${name}.png`));
    },
    setTheme: (theme) => js("document.documentElement.setAttribute('data-theme', arguments[0])", theme),
    async showWorkspace() {
      const data = {
        projects: [project("project-home", "Home", { color: "#32a981" }), project("project-work", "Work", { color: "#7c6df2" })],
        tasks: [task("task-report", "project-work", "Write the report"), task("task-shelf", "project-home", "Fix the shelf")],
        notes: [],
      };
      await getApp().call("save_data", { data });
      await getApp().driver.navigate().refresh();
      await getApp().waitForBridge();
      await waitFor("the workspace shell", () => js("return !!document.querySelector('.side-footer')"), { timeoutMs: 60_000 });
    },
  };
  return helpers;
}

/** Lines the app wrote for the opener under automation ("Tickwell automation: open …" / "reveal …"). */
function automationLines(app, verb) {
  const lead = `Tickwell automation: ${verb} `;
  return app
    .log()
    .filter((line) => line.includes(lead))
    .map((line) => line.slice(line.indexOf(lead) + lead.length).trim());
}

describe("the information pages of the default build", () => {
  let app;
  const page = pageHelpers(() => app);

  before(async () => {
    app = await launch({ framebuffer: true });
    await mkdir(SCREENSHOTS, { recursive: true });
    await waitFor("the workspace shell", () => page.js("return !!document.querySelector('.side-footer')"), { timeoutMs: 60_000 });
    await page.showWorkspace();
  });
  after(async () => {
    await app?.close();
  });

  test("each footer button opens its page under its own head, and Escape closes it", async () => {
    for (const { button, eyebrow, title } of PAGES) {
      await page.openFromFooter(button);
      const head = await page.js(`
        const dialog = document.querySelector("[role=dialog]");
        return {
          modal: dialog.getAttribute("aria-modal"),
          title: document.getElementById(dialog.getAttribute("aria-labelledby")).textContent,
          eyebrow: dialog.querySelector(".modal-eyebrow").textContent,
          icon: !!dialog.querySelector(".framed-tile svg"),
          focusInside: dialog.contains(document.activeElement),
          dialogs: document.querySelectorAll("[role=dialog]").length,
        };`);
      assert.deepEqual(head, { modal: "true", title, eyebrow, icon: true, focusInside: true, dialogs: 1 });
      await page.closedByEscape();
    }
  });

  test("Done, the x and a press on the backdrop close it; a press inside doesn't", async () => {
    await page.openFromFooter("Terms");
    await app.driver.findElement(By.css(".framed-foot .primary")).click();
    await waitFor("Done to close the dialog", async () => !(await page.dialogOpen()), { timeoutMs: 10_000 });

    await page.openFromFooter("Privacy");
    await app.driver.findElement(By.css(".modal.info .modal-head button[aria-label='Close']")).click();
    await waitFor("the x to close the dialog", async () => !(await page.dialogOpen()), { timeoutMs: 10_000 });

    await page.openFromFooter("Support");
    await app.driver.findElement(By.css(".info-body h3")).click();
    assert.equal(await page.dialogOpen(), true, "a press on the text keeps the dialog open");
    // The backdrop's top left corner lies outside the centred dialog.
    const backdrop = await app.driver.findElement(By.css(".backdrop"));
    const rect = await backdrop.getRect();
    await app.driver.actions().move({ x: Math.round(rect.x + 5), y: Math.round(rect.y + 5) }).press().release().perform();
    await waitFor("the backdrop to close the dialog", async () => !(await page.dialogOpen()), { timeoutMs: 10_000 });
  });

  test("without a support address the support page says how to report a problem and shows the data folder", async () => {
    await page.openFromFooter("Support");
    await waitFor("the version note", async () => (await page.bodyText()).includes("You're running Tickwell 0.9.0."));
    const text = await page.bodyText();
    assert.match(text, /Report a problem/);
    assert.match(text, /built without a support e-mail address/);
    assert.equal(await page.js("return [...document.querySelectorAll('.info-body button')].some((b) => b.innerText.startsWith('Email'))"), false);

    const folder = await waitFor("the data folder", () => page.js("const f = document.querySelector('.info-folder'); return f ? f.title : false"));
    assert.equal(folder, app.dataDir);
    await app.driver.findElement(By.css(".info-folder")).click();
    await waitFor("the reveal request", async () => automationLines(app, "reveal").includes(app.dataDir), { timeoutMs: 10_000 });
    assert.deepEqual(automationLines(app, "open"), [], "nothing was opened");
    await page.closedByEscape();
  });

  test("without an update site the privacy policy promises no network use, and names no address", async () => {
    await page.openFromFooter("Privacy");
    const text = await page.bodyText();
    assert.match(text, /makes no network requests at all/);
    assert.doesNotMatch(text, /@/);
    await page.closedByEscape();
  });

  test("screenshots of the support and privacy pages, light and dark, wide and narrow", async () => {
    for (const theme of ["light", "dark"]) {
      await page.setTheme(theme);
      await page.openFromFooter("Support");
      await page.screenshot(`info-support-default-${theme}`);
      await page.closedByEscape();
      await page.openFromFooter("Privacy");
      await page.screenshot(`info-privacy-default-${theme}`);
      await page.closedByEscape();
    }
    // After a resize only the X screen file can be read (no window manager).
    await app.setRect({ width: 880, height: 620 });
    await waitFor("the narrow window", async () => (await app.getRect()).width === 880, { timeoutMs: 15_000 });
    await page.openFromFooter("Privacy");
    const fits = await page.js(`
      const dialog = document.querySelector(".modal.info").getBoundingClientRect();
      const body = document.querySelector(".info-body");
      const done = document.querySelector(".framed-foot .primary").getBoundingClientRect();
      return { inside: dialog.top >= 0 && dialog.bottom <= innerHeight, scrolls: body.scrollHeight > body.clientHeight,
               doneShown: done.bottom <= innerHeight };`);
    assert.deepEqual(fits, { inside: true, scrolls: true, doneShown: true }, "the text scrolls between a fixed head and foot");
    await page.screenshot("info-privacy-default-narrow-dark");
    await page.closedByEscape();
    await page.setTheme("light");
    await page.openFromFooter("Support");
    await page.screenshot("info-support-default-narrow-light");
    await page.closedByEscape();
  });
});

describe("the information pages of a build with a support address and a site", { skip: !existsSync(ADDRESS_BUILD) && `no ${ADDRESS_BUILD}` }, () => {
  let app;
  const page = pageHelpers(() => app);

  before(async () => {
    app = await launch({ binary: ADDRESS_BUILD, framebuffer: true });
    await mkdir(SCREENSHOTS, { recursive: true });
    await waitFor("the workspace shell", () => page.js("return !!document.querySelector('.side-footer')"), { timeoutMs: 60_000 });
    await page.showWorkspace();
  });
  after(async () => {
    await app?.close();
  });

  test("the e-mail button opens the prepared support mail", async () => {
    await page.openFromFooter("Support");
    await waitFor("the version note", async () => (await page.bodyText()).includes("You're running Tickwell 0.9.0."));
    assert.match(await page.bodyText(), /Contact Tickwell support/);
    const button = await waitFor("the e-mail button", () =>
      page.js("return [...document.querySelectorAll('.info-body button')].find((b) => b.innerText.trim() === 'Email help@tickwell.invalid') ?? false"),
    );
    await button.click();
    const expected =
      "mailto:help@tickwell.invalid?subject=Tickwell%20support%20request" +
      "&body=Tickwell%20version%3A%200.9.0%0AOperating%20system%3A%0A%0AWhat%20happened%3A%0A%0ASteps%20to%20reproduce%3A%0A";
    await waitFor("the mail address handed to the desktop", async () => automationLines(app, "open").includes(expected), {
      timeoutMs: 10_000,
    });
    assert.equal(await page.js("return !!document.querySelector('.info-error')"), false, "no failure shown");
    await page.closedByEscape();
  });

  test("the privacy policy and the terms name the site and the support address", async () => {
    await page.openFromFooter("Privacy");
    const privacy = await page.bodyText();
    assert.match(privacy, /downloads a small public file from http:\/\/127\.0\.0\.1:\d+/);
    assert.doesNotMatch(privacy, /no network requests at all/);
    assert.match(privacy, /Questions about this policy: help@tickwell\.invalid\./);
    await page.closedByEscape();
    await page.openFromFooter("Terms");
    assert.equal(
      await page.js("return document.querySelector('.info-closing').innerText"),
      "Questions: help@tickwell.invalid.",
    );
    await page.closedByEscape();
  });

  test("screenshots of the support page with its e-mail button and of the legal pages, light and dark", async () => {
    for (const theme of ["light", "dark"]) {
      await page.setTheme(theme);
      await page.openFromFooter("Support");
      await waitFor("the version note", async () => (await page.bodyText()).includes("You're running"));
      await page.screenshot(`info-support-${theme}`);
      await page.closedByEscape();
      await page.openFromFooter("Privacy");
      // The network section, with the site named.
      await page.js("document.querySelectorAll('.info-section')[2].scrollIntoView()");
      await page.screenshot(`info-privacy-network-${theme}`);
      await page.closedByEscape();
    }
    await page.setTheme("light");
    await page.openFromFooter("Terms");
    await page.js("const b = document.querySelector('.info-body'); b.scrollTop = b.scrollHeight");
    await page.screenshot("info-terms-end-light");
    await page.closedByEscape();
  });
});

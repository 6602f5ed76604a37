// Project notes in the real app: adding and typing a note (toolbar and
// Markdown shortcuts) until its Markdown is stored, a stored note in another
// style left untouched by opening and closing it, links (a script link never
// runs, a web link goes to the shell's opener), the full-screen view with its
// search, screenshots of the block, the panel, full screen and the editor, and
// a long checklist drawn a page at a time.
import assert from "node:assert/strict";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { after, before, describe, test } from "node:test";
import { By, Key } from "selenium-webdriver";
import { launch } from "./harness.mjs";
import { screenshotWindow } from "./framebuffer.mjs";
import { waitFor } from "./processes.mjs";
import { note, project } from "./workspaces.mjs";

// Longer than the block's 800 ms automatic commit plus a save.
const SETTLE_MS = 2_500;

const OPENED_LINE = "Tickwell automation: open ";

const STYLED_BODY = "+ seeds\n+ soil\nfirst line\nsecond line";
const LINKS_BODY = [
  "Read [the docs](https://example.com/docs?a=1) first.",
  "Never [this](javascript:window.__tickwellPwned=1) one.",
  '<img src=x onerror="window.__tickwellPwned=2"><script>window.__tickwellPwned=3</script>',
].join("\n");

function notesWorkspace() {
  return {
    projects: [
      project("project-garden", "Garden plans", { color: "#45a879", description: "Beds, seeds and the shed." }),
      project("project-empty", "Empty corner"),
    ],
    tasks: [],
    notes: [
      note("note-styled", "project-garden", "", {
        body: STYLED_BODY,
        createdAt: "2026-03-01T22:30:00.000Z",
        updatedAt: "2026-03-02T07:15:00.000Z",
      }),
      note("note-links", "project-garden", "", {
        body: LINKS_BODY,
        createdAt: "2026-02-11T09:00:00.000Z",
        updatedAt: "2026-02-11T09:00:00.000Z",
      }),
      note("note-plan", "project-garden", "", {
        body: "## Spring\n\nThe **north bed** gets *beans*.\n\n- [x] order compost\n- [ ] fix the gate\n\n> Water in the evening.",
        createdAt: "2026-01-20T10:00:00.000Z",
        updatedAt: "2026-01-20T10:00:00.000Z",
      }),
    ],
  };
}

async function waitForShell(app) {
  await waitFor("the workspace shell", () => app.driver.executeScript("return !!document.querySelector('.app-shell')"), {
    timeoutMs: 60_000,
  });
}

/** The element matching `css` whose text holds `text`. */
async function byText(app, css, text) {
  const element = await app.driver.executeScript(
    "const [css, text] = arguments; return [...document.querySelectorAll(css)].find((e) => e.textContent.includes(text)) ?? null;",
    css,
    text,
  );
  if (!element) throw new Error(`no ${css} holding "${text}"`);
  return element;
}

async function clickText(app, css, text) {
  await (await byText(app, css, text)).click();
}

function storedNote(app, id) {
  return app.sql(`SELECT id, project_id, title, body, created_at, updated_at, position FROM notes WHERE id = '${id}'`);
}

/** Waits for an editor whose content area can take input. */
async function waitForEditor(app) {
  await waitFor(
    "the note editor",
    () => app.driver.executeScript("return !!document.querySelector('.note-input[contenteditable=\"true\"]')"),
    { timeoutMs: 30_000 },
  );
  return app.driver.findElement(By.css(".note-input"));
}

async function noEditor(app) {
  await waitFor("the editor to close", async () => (await app.driver.findElements(By.css(".note-input"))).length === 0, {
    timeoutMs: 10_000,
  });
}

/** The text an element holds, shown or not (a fading overlay reads as empty to getText). */
function textOf(app, element) {
  return app.driver.executeScript("return arguments[0].textContent", element);
}

function toolbarButton(app, label) {
  return app.driver.findElement(By.css(`.notes-toolbar button[aria-label="${label}"]`));
}

function openedAddresses(app) {
  return app
    .log()
    .filter((line) => line.includes(OPENED_LINE))
    .map((line) => line.slice(line.indexOf(OPENED_LINE) + OPENED_LINE.length).trim());
}

/**
 * Types pieces one at a time with a pause between them, so each Markdown
 * shortcut sees its closing character arrive in an update of its own.
 */
async function typePieces(app, ...pieces) {
  for (const piece of pieces) {
    await app.driver.actions().sendKeys(...[piece].flat()).perform();
    await sleep(120);
  }
}

/** Leaves full screen and closes any open editor, whatever an earlier test left behind. */
async function backToPanel(app) {
  if ((await app.driver.findElements(By.css(".notes-fullscreen"))).length > 0) {
    await app.driver.actions().sendKeys(Key.ESCAPE).perform();
  }
  for (const done of await app.driver.findElements(By.css(".note-done"))) await done.click();
  await noEditor(app);
  if ((await app.driver.findElements(By.css(".notes-panel"))).length === 0) {
    await app.driver.findElement(By.css(".notes-summary")).click();
  }
}

/** Where the page's top left corner lies on the X screen, seen through real pointer moves. */
async function screenOffset(app) {
  await app.driver.executeScript(
    "window.__e2eOffset = null; addEventListener('mousemove', (e) => { window.__e2eOffset = { x: e.screenX - e.clientX, y: e.screenY - e.clientY }; });",
  );
  await app.xdotool("mousemove", 600, 400);
  await sleep(100);
  await app.xdotool("mousemove", 610, 410);
  return waitFor("the page to see the pointer", () => app.driver.executeScript("return window.__e2eOffset"), {
    timeoutMs: 10_000,
  });
}


describe("project notes", () => {
  /** @type {Awaited<ReturnType<typeof launch>>} */
  let app;

  before(async () => {
    app = await launch({ framebuffer: true });
    await waitForShell(app);
    await app.call("save_data", { data: notesWorkspace() });
    await app.driver.navigate().refresh();
    await waitForShell(app);
  });

  after(async () => {
    await app?.close();
  });

  test("the block shows only in a project's view, between the heading and the summary", async () => {
    assert.equal((await app.driver.findElements(By.css(".project-notes"))).length, 0, "no notes in All tasks");
    await clickText(app, ".sidebar .project", "Empty corner");
    const empty = await app.driver.findElement(By.css(".project-notes .notes-add"));
    assert.equal(await empty.getText(), "Add project notes");
    await clickText(app, ".sidebar .project", "Garden plans");
    const order = await app.driver.executeScript(`
      const content = document.querySelector(".content");
      return [...content.children].map((e) => e.className.split(" ")[0]);`);
    const at = (name) => order.findIndex((c) => c === name);
    assert.ok(at("project-notes") > -1 && at("project-notes") < at("summary"), order.join(","));
    const summary = await textOf(app, await app.driver.findElement(By.css(".notes-summary")));
    assert.equal(summary, "Notes3 entries · last updated Mar 2, 2026");
  });

  test("a new note typed through the toolbar and Markdown shortcuts is stored as Markdown", async () => {
    await app.driver.findElement(By.css(".notes-summary")).click();
    await clickText(app, ".notes-panel button", "Add note");
    const input = await waitForEditor(app);
    await input.click();
    await toolbarButton(app, "Bold (Ctrl+B)").click();
    await typePieces(app, "Strong");
    await toolbarButton(app, "Bold (Ctrl+B)").click();
    await typePieces(app, [" start", Key.ENTER], "## ", ["Plan", Key.ENTER], "- ", ["buy soil", Key.ENTER]);
    await typePieces(app, ["rake", Key.ENTER, Key.ENTER], "Some *slanted", "*", " words and `code", "`", Key.ENTER);
    await toolbarButton(app, "Quote").click();
    await typePieces(app, "calm");

    const expected = "**Strong** start\n\n## Plan\n\n- buy soil\n- rake\n\nSome *slanted* words and `code`\n\n> calm";
    const [row] = await waitFor(
      "the typed note in the database",
      async () => {
        const rows = await app.sql("SELECT id, project_id, title, body, created_at, updated_at FROM notes ORDER BY position LIMIT 1");
        return rows[0]?.body === expected && rows;
      },
      { timeoutMs: 20_000 },
    ).catch(async (error) => {
      const rows = await app.sql("SELECT body FROM notes ORDER BY position LIMIT 1");
      error.message += `\nstored: ${JSON.stringify(rows[0]?.body)}`;
      throw error;
    });
    assert.match(row.id, /^note-\d+-[0-9a-z]{6}$/);
    assert.equal(row.project_id, "project-garden");
    assert.equal(row.title, "");
    assert.ok(row.updated_at >= row.created_at);
    // The toolbar shows what the caret sits in.
    assert.equal(await toolbarButton(app, "Quote").getAttribute("aria-pressed"), "true");

    await clickText(app, ".note-done", "Done");
    await noEditor(app);
    const preview = await byText(app, ".note-preview", "Strong");
    assert.equal(await textOf(app, await preview.findElement(By.css("strong"))), "Strong");
    assert.equal(await textOf(app, await preview.findElement(By.css("blockquote"))), "calm");
  });

  test("opening and closing a stored note in another style leaves its body and updatedAt untouched", async () => {
    await backToPanel(app);
    const [before] = await storedNote(app, "note-styled");
    assert.equal(before.body, STYLED_BODY);

    await clickText(app, ".note-preview", "seeds");
    const input = await waitForEditor(app);
    assert.equal((await input.findElements(By.css("li.ne-li"))).length, 2);
    await clickText(app, ".note-done", "Done");
    await noEditor(app);

    // Again, leaving by a click outside the editor (its blur commits).
    await clickText(app, ".note-preview", "seeds");
    await (await waitForEditor(app)).click();
    await app.driver.findElement(By.css(".heading, .title-row")).click();
    await sleep(SETTLE_MS);
    await clickText(app, ".note-done", "Done");
    await noEditor(app);
    await sleep(SETTLE_MS);
    assert.deepEqual(await storedNote(app, "note-styled"), [before]);

    // A real change is stored, and then written by the editor's own rules.
    await clickText(app, ".note-preview", "seeds");
    const again = await waitForEditor(app);
    const lastLine = await again.findElement(By.xpath(".//*[contains(text(), 'second line')]"));
    await lastLine.click();
    await app.driver.actions().sendKeys(Key.END, " and more").perform();
    const [changed] = await waitFor("the edit in the database", async () => {
      const rows = await storedNote(app, "note-styled");
      return rows[0].body !== STYLED_BODY && rows;
    }, { timeoutMs: 20_000 }).catch(async (error) => {
      error.message += `\neditor: ${JSON.stringify(await textOf(app, again))}`;
      throw error;
    });
    assert.equal(changed.body, "+ seeds\n+ soil\n\nfirst line\n\nsecond line and more");
    assert.notEqual(changed.updated_at, before.updated_at);
    await clickText(app, ".note-done", "Done");
    await noEditor(app);
  });

  test("leaving the project right after typing commits the pending edit to the note left", async () => {
    await backToPanel(app);
    await clickText(app, ".note-preview", "seeds");
    const input = await waitForEditor(app);
    const lastLine = await input.findElement(By.xpath(".//*[contains(text(), 'second line')]"));
    await lastLine.click();
    await app.driver.actions().sendKeys(Key.END, " again").perform();
    // Well within the 800 ms: the block's timer dies with it, so only the last commit can store this.
    await clickText(app, ".sidebar .project", "Empty corner");
    assert.equal((await app.driver.findElements(By.css(".note-input"))).length, 0);
    await waitFor("the pending edit in the database", async () => {
      const [row] = await storedNote(app, "note-styled");
      return row.body.endsWith("second line and more again");
    }, { timeoutMs: 10_000 });
    await clickText(app, ".sidebar .project", "Garden plans");
  });

  test("a script link never runs; a web link goes to the shell's opener, from the preview and the editor", async () => {
    await backToPanel(app);
    const start = await app.driver.getCurrentUrl();
    const [before] = await storedNote(app, "note-links");
    const preview = await byText(app, ".note-preview", "Read the docs");
    const links = await preview.findElements(By.css("a"));
    assert.equal(links.length, 1, "only the web address becomes a link");
    assert.equal(await links[0].getAttribute("href"), "https://example.com/docs?a=1");
    // The markup and the script link show as typed.
    const text = await textOf(app, preview);
    assert.ok(text.includes("[this](javascript:window.__tickwellPwned=1)"), text);
    assert.ok(text.includes("<script>window.__tickwellPwned=3</script>"), text);
    assert.equal((await preview.findElements(By.css("img, script"))).length, 0);

    await links[0].click();
    await waitFor("the opener to be asked", () => openedAddresses(app).includes("https://example.com/docs?a=1"), {
      timeoutMs: 10_000,
    });
    // Clicking a link opens no editor.
    assert.equal((await app.driver.findElements(By.css(".note-input"))).length, 0);

    // A middle click asks the web view for a new window: the shell hands that to the opener too.
    const offset = await screenOffset(app);
    const linkRect = await app.driver.executeScript(
      "arguments[0].scrollIntoView({ block: 'center' }); const r = arguments[0].getClientRects()[0]; return { x: r.x, y: r.y, height: r.height };",
      links[0],
    );
    const openedBefore = openedAddresses(app).length;
    await app.xdotool("mousemove", Math.round(offset.x + linkRect.x + 3), Math.round(offset.y + linkRect.y + linkRect.height / 2));
    await sleep(100);
    await app.xdotool("click", "2");
    await waitFor("the middle click to reach the opener", () => openedAddresses(app).length === openedBefore + 1, {
      timeoutMs: 10_000,
    });
    assert.equal(openedAddresses(app).at(-1), "https://example.com/docs?a=1");

    // In the editor: a plain click places the caret; Ctrl+click opens web links only.
    await clickText(app, ".note-preview", "Read the docs");
    const input = await waitForEditor(app);
    const editorLinks = await input.findElements(By.css("a.ne-link"));
    const addresses = await Promise.all(editorLinks.map((a) => a.getAttribute("href")));
    assert.ok(!addresses.some((h) => /^javascript:/i.test(h ?? "")), addresses.join(","));
    const web = editorLinks[addresses.indexOf("https://example.com/docs?a=1")];
    await web.click();
    const opened = openedAddresses(app).length;
    // WebDriver's clicks carry no modifier here: real Ctrl+clicks through xdotool.
    for (const link of editorLinks) {
      // Just inside the link's first character: a link wrapped over two lines has its centre outside it.
      const rect = await app.driver.executeScript(
        "arguments[0].scrollIntoView({ block: 'center' }); const r = arguments[0].getClientRects()[0]; return { x: r.x, y: r.y, height: r.height };",
        link,
      );
      await app.xdotool("mousemove", Math.round(offset.x + rect.x + 3), Math.round(offset.y + rect.y + rect.height / 2));
      await sleep(100);
      await app.xdotool("keydown", "ctrl", "click", "1", "keyup", "ctrl");
      await sleep(200);
    }
    await waitFor("the editor's Ctrl+click to reach the opener", () => openedAddresses(app).length === opened + 1, {
      timeoutMs: 10_000,
    });
    await sleep(500);
    assert.equal(openedAddresses(app).length, opened + 1, "only the web link was handed on");
    await clickText(app, ".note-done", "Done");
    await noEditor(app);

    assert.equal(await app.driver.executeScript("return window.__tickwellPwned"), null);
    assert.equal(await app.driver.getCurrentUrl(), start, "the web view stayed on the page");
    await sleep(SETTLE_MS);
    assert.deepEqual(await storedNote(app, "note-links"), [before]);
  });

  test("full screen lists every note in its index, searches bodies and closes on Escape", async () => {
    await backToPanel(app);
    await clickText(app, ".notes-panel button", "Full screen");
    const search = await app.driver.findElement(By.css(".notes-fullscreen .notes-search input"));
    assert.equal(await app.driver.executeScript("return document.activeElement === arguments[0]", search), true);
    assert.equal(await textOf(app, await app.driver.findElement(By.css(".notes-fullscreen .notes-title"))), "Notes — Garden plans");
    const shown = () =>
      app.driver.executeScript("return [...document.querySelectorAll('.notes-fullscreen [id^=\"note-\"]')].map((e) => e.id)");
    assert.equal((await shown()).length, 4);
    await search.sendKeys("SOIL");
    const [added] = await app.sql("SELECT id FROM notes ORDER BY position LIMIT 1");
    const matching = [`note-${added.id}`, "note-note-styled"];
    await waitFor(`only ${matching} shown`, async () => {
      const ids = await shown();
      return ids.length === 2 && matching.every((id) => ids.includes(id));
    }, { timeoutMs: 5_000 }).catch(async (error) => {
      error.message += `\nshown ${await shown()}, query ${JSON.stringify(await search.getAttribute("value"))}`;
      throw error;
    });
    await app.driver.executeScript("arguments[0].select()", search);
    await search.sendKeys("  zzz ");
    assert.equal(await textOf(app, await app.driver.findElement(By.css(".notes-fullscreen .notes-no-match"))), "No notes match “  zzz ”.");
    assert.equal((await app.driver.findElements(By.css(".notes-index-item"))).length, 4);

    // An index choice clears the search and shows that note.
    await clickText(app, ".notes-index-item", "Spring");
    assert.equal(await search.getAttribute("value"), "");
    await waitFor("the chosen note in view", () =>
      app.driver.executeScript(`
        const list = document.querySelector(".notes-fullscreen .notes-list");
        const entry = document.getElementById("note-note-plan");
        // Its top at the list's top, unless the list can't scroll that far.
        const top = entry.getBoundingClientRect().top - list.getBoundingClientRect().top + list.scrollTop;
        const reachable = Math.min(top, list.scrollHeight - list.clientHeight);
        return list.scrollTop > 0 && Math.abs(list.scrollTop - reachable) < 2;`),
    ).catch(async (error) => {
      error.message += "\n" + (await app.driver.executeScript(`
        const list = document.querySelector(".notes-fullscreen .notes-list");
        const entry = document.getElementById("note-note-plan");
        return JSON.stringify({ scrollTop: list.scrollTop, scrollHeight: list.scrollHeight, clientHeight: list.clientHeight,
          entryTop: entry && entry.getBoundingClientRect().top, listTop: list.getBoundingClientRect().top,
          inner: innerWidth + "x" + innerHeight });`));
      throw error;
    });

    await app.driver.actions().sendKeys(Key.ESCAPE).perform();
    await waitFor("full screen to close", async () => (await app.driver.findElements(By.css(".notes-fullscreen"))).length === 0);
    assert.equal((await app.driver.findElements(By.css(".notes-panel"))).length, 1, "back in the panel");
  });

  test("screenshots of the block, the panel, full screen and the editor, light and dark", async () => {
    await backToPanel(app);
    const setTheme = (theme) => app.driver.executeScript(`document.documentElement.setAttribute("data-theme", "${theme}")`);
    for (const theme of ["light", "dark"]) {
      await setTheme(theme);
      await app.driver.findElement(By.css(".notes-panel button[aria-label='Collapse']")).click();
      await screenshotWindow(app, `1280-notes-block-${theme}`);
      await app.driver.findElement(By.css(".notes-summary")).click();
      await screenshotWindow(app, `1280-notes-panel-${theme}`);
      await clickText(app, ".note-preview", "Spring");
      await waitForEditor(app);
      await screenshotWindow(app, `1280-notes-editor-${theme}`);
      await clickText(app, ".note-done", "Done");
      await clickText(app, ".notes-panel button", "Full screen");
      await screenshotWindow(app, `1280-notes-fullscreen-${theme}`);
      await clickText(app, ".notes-fullscreen .note-preview", "Spring");
      await waitForEditor(app);
      await screenshotWindow(app, `1280-notes-fullscreen-editor-${theme}`);
      await app.driver.actions().sendKeys(Key.ESCAPE).perform();
      await noEditor(app);
    }
    await setTheme("light");
  });

  test("a long checklist shows its first lines at once and fills in whole, its items laid out as blocks", async () => {
    const items = 2_000;
    const body = Array.from({ length: items }, (_, i) => `- [${i % 2 ? "x" : " "}] item ${i}`).join("\n");
    await app.call("save_data", {
      data: { projects: [project("project-long", "Long list")], tasks: [], notes: [note("note-long", "project-long", "", { body })] },
    });
    await app.driver.navigate().refresh();
    await waitForShell(app);
    await clickText(app, ".sidebar .project", "Long list");
    // Counted before any later task runs: what the first frame shows.
    const atOnce = await app.driver.executeAsyncScript(`
      const done = arguments[0];
      document.querySelector(".notes-summary").click();
      queueMicrotask(() => done(document.querySelectorAll(".note-preview li").length));`);
    assert.ok(atOnce > 0 && atOnce < items, `${atOnce} items drawn at once`);

    await waitFor("the whole checklist", () =>
      app.driver.executeScript(`return document.querySelectorAll(".note-preview li").length === ${items}`),
    );
    const drawn = await app.driver.executeScript(`
      const lists = document.querySelectorAll(".note-preview ul");
      const li = [...document.querySelectorAll(".note-preview li")];
      return {
        lists: lists.length,
        checklist: lists[0].classList.contains("md-checklist"),
        texts: [li[0].textContent, li[1].textContent, li.at(-1).textContent],
        displays: [...new Set(li.map((e) => getComputedStyle(e).display))],
      };`);
    assert.deepEqual(drawn, {
      lists: 1,
      checklist: true,
      texts: ["item 0", "✓item 1", `✓item ${items - 1}`],
      displays: ["block"],
    });
  });
});

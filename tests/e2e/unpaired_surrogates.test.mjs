// Half a surrogate pair in text, through the real page and core: typed into
// the composer, sent by the page's bridge, or escaped in an inbox file. None
// of them may stop later saves, and a save the core refuses says which record
// stopped it.
import assert from "node:assert/strict";
import { mkdir, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { By } from "selenium-webdriver";
import { launch, waitForStorageWarning } from "./harness.mjs";
import { waitFor } from "./processes.mjs";
import { project, task } from "./workspaces.mjs";

const REPLACEMENT = "\uFFFD";

function workspace() {
  return {
    projects: [project("project-home", "Home")],
    tasks: [task("task-kept", "project-home", "Already here")],
    notes: [],
  };
}

async function storedTitles(app) {
  return (await app.sql("SELECT title FROM tasks ORDER BY position")).map((row) => row.title);
}

function waitForTitles(app, what, check) {
  return waitFor(what, async () => {
    const titles = await storedTitles(app);
    return check(titles) && titles;
  }, { timeoutMs: 30_000 });
}

async function noStrip(app) {
  return (await app.driver.findElements(By.css(".storage-warning"))).length === 0;
}

// Strings go into the page as JSON text and are read there: a lone surrogate
// must reach the page as it is, not as whatever the driver's transport makes
// of it (JSON.stringify writes it as an ASCII escape).

/** Opens the composer, sets its title as a script or a paste would, and adds the task. */
async function addTask(app, title) {
  await app.driver.executeScript("document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'n', bubbles: true }))");
  await waitFor("the composer", () => app.driver.executeScript("return !!document.querySelector('.composer input')"));
  await app.driver.executeScript(
    `const input = document.querySelector('.composer input[aria-label="Task title"]');
     Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, JSON.parse(arguments[0]));
     input.dispatchEvent(new Event("input", { bubbles: true }));`,
    JSON.stringify(title),
  );
  await app.driver.findElement(By.css('.composer button[type="submit"]')).click();
}

describe("text that isn't valid Unicode", () => {
  /** @type {Awaited<ReturnType<typeof launch>>} */
  let app;

  before(async () => {
    app = await launch();
    await waitFor("the workspace shell", () => app.driver.executeScript("return !!document.querySelector('.app-shell')"), {
      timeoutMs: 60_000,
    });
    await app.call("save_data", { data: workspace() });
    await app.driver.navigate().refresh();
    await waitFor("the task", () => app.driver.executeScript("return !!document.querySelector('[data-task-id=\"task-kept\"]')"), {
      timeoutMs: 60_000,
    });
  });

  after(async () => {
    await app?.close();
  });

  test("a title with a lone surrogate is saved with U+FFFD, and the saves after it go on", async () => {
    await addTask(app, "Pasted \uD83D");
    await waitForTitles(app, "the pasted task", (titles) => titles[0] === `Pasted ${REPLACEMENT}`);
    await addTask(app, "Typed later");
    const titles = await waitForTitles(app, "the later task", (t) => t[0] === "Typed later");
    assert.deepEqual(titles, ["Typed later", `Pasted ${REPLACEMENT}`, "Already here"]);
    assert.ok(await noStrip(app), "no unsaved-changes strip");
  });

  test("an inbox file with an escaped lone surrogate lands with U+FFFD, and later saves go on", async () => {
    await mkdir(app.inboxDir, { recursive: true });
    // Escapes as a script's JSON writer leaves them after cutting a text in half.
    await writeFile(join(app.inboxDir, "cut.json"), String.raw`{"title":"From a script \ud800","note":"\udc00 end"}`);
    await waitForTitles(app, "the inbox task", (titles) => titles[0] === `From a script ${REPLACEMENT}`);
    const [row] = await app.sql("SELECT note FROM tasks ORDER BY position LIMIT 1");
    assert.equal(row.note, `${REPLACEMENT} end`);

    await addTask(app, "After the inbox");
    await waitForTitles(app, "the task after the inbox", (t) => t[0] === "After the inbox");
    assert.ok(await noStrip(app), "no unsaved-changes strip");
  });

  test("the core refuses a workspace with a lone surrogate sent past the page, naming the record", async () => {
    const data = workspace();
    data.tasks.push(task("task-broken", "project-home", "Broken", { note: "cut \uD800" }));
    const outcome = await app.driver.executeAsyncScript(
      `const [text, done] = arguments;
       window.__TICKWELL__.invoke("save_data", { data: JSON.parse(text) }).then(
         () => done({ ok: true }),
         (error) => done({ ok: false, error: String(error) }),
       );`,
      JSON.stringify(data),
    );
    assert.equal(outcome.ok, false);
    assert.match(outcome.error, /^invalid bridge request: .*surrogate/);
    assert.ok(
      outcome.error.endsWith(`(in task 'task-broken' "Broken", at 'args.data.tasks[1].note')`),
      outcome.error,
    );
    assert.ok((await storedTitles(app)).includes("After the inbox"), "the stored workspace is unchanged");
  });

  test("a save refused for one record names it in the strip; the next save clears it", async () => {
    await app.sql(
      "CREATE TRIGGER e2e_refuse BEFORE INSERT ON tasks WHEN NEW.title = 'Refused' " +
        "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;",
    );
    try {
      await addTask(app, "Refused");
      const strip = await waitForStorageWarning(app);
      const id = await app.driver.executeScript(
        "return [...document.querySelectorAll('[data-task-id]')].find((e) => e.textContent.includes('Refused'))?.dataset.taskId",
      );
      assert.match(id, /^task-\d+-[0-9a-z]{6}$/);
      assert.equal(strip, `Changes are not saved: Could not save task 'Refused': refused by the test (in task '${id}')`);
    } finally {
      await app.sql("DROP TRIGGER e2e_refuse");
    }
    await addTask(app, "Accepted again");
    const titles = await waitForTitles(app, "the next save", (t) => t[0] === "Accepted again");
    assert.ok(titles.includes("Refused"), "the next save carries the refused change");
    await waitFor("the strip to go", () => noStrip(app), { timeoutMs: 15_000 });
  });
});

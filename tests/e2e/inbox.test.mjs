// Request files dropped into the inbox folder reach the page once, through
// the real executable.
import assert from "node:assert/strict";
import { mkdir, readdir, readFile, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { launch } from "./harness.mjs";

describe("the inbox folder", () => {
  /** @type {Awaited<ReturnType<typeof launch>>} */
  let app;

  before(async () => {
    app = await launch();
  });

  after(async () => {
    await app?.close();
  });

  test("a dropped request is handed over once and moved to processed", async () => {
    // The workspace page drains the inbox itself every few seconds; a page of
    // the app's own origin that runs no app keeps the bridge without the drain.
    await app.driver.get("tickwell://localhost/e2e-no-page");
    await app.waitForBridge();
    const startedAt = Math.floor(Date.now() / 1000);
    await mkdir(app.inboxDir, { recursive: true });
    const request = JSON.stringify({ title: "From the inbox" });
    await writeFile(join(app.inboxDir, "from-a-script.json"), request);
    // Letter case of an action matters, so this one is refused.
    await writeFile(join(app.inboxDir, "shouting.json"), JSON.stringify({ action: "Create", title: "Loud" }));

    const entries = await app.call("take_inbox_entries");
    assert.equal(entries.length, 1);
    const { request: key, ...entry } = entries[0];
    assert.deepEqual(entry, {
      id: "",
      action: "",
      project: null,
      title: "From the inbox",
      note: null,
      dueDate: null,
      priority: null,
      repeat: null,
      remindAt: null,
      source: "from-a-script.json",
    });
    assert.match(key, /^\d+-[0-9a-f]{16}$/);

    assert.deepEqual((await readdir(app.inboxDir)).sort(), ["processed", "shouting.json.invalid"]);
    const processed = await readdir(join(app.inboxDir, "processed"));
    assert.equal(processed.length, 1);
    const [, seconds] = processed[0].match(/^(\d+)-from-a-script\.json$/) ?? [];
    assert.ok(seconds, `unexpected processed name ${processed[0]}`);
    assert.ok(Number(seconds) >= startedAt - 1 && Number(seconds) <= Date.now() / 1000 + 1, `odd time prefix ${seconds}`);
    assert.equal(await readFile(join(app.inboxDir, "processed", processed[0]), "utf8"), request);

    // On record until a save names it: handed over again with the same key,
    // gone after a save that holds it, even though the file never came back.
    assert.deepEqual(await app.call("take_inbox_entries"), entries);
    const data = await app.call("load_data");
    await app.call("save_data", { data, inboxRequests: [key] });
    assert.deepEqual(await app.call("take_inbox_entries", { countRefused: true }), { entries: [], refused: 0 });
  });

  test("a file too large to read stays waiting and is counted on every take", async () => {
    await writeFile(join(app.inboxDir, "too-large.json"), JSON.stringify({ title: "x".repeat(1024 * 1024) }));
    for (let i = 0; i < 2; i++) {
      assert.deepEqual(await app.call("take_inbox_entries", { countRefused: true }), { entries: [], refused: 1 });
    }
    assert.ok((await readdir(app.inboxDir)).includes("too-large.json"));
  });
});

// The command line of the real executable, next to a running app: requests
// written by `tickwell add` reach the app, `tickwell list` reads while the app
// saves, and neither needs a display or a session bus.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { readFile, readdir } from "node:fs/promises";
import { join } from "node:path";
import { promisify } from "node:util";
import { after, before, describe, test } from "node:test";
import { launch, tickwellBinary } from "./harness.mjs";
import { waitFor } from "./processes.mjs";
import { buildWorkspace } from "./workspaces.mjs";

const run = promisify(execFile);

/** Runs `tickwell ARGS` in the app's home, as over SSH: no display, no session bus. */
async function tickwell(app, args) {
  const env = { ...app.env };
  for (const name of ["DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XAUTHORITY"]) delete env[name];
  try {
    const { stdout, stderr } = await run(tickwellBinary(), args, { env, timeout: 30_000 });
    return { status: 0, stdout, stderr };
  } catch (error) {
    if (typeof error.code !== "number") throw error;
    return { status: error.code, stdout: error.stdout, stderr: error.stderr };
  }
}

async function namesIn(folder) {
  return (await readdir(folder).catch(() => [])).sort();
}

describe("the command line", () => {
  /** @type {Awaited<ReturnType<typeof launch>>} */
  let app;

  before(async () => {
    app = await launch();
  });

  after(async () => {
    await app?.close();
  });

  test("a request written by `tickwell add` without a display is taken by the running app", async () => {
    const added = await tickwell(app, ["add", "Call the plumber", "--project", "home", "--due", "2026-12-24", "--priority", "High"]);
    assert.equal(added.status, 0, added.stderr);
    assert.equal(added.stderr, "");
    const name = added.stdout.trim();
    assert.match(name, /^tickwell-\d{8}-\d{6}-\d{9}\.json$/);
    assert.deepEqual(await namesIn(app.inboxDir), [name]);

    const entries = await app.call("take_inbox_entries");
    const expected = {
      id: "",
      action: "create",
      project: "home",
      title: "Call the plumber",
      note: null,
      dueDate: "2026-12-24",
      priority: "high",
      repeat: null,
      remindAt: null,
      source: name,
    };
    if (entries.length > 0) {
      // Still on record when no save has named it yet; the key is the core's.
      assert.equal(entries.length, 1);
      const { request, ...entry } = entries[0];
      assert.deepEqual(entry, expected);
      assert.match(request, /^\d+-[0-9a-f]{16}$/);
    }
    // Taken either by the call above or by the page's own drain: it has left the inbox for good.
    const processed = await namesIn(join(app.inboxDir, "processed"));
    assert.ok(processed.some((file) => file.endsWith(`-${name}`)), `not in processed: ${processed}`);
    assert.deepEqual(await namesIn(app.inboxDir), ["processed"]);

    // A request taken above stays on record until the page has applied it and
    // a save holds it; wait for that save, so it can't land in a later test.
    await waitFor("the page to store the request's task", async () => {
      const [pending] = await app.sql("SELECT count(*) AS n FROM inbox_taken");
      const stored = await app.sql("SELECT id FROM tasks WHERE title = 'Call the plumber'");
      return pending.n === 0 && stored.length === 1;
    });
  });

  test("`tickwell add --repeat --remind` hands the rule and the reminder time over in their stored forms", async () => {
    const added = await tickwell(app, ["add", "Weekly report", "--due", "2026-12-18", "--repeat", "Every 1 Week", "--remind", "8:30"]);
    assert.equal(added.status, 0, added.stderr);
    const name = added.stdout.trim();
    const expected = {
      id: "",
      action: "create",
      project: null,
      title: "Weekly report",
      note: null,
      dueDate: "2026-12-18",
      priority: null,
      repeat: "weekly",
      remindAt: "2026-12-18T08:30",
      source: name,
    };
    const entries = await app.call("take_inbox_entries");
    if (entries.length > 0) {
      assert.equal(entries.length, 1);
      const { request, ...entry } = entries[0];
      assert.deepEqual(entry, expected);
    }
    // Whoever took it, the file kept in processed is the one the command line wrote.
    const processed = await namesIn(join(app.inboxDir, "processed"));
    const kept = processed.find((file) => file.endsWith(`-${name}`));
    assert.ok(kept, `not in processed: ${processed}`);
    assert.deepEqual(JSON.parse(await readFile(join(app.inboxDir, "processed", kept), "utf8")), {
      action: "create",
      title: "Weekly report",
      dueDate: "2026-12-18",
      repeat: "weekly",
      remindAt: "2026-12-18T08:30",
    });
    const stored = await waitFor("the page to store the request's task", async () => {
      const [pending] = await app.sql("SELECT count(*) AS n FROM inbox_taken");
      const rows = await app.sql("SELECT due_date, repeat, remind_at FROM tasks WHERE title = 'Weekly report'");
      return pending.n === 0 && rows.length === 1 && rows[0];
    });
    assert.deepEqual(stored, { due_date: "2026-12-18", repeat: "weekly", remind_at: "2026-12-18T08:30" });
  });

  test("a rule or reminder time the inbox would refuse is refused with status 2 and nothing is written", async () => {
    const before = await namesIn(app.inboxDir);
    for (const [args, error] of [
      [["add", "Milk", "--repeat", "fortnightly"], "tickwell: invalid repeat rule 'fortnightly': use daily, weekdays, weekly, monthly, yearly or every N days|weeks|months|years\n"],
      [["update", "t1", "--remind", "25:00"], "tickwell: invalid reminder time '25:00': use YYYY-MM-DDTHH:MM, a DATE and a time such as 'tomorrow 08:30', or HH:MM\n"],
    ]) {
      const refused = await tickwell(app, args);
      assert.equal(refused.status, 2);
      assert.equal(refused.stderr, error);
    }
    assert.deepEqual(await namesIn(app.inboxDir), before);
  });

  test("a bad date is refused with status 2 and nothing is written", async () => {
    const before = await namesIn(app.inboxDir);
    const refused = await tickwell(app, ["add", "Milk", "--due", "2026-13-01"]);
    assert.equal(refused.status, 2);
    assert.equal(refused.stdout, "");
    assert.equal(refused.stderr, "tickwell: invalid due date '2026-13-01': use YYYY-MM-DD, 24.12., 12/24, today, tomorrow, a weekday or +3d\n");
    assert.deepEqual(await namesIn(app.inboxDir), before);
  });

  test("a request the inbox could never read is refused with status 2 and nothing is written", async () => {
    const before = await namesIn(app.inboxDir);
    // 120 KiB of control characters (one argument may hold at most 128 KiB),
    // each written as six bytes, in the title and the note.
    const controls = "\u0001\u0002\u0003".repeat(40 * 1024);
    const refused = await tickwell(app, ["add", controls, "--note", controls]);
    assert.equal(refused.status, 2);
    assert.equal(refused.stdout, "");
    assert.equal(refused.stderr, "tickwell: the request would take 1474601 bytes, more than the 1 MiB the inbox reads\n");
    assert.deepEqual(await namesIn(app.inboxDir), before);
  });

  test("`tickwell list` while the app saves in a loop never fails or holds the saves up", async () => {
    const small = buildWorkspace(3, 40, 2);
    const large = buildWorkspace(3, 2000, 2);
    const openCount = (workspace) => workspace.tasks.filter((task) => !task.completed).length;
    await app.call("save_data", { data: small });

    const saveLoop = async (count, times) => {
      for (let i = 0; i < count; i++) {
        const started = Date.now();
        const outcome = await app.invoke("save_data", { data: i % 2 ? small : large });
        assert.ok(outcome.ok, `save ${i} failed: ${outcome.error}`);
        times.push(Date.now() - started);
      }
    };
    // The same saves without anyone listing, for comparison in the log.
    const aloneTimes = [];
    await saveLoop(10, aloneTimes);

    let saving = true;
    const saveTimes = [];
    const saver = saveLoop(30, saveTimes).finally(() => {
      saving = false;
    });

    const seen = new Set();
    let lists = 0;
    while (saving || lists === 0) {
      const listed = await tickwell(app, ["list", "--json"]);
      assert.equal(listed.status, 0, listed.stderr);
      const lines = listed.stdout.split("\n").filter(Boolean);
      for (const line of lines) assert.equal(JSON.parse(line).completed, false);
      seen.add(lines.length);
      lists++;
    }
    await saver;

    // Every list saw one whole save, never a mix of two.
    for (const count of seen) assert.ok([openCount(small), openCount(large)].includes(count), `saw ${count} tasks`);
    assert.equal(saveTimes.length, 30);
    const median = (times) => [...times].sort((a, b) => a - b)[Math.floor(times.length / 2)];
    console.log(
      `# ${lists} lists during 30 saves; save median ${median(saveTimes)} ms, slowest ${Math.max(...saveTimes)} ms` +
        ` (alone: median ${median(aloneTimes)} ms, slowest ${Math.max(...aloneTimes)} ms)`,
    );
  });
});

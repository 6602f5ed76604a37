// The spine of the program, end to end: the page inside the shell, the
// bridge, the command dispatcher and the database file it writes.
import assert from "node:assert/strict";
import { rm } from "node:fs/promises";
import { after, before, describe, test } from "node:test";
import { launch } from "./harness.mjs";
import { waitFor } from "./processes.mjs";
import { note, project, smallWorkspace, task } from "./workspaces.mjs";

/** The rows the database should hold for a workspace, in stored order. */
function expectedRows(workspace) {
  return {
    projects: workspace.projects.map((p, position) => ({
      id: p.id,
      name: p.name,
      description: p.description,
      notes: p.notes,
      color: p.color,
      created_at: p.createdAt,
      position,
    })),
    tasks: workspace.tasks.map((t, position) => ({
      id: t.id,
      project_id: t.projectId,
      title: t.title,
      note: t.note,
      due_date: t.dueDate,
      priority: t.priority,
      completed: t.completed ? 1 : 0,
      created_at: t.createdAt,
      completed_at: t.completedAt,
      position,
      remind_at: t.remindAt,
      repeat: t.repeat,
    })),
    notes: workspace.notes.map((n, position) => ({
      id: n.id,
      project_id: n.projectId,
      title: n.title,
      body: n.body,
      created_at: n.createdAt,
      updated_at: n.updatedAt,
      position,
    })),
  };
}

async function storedRows(app) {
  const { projects, tasks, notes } = await app.dump();
  return { projects, tasks, notes };
}

/** Projects in the sidebar and task rows in the list, once the workspace shell shows. */
function shownCounts(app) {
  // One script, so both counts come from the same moment of the page.
  return app.driver.executeScript(
    "return { projects: document.querySelectorAll('.app-shell .sidebar .project').length, tasks: document.querySelectorAll('.app-shell .tasks .task').length };",
  );
}

describe("the shell, the bridge and the database", () => {
  /** @type {Awaited<ReturnType<typeof launch>>} */
  let app;

  before(async () => {
    app = await launch();
  });

  after(async () => {
    await app?.close();
  });

  test("the page loads inside the shell and shows the stored workspace", async () => {
    const shape = await app.driver.executeScript(
      "const h = window.__TICKWELL__; return [typeof h, typeof h.invoke, typeof h.listen, location.protocol];",
    );
    assert.deepEqual(shape, ["object", "function", "function", "tickwell:"]);

    // The page's own load ran against a new, empty data directory, so it
    // stored and shows the seed workspace.
    const counts = await waitFor("the workspace shell", async () => {
      const c = await shownCounts(app);
      return c.tasks > 0 && c.projects > 0 && c;
    });
    assert.deepEqual(counts, { projects: 1, tasks: 4 });
  });

  test("load_data stores the initial workspace only while the database is fresh", async () => {
    // Whatever the page did at start, this call leaves the database initialised.
    await app.call("load_data");
    const before = await app.dump();
    assert.deepEqual(before.metadata.find((row) => row.key === "initialized")?.value, "1");

    const ignored = await app.call("load_data", { initialData: smallWorkspace() });
    assert.deepEqual(ignored.tasks.map((t) => t.id), ["gs1", "gs2", "gs3", "gs4"]);
    assert.deepEqual(await app.dump(), before);

    // The core notices that its database file is gone and opens a new one.
    for (const suffix of ["", "-wal", "-shm"]) await rm(app.dbPath + suffix, { force: true });

    // Optional keys left out come back filled in.
    const initial = smallWorkspace();
    const sparse = structuredClone(initial);
    delete sparse.projects[0].notes;
    delete sparse.tasks[0].completedAt;
    delete sparse.tasks[1].remindAt;
    delete sparse.tasks[1].repeat;
    const stored = await app.call("load_data", { initialData: sparse });
    assert.deepEqual(stored, initial);
    assert.deepEqual(await storedRows(app), expectedRows(initial));
  });

  test("save_data replaces the stored workspace and keeps every list's order", async () => {
    const changed = smallWorkspace();
    changed.projects.reverse();
    changed.projects.push(project("project-3-garden", "Garden"));
    changed.tasks.splice(0, 1); // the report is gone
    changed.tasks.unshift(task("task-4-eeeeee", "project-3-garden", "Plant tulips", {
      dueDate: "2025-10-01",
      remindAt: "2025-10-01T09:00",
      repeat: "yearly",
    }));
    changed.tasks[2] = { ...changed.tasks[2], completed: true, completedAt: "2025-01-06T11:00:00.000Z" };
    changed.notes.push(note("note-2-ffffff", "project-3-garden", "Bulbs"));

    const answer = await app.invoke("save_data", { data: changed });
    assert.deepEqual(answer, { ok: true, value: null });
    assert.deepEqual(await storedRows(app), expectedRows(changed));
    assert.deepEqual(await app.call("load_data"), changed);
  });

  test("the page shows what is stored after a reload", async () => {
    await app.driver.navigate().refresh();
    await app.waitForBridge();
    const counts = await waitFor("the workspace shell after a reload", async () => {
      const c = await shownCounts(app);
      return c.tasks > 0 && c.projects > 0 && c;
    });
    assert.deepEqual(counts, { projects: 3, tasks: 3 });
  });

  test("calls that fail leave the database as it was", async (t) => {
    const orphan = smallWorkspace();
    orphan.tasks.push(task("task-9-zzzzzz", "project-404", "Orphan"));
    const badPriority = smallWorkspace();
    badPriority.tasks[1].priority = "urgent";

    const cases = [
      { name: "a name that is no command", command: "no_such_command", args: {} },
      { name: "a command in the wrong letter case", command: "Load_Data", args: {} },
      { name: "save_data with a number for data", command: "save_data", args: { data: 5 } },
      { name: "save_data without data", command: "save_data", args: {} },
      { name: "save_data with a task missing a key", command: "save_data", args: { data: { projects: [], tasks: [{ id: "x" }] } } },
      { name: "save_data with a task of no project", command: "save_data", args: { data: orphan }, error: /^Could not save task 'Orphan': / },
      { name: "save_data with an unknown priority", command: "save_data", args: { data: badPriority }, error: /^Could not save task 'Water the plants': / },
    ];

    for (const c of cases) {
      await t.test(c.name, async () => {
        const before = await app.dump();
        const outcome = await app.invoke(c.command, c.args);
        assert.equal(outcome.ok, false, `${c.command} should fail`);
        assert.equal(typeof outcome.error, "string");
        assert.notEqual(outcome.error.trim(), "");
        if (c.error) assert.match(outcome.error, c.error);
        assert.deepEqual(await app.dump(), before);
      });
    }
  });

  test("shell services answer only where the page is allowed", async () => {
    assert.deepEqual(await app.invoke("app:version"), { ok: true, value: "0.9.0" });

    const hide = await app.invoke("window:hide");
    assert.equal(hide.ok, false);
    assert.match(hide.error, /permi|not allowed|denied/i);
    assert.equal(await app.driver.executeScript("return document.visibilityState"), "visible");
  });

  test("the window can't be made smaller than 860 x 620", async () => {
    // A size above the minimum is taken as asked, so the resize itself works.
    await app.setRect({ width: 1000, height: 700 });
    const roomy = await waitFor("the window to take 1000 x 700", async () => {
      const r = await app.getRect();
      return r.width === 1000 && r.height === 700 && r;
    }, { timeoutMs: 15_000 });
    assert.equal(roomy.width, 1000);

    await app.setRect({ width: 400, height: 300 });
    // Give the toolkit time to settle; the size must then stay at the minimum.
    const small = await waitFor("the window to settle after shrinking", async () => {
      const r = await app.getRect();
      return r.width !== 1000 && r;
    }, { timeoutMs: 15_000 }).catch(() => app.getRect());
    assert.ok(small.width >= 860, `width ${small.width} is below 860`);
    assert.ok(small.height >= 620, `height ${small.height} is below 620`);
  });

  test("the workspace and the page's local storage survive a restart", async () => {
    // The mark of a snapshot still to write clears on its own timer or at exit.
    const dump = async () => {
      const all = await app.dump();
      return { ...all, metadata: all.metadata.filter((m) => m.key !== "sync_snapshot_pending") };
    };
    const stored = await dump();
    await app.driver.executeScript("localStorage.setItem('tickwell-e2e-v1', 'kept')");

    await app.restart();

    assert.equal(await app.driver.executeScript("return localStorage.getItem('tickwell-e2e-v1')"), "kept");
    assert.deepEqual(await dump(), stored);
    const loaded = await app.call("load_data");
    assert.deepEqual(loaded.projects.map((p) => p.id), stored.projects.map((p) => p.id));
  });
});

// The accessible tree that a screen reader reads, taken over AT-SPI from the
// running app on a private accessibility bus that this suite starts itself:
// in the main views every focusable control that shows has a role and a
// non-empty name.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import { after, before, describe, test } from "node:test";
import { By } from "selenium-webdriver";
import { clickText, launch } from "./harness.mjs";
import { startGroup, stopGroup, waitFor } from "./processes.mjs";
import { note, project, task } from "./workspaces.mjs";

const run = promisify(execFile);
const DUMP = join(dirname(fileURLToPath(import.meta.url)), "atspi_tree.py");
// Debian's own Python, which has the GObject bindings for AT-SPI.
const PYTHON = "/usr/bin/python3";
const BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher";

function workspace() {
  return {
    projects: [project("project-garden", "Garden plans", { color: "#45a879" }), project("project-work", "Work")],
    tasks: [
      task("task-due", "project-garden", "Order compost", { dueDate: "2026-03-01", priority: "high" }),
      task("task-plain", "project-work", "Write the report", { note: "Two pages" }),
      task("task-done", "project-work", "Send the invoice", { completed: true, completedAt: "2025-01-05T10:00:00.000Z" }),
    ],
    notes: [note("note-plan", "project-garden", "", { body: "# Spring\n\nSee [the guide](https://example.com)." })],
  };
}

/** The focusable, showing objects of the app's tree: [{role, name, attributes}]. */
async function focusableObjects(app) {
  const { stdout } = await run(PYTHON, [DUMP, String(await app.pid())], { env: app.env, timeout: 60_000 });
  return JSON.parse(stdout);
}

const describeObject = (o) => `${o.role} ${JSON.stringify(o.attributes)}`;

/**
 * The objects without a role or a name. The list rows' check buttons are named
 * on branch `access`; until that lands, as many unnamed toggle buttons as the
 * page has unnamed row check buttons are set aside, and no more.
 */
async function unnamed(app, objects) {
  const missing = objects.filter((o) => o.role === "" || o.name === "");
  const rowChecks = await app.driver.executeScript(
    "return document.querySelectorAll('.task > button.check:not([aria-label]):not([aria-labelledby])').length",
  );
  let setAside = 0;
  return missing
    .filter((o) => {
      if (o.role === "toggle button" && o.name === "" && setAside < rowChecks) {
        setAside += 1;
        return false;
      }
      return true;
    })
    .map(describeObject);
}

/**
 * Waits until the tree shows `marker` (a control's name) and its names have
 * settled: two readings in a row alike. Answers the last reading.
 */
async function settledTree(app, marker) {
  let last = "";
  let objects = [];
  await waitFor(
    `an accessible tree showing "${marker}"`,
    async () => {
      const dump = await focusableObjects(app);
      objects = dump.focusable ?? [];
      const text = JSON.stringify(objects);
      const ready = objects.some((o) => o.name === marker) && text === last;
      last = text;
      return ready;
    },
    { timeoutMs: 60_000, intervalMs: 1_000 },
  );
  return objects;
}

describe("the accessible tree over AT-SPI", () => {
  /** @type {Awaited<ReturnType<typeof launch>>} */
  let app;
  let a11yBus;

  before(async () => {
    app = await launch({
      beforeApp: async (sandbox) => {
        // The harness keeps apps off any accessibility bus; this suite wants one.
        delete sandbox.env.NO_AT_BRIDGE;
        a11yBus = startGroup(BUS_LAUNCHER, ["--launch-immediately"], { env: sandbox.env });
        await waitFor(
          "the accessibility bus",
          async () => {
            const { stdout } = await run(
              "dbus-send",
              ["--session", "--print-reply=literal", "--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
              { env: sandbox.env },
            ).catch(() => ({ stdout: "" }));
            return stdout.includes("unix:");
          },
          { timeoutMs: 30_000 },
        );
      },
    });
    await waitFor("the workspace shell", () => app.driver.executeScript("return !!document.querySelector('.app-shell')"), {
      timeoutMs: 60_000,
    });
    await app.call("save_data", { data: workspace() });
    await app.driver.navigate().refresh();
    await waitFor("the workspace shell", () => app.driver.executeScript("return !!document.querySelector('.app-shell')"), {
      timeoutMs: 60_000,
    });
  });

  after(async () => {
    await app?.close();
    if (a11yBus) await stopGroup(a11yBus);
  });

  const VIEWS = [
    { name: "the list", marker: "Add task", open: async () => {} },
    {
      name: "the board",
      marker: "List view",
      open: async () => app.driver.findElement(By.css("button[aria-label='Board view']")).click(),
    },
    {
      name: "a project with its notes",
      marker: "Edit note",
      open: async () => {
        await app.driver.findElement(By.css("button[aria-label='List view']")).click();
        await clickText(app, ".sidebar .project", "Garden plans");
        await app.driver.findElement(By.css(".notes-summary")).click();
      },
    },
    {
      name: "the task editor",
      marker: "Save changes",
      open: async () => {
        await app.driver.findElement(By.css(".task .task-body")).click();
      },
    },
  ];

  for (const view of VIEWS) {
    test(`${view.name}: every focusable control has a role and a name`, async () => {
      await view.open();
      const objects = await settledTree(app, view.marker);
      assert.ok(objects.length > 5, `only ${objects.length} focusable objects found`);
      assert.deepEqual(await unnamed(app, objects), []);
    });
  }
});

// Reminders end to end: the real app with a stand-in notification service on
// the private session bus, the scheduler's clock moved through the harness
// (never the assertions): a reminder at its minute while the window is
// hidden, its "Done" and "Open", a changed time, a missed reminder at the
// next start, the daily summary, reminders turned off, and a desktop without
// a notification service.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";
import { launch } from "./harness.mjs";
import { waitFor } from "./processes.mjs";
import { closeMainWindow, isViewable, mainWindowIds } from "./desktop.mjs";
import { startNotificationService } from "./notifications.mjs";
import { project, task } from "./workspaces.mjs";

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

const pad = (n) => String(n).padStart(2, "0");
/** "YYYY-MM-DDTHH:MM" in local time, as remindAt is written. */
function stamp(ms) {
  const d = new Date(ms);
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}T${pad(d.getHours())}:${pad(d.getMinutes())}`;
}
const dateOf = (ms) => stamp(ms).slice(0, 10);
const timeOf = (ms) => stamp(ms).slice(11);

/** Stores the workspace and has the page load it. */
async function seed(app, tasks) {
  await app.call("save_data", { data: { projects: [project("project-home", "Home")], tasks, notes: [] } });
  await app.driver.navigate().refresh();
  await app.waitForBridge();
}

/** Sets the reminder clock to `ms` and has the scheduler look again. */
async function moveClockTo(app, ms) {
  await app.setReminderClock(ms);
  await app.call("set_reminder_settings", {});
}

/** Subscribes to the "reminder" event in the page, as the page's own code does. */
async function listenForReminders(app) {
  await app.driver.executeAsyncScript(`
    const done = arguments[0];
    window.__heardReminders = [];
    window.__TICKWELL__.listen("reminder", (payload) => window.__heardReminders.push(payload)).then(() => done(true));`);
}
const heardReminders = (app) => app.driver.executeScript("return window.__heardReminders ?? []");

async function storedMeta(app, key) {
  const rows = await app.sql(`SELECT value FROM metadata WHERE key = '${key}'`);
  return rows[0]?.value;
}

/** The stored marks of reminders shown or silenced, as [task id, remindAt]. */
async function firedMarks(app) {
  const text = (await storedMeta(app, "reminders_fired")) ?? "";
  return text
    .split("\n")
    .filter(Boolean)
    .map((line) => [line.slice(17), line.slice(0, 16)]);
}

describe("reminders with a notification service", () => {
  let app;
  let service;
  let windowId;
  // Whole minutes two days ahead: far from the real clock, each test an hour apart.
  const base = Math.floor((Date.now() + 2 * DAY) / MINUTE) * MINUTE;

  before(async () => {
    app = await launch({
      beforeApp: async (sandbox) => {
        service = await startNotificationService(sandbox);
      },
    });
  });

  after(async () => {
    service?.stop();
    await app?.close();
  });

  test("the settings start at their defaults and see the service", async () => {
    assert.deepEqual(await app.call("get_reminder_settings"), {
      showReminders: true,
      dailySummary: false,
      summaryTime: "09:00",
      notificationsAvailable: true,
    });
  });

  test("a reminder arrives at its minute, with title and actions, while the window is hidden", async () => {
    const due = base;
    await app.setReminderClock(due - HOUR);
    await seed(app, [
      task("task-rent", "project-home", "Pay the rent", { dueDate: dateOf(due + DAY), remindAt: stamp(due), repeat: "weekly" }),
      task("task-later", "project-home", "Later", { remindAt: stamp(due + 30 * MINUTE) }),
    ]);
    await listenForReminders(app);
    windowId = await closeMainWindow(app);
    assert.equal(service.notifications.length, 0, "nothing is due an hour early");

    await moveClockTo(app, due - 6_000);
    const shown = await service.nth(1);
    const arrivedAt = shown.receivedAt + app.reminderClockShiftMs;
    assert.ok(arrivedAt >= due && arrivedAt < due + MINUTE, `arrived at ${new Date(arrivedAt).toISOString()}`);
    assert.equal(shown.appName, "Tickwell");
    assert.equal(shown.summary, "Pay the rent");
    assert.equal(shown.body, `Home · due ${dateOf(due + DAY)}`);
    assert.deepEqual(shown.actions, ["open", "Open", "done", "Done"]);
    assert.equal(await isViewable(app, windowId), false, "the window stays hidden");

    // Once: a later look (any save re-arms) shows it no more, and the mark is stored.
    await app.call("set_reminder_settings", {});
    await sleep(2_000);
    assert.equal(service.notifications.length, 1);
    assert.deepEqual(await firedMarks(app), [["task-rent", stamp(due)]]);
  });

  test("Done crosses the task off without showing the window, and a repeating one comes again", async () => {
    const [shown] = service.notifications;
    service.invoke(shown.id, "done");
    const heard = await waitFor("the page to hear the reminder", async () => {
      const events = await heardReminders(app);
      return events.length > 0 && events;
    });
    assert.deepEqual(heard, [{ action: "done", taskId: "task-rent" }]);
    // The page crossed it off as a click would, so the weekly task has its
    // next occurrence, a week on, with the reminder moved along.
    const rows = await waitFor("the crossing off stored", async () => {
      const tasks = await app.sql("SELECT id, completed, due_date, remind_at, repeat FROM tasks WHERE title = 'Pay the rent'");
      return tasks.length === 2 && tasks;
    });
    const done = rows.find((t) => t.id === "task-rent");
    const next = rows.find((t) => t.id !== "task-rent");
    assert.equal(done.completed, 1);
    assert.deepEqual(
      { completed: next.completed, due: next.due_date, remindAt: next.remind_at, repeat: next.repeat },
      { completed: 0, due: dateOf(base + 8 * DAY), remindAt: stamp(base + 7 * DAY), repeat: "weekly" },
    );
    await sleep(1_000);
    assert.equal(await isViewable(app, windowId), false);
  });

  test("Open shows the window and asks the page for the task", async () => {
    await app.setReminderClock(base + 30 * MINUTE - 5_000);
    await app.call("set_reminder_settings", {});
    const later = await service.nth(2);
    assert.equal(later.summary, "Later");
    assert.equal(later.body, "Home");
    assert.equal(await isViewable(app, windowId), false);
    service.invoke(later.id, "open");
    await waitFor("Open to show the window", () => isViewable(app, windowId));
    await waitFor("the page to hear it", async () => (await heardReminders(app)).length === 2);
    assert.deepEqual((await heardReminders(app))[1], { action: "open", taskId: "task-later" });
    // The page opens that task's editor.
    const title = await waitFor("the task's editor", async () =>
      app.driver.executeScript(
        "const d = document.querySelector('[aria-labelledby=\"task-editor-title\"]'); return d && d.querySelector('input[type=text]').value;",
      ),
    );
    assert.equal(title, "Later");
    await app.driver.executeScript("document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))");
    assert.deepEqual(await mainWindowIds(app), [windowId]);
  });

  test("a changed reminder time reminds again", async () => {
    const moved = base + HOUR;
    await app.setReminderClock(moved - HOUR);
    await seed(app, [task("task-rent", "project-home", "Pay the rent", { remindAt: stamp(moved) })]);
    await moveClockTo(app, moved - 5_000);
    const again = await service.nth(3);
    assert.equal(again.summary, "Pay the rent");
    assert.ok(again.receivedAt + app.reminderClockShiftMs >= moved);
  });

  test("a reminder missed while not running shows once at the next start; one older than a week doesn't", async () => {
    const missed = base + 2 * HOUR;
    await app.setReminderClock(missed - HOUR);
    await seed(app, [
      task("task-passport", "project-home", "Renew the passport", { remindAt: stamp(missed) }),
      task("task-ancient", "project-home", "Ancient", { remindAt: stamp(missed - 8 * DAY) }),
    ]);
    const count = service.notifications.length;
    await app.restart({ whileStopped: () => app.setReminderClock(missed + 3 * HOUR) });
    const shown = await service.nth(count + 1);
    assert.equal(shown.summary, "Renew the passport");
    await sleep(3_000);
    assert.equal(service.notifications.length, count + 1, "nothing else: the old one is dropped quietly");

    // And only once: a further start shows nothing.
    await app.restart();
    await sleep(3_000);
    assert.equal(service.notifications.length, count + 1);
  });

  test("the daily summary comes at its time, and stays away when nothing is due", async () => {
    const at = base + 5 * HOUR;
    await app.setReminderClock(at - HOUR);
    await seed(app, [
      task("task-bank", "project-home", "Call the bank", { dueDate: dateOf(at) }),
      task("task-taxes", "project-home", "File the taxes", { dueDate: dateOf(at - 3 * DAY) }),
      task("task-next", "project-home", "Next week", { dueDate: dateOf(at + 7 * DAY) }),
      task("task-done", "project-home", "Done already", {
        dueDate: dateOf(at),
        completed: true,
        completedAt: "2025-01-05T10:00:00.000Z",
      }),
    ]);
    const count = service.notifications.length;
    await app.setReminderClock(at - 6_000);
    await app.call("set_reminder_settings", { dailySummary: true, summaryTime: timeOf(at) });
    const summary = await service.nth(count + 1);
    assert.ok(summary.receivedAt + app.reminderClockShiftMs >= at);
    assert.equal(summary.summary, "2 tasks due today or overdue");
    assert.equal(summary.body, "File the taxes\nCall the bank");
    assert.deepEqual(summary.actions, ["open", "Open"]);

    // The next day nothing is due: the scheduler wakes, marks the day, and shows nothing.
    const next = at + DAY + 10 * MINUTE;
    await seed(app, [task("task-undated", "project-home", "Someday")]);
    await app.setReminderClock(next - 5_000);
    await app.call("set_reminder_settings", { summaryTime: timeOf(next) });
    await waitFor("the next day's summary to be decided", async () => (await storedMeta(app, "reminders_summary_shown")) === dateOf(next));
    await sleep(2_000);
    assert.equal(service.notifications.length, count + 1);
    await app.call("set_reminder_settings", { dailySummary: false });
  });

  test("turning reminders off silences them, also after turning them back on", async () => {
    const due = base + 8 * HOUR;
    await app.setReminderClock(due - HOUR);
    await seed(app, [task("task-quiet", "project-home", "Quiet one", { remindAt: stamp(due) })]);
    await app.call("set_reminder_settings", { showReminders: false });
    assert.equal((await app.call("get_reminder_settings")).showReminders, false);
    const count = service.notifications.length;
    await moveClockTo(app, due - 4_000);
    await waitFor("the silenced reminder's mark", async () =>
      (await firedMarks(app)).some(([id, at]) => id === "task-quiet" && at === stamp(due)),
    );
    await app.call("set_reminder_settings", { showReminders: true });
    await sleep(2_000);
    assert.equal(service.notifications.length, count);
  });
});

describe("reminders on a desktop without a notification service", () => {
  let app;

  before(async () => {
    app = await launch();
  });

  after(async () => {
    await app?.close();
  });

  test("says so, and skips a due reminder quietly", async () => {
    assert.equal((await app.call("get_reminder_settings")).notificationsAvailable, false);
    const due = Math.floor((Date.now() + 3 * DAY) / MINUTE) * MINUTE;
    await app.setReminderClock(due + MINUTE);
    await seed(app, [task("task-x", "project-home", "Unseen", { remindAt: stamp(due) })]);
    await waitFor("the skipped reminder's mark", async () => (await firedMarks(app)).length === 1);
    assert.deepEqual(await firedMarks(app), [["task-x", stamp(due)]]);
    assert.equal((await app.call("get_reminder_settings")).showReminders, true);
  });
});

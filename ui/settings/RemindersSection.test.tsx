// @vitest-environment jsdom
// The Reminders section against a fake core: what it shows, what each change
// sends, a refused change, and a desktop without notifications.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import type { TickwellHost } from "../bridge";
import { NO_NOTIFICATIONS, RemindersSection } from "./RemindersSection";
import { readReminderSettings } from "./reminderSettings";

const STORED = { showReminders: true, dailySummary: false, summaryTime: "09:00", notificationsAvailable: true };

function installCore(got: unknown, set: (args: unknown) => Promise<unknown> = () => Promise.resolve(null)) {
  const sent: unknown[] = [];
  const host: TickwellHost = {
    invoke: (command, args) => {
      if (command === "get_reminder_settings") return got instanceof Error ? Promise.reject(got.message) : Promise.resolve(got);
      if (command === "set_reminder_settings") {
        sent.push(args);
        return set(args);
      }
      return Promise.reject(`unexpected command ${command}`);
    },
    listen: () => Promise.resolve(() => {}),
  };
  Object.defineProperty(window, "__TICKWELL__", { value: host, configurable: true });
  return sent;
}

async function show() {
  render(<RemindersSection />);
  await act(async () => {});
}

const box = (name: string) => screen.getByRole("checkbox", { name }) as HTMLInputElement;
const time = () => screen.getByRole("textbox", { name: "Time of the morning summary" }) as HTMLInputElement;

afterEach(cleanup);

describe("RemindersSection", () => {
  it("shows the stored settings and sends each change alone", async () => {
    const sent = installCore({ ...STORED, summaryTime: "07:30" });
    await show();
    expect(screen.getByRole("heading", { name: "Reminders" })).toBeTruthy();
    expect(box("Show reminders").checked).toBe(true);
    expect(box("Tell me each morning what is due").checked).toBe(false);
    expect(time().value).toBe("07:30");
    expect(screen.queryByText(NO_NOTIFICATIONS)).toBeNull();

    fireEvent.click(box("Tell me each morning what is due"));
    fireEvent.click(box("Show reminders"));
    fireEvent.change(time(), { target: { value: "8" } });
    fireEvent.blur(time());
    await act(async () => {});
    expect(sent).toEqual([{ dailySummary: true }, { showReminders: false }, { summaryTime: "08:00" }]);
    expect(box("Tell me each morning what is due").checked).toBe(true);
    expect(box("Show reminders").checked).toBe(false);
  });

  it("says so on a desktop without notifications, and the controls stay usable", async () => {
    const sent = installCore({ ...STORED, notificationsAvailable: false });
    await show();
    expect(screen.getByText("This desktop shows no notifications, so reminders are skipped.")).toBeTruthy();
    expect(box("Show reminders").disabled).toBe(false);
    fireEvent.click(box("Tell me each morning what is due"));
    await act(async () => {});
    expect(sent).toEqual([{ dailySummary: true }]);
  });

  it("puts a refused change back and says why", async () => {
    installCore(STORED, () => Promise.reject("database is locked"));
    await show();
    fireEvent.click(box("Show reminders"));
    await act(async () => {});
    expect(box("Show reminders").checked).toBe(true);
    expect(screen.getByText("The change couldn't be stored: database is locked")).toBeTruthy();
  });

  it("says when the settings can't be read, and offers no control to change them", async () => {
    installCore(new Error("unknown command"));
    await show();
    expect(screen.getByText("The reminder settings can't be read: unknown command")).toBeTruthy();
    expect(box("Show reminders").disabled).toBe(true);
    expect(time().disabled).toBe(true);
  });
});

describe("readReminderSettings", () => {
  it.each([
    ["the stored answer", STORED, STORED],
    ["an empty answer takes every default", {}, STORED],
    ["not an object", null, STORED],
    [
      "wrong types and a malformed time take their defaults, the rest is kept",
      { showReminders: "no", dailySummary: true, summaryTime: "25:00", notificationsAvailable: false },
      { showReminders: true, dailySummary: true, summaryTime: "09:00", notificationsAvailable: false },
    ],
  ])("%s", (_name, answer, expected) => {
    expect(readReminderSettings(answer)).toEqual(expected);
  });
});

import { describe, expect, it } from "vitest";
import { changedReminder, defaultRemindAt, reminderParts } from "./reminder";

const TODAY = "2026-12-16";

describe("the editor's reminder", () => {
  it.each([
    ["09:00 on the due date", "2026-12-24", "2026-12-24T09:00"],
    ["09:00 today without a due date", "", "2026-12-16T09:00"],
    ["09:00 today when the due date is no date", "someday", "2026-12-16T09:00"],
  ])("turned on: %s", (_name, due, expected) => {
    expect(defaultRemindAt(due, TODAY)).toBe(expected);
  });

  it.each([
    ["a new date keeps the time", "2026-12-24T17:30", { date: "2026-12-26" }, "2026-12-26T17:30"],
    ["a new time keeps the date", "2026-12-24T17:30", { time: "08:05" }, "2026-12-24T08:05"],
    ["an empty date turns it off", "2026-12-24T17:30", { date: "" }, null],
    ["a stored text of another shape starts from the default", "soon", { time: "07:00" }, "2026-12-24T07:00"],
  ] as const)("changed: %s", (_name, remindAt, change, expected) => {
    expect(changedReminder(remindAt, change, "2026-12-24", TODAY)).toBe(expected);
  });

  it("shows a stored reminder's parts as they are", () => {
    expect(reminderParts("2027-01-02T23:59", "", TODAY)).toEqual({ date: "2027-01-02", time: "23:59" });
  });
});

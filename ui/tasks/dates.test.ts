import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { dueLabel, isOverdue } from "./dates";
import { localDate } from "../model/values";

describe("local dates across midnight", () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  test("today changes at local midnight, not UTC midnight", () => {
    vi.setSystemTime(new Date(2026, 2, 31, 23, 59, 59));
    expect(localDate(0)).toBe("2026-03-31");
    expect(localDate(1)).toBe("2026-04-01");
    vi.setSystemTime(new Date(2026, 3, 1, 0, 0, 1));
    expect(localDate(0)).toBe("2026-04-01");
    expect(localDate(-1)).toBe("2026-03-31");
  });

  test("labels and overdue follow the local day", () => {
    vi.setSystemTime(new Date(2026, 11, 31, 23, 30));
    expect(dueLabel("2026-12-31")).toBe("Today");
    expect(dueLabel("2027-01-01")).toBe("Tomorrow");
    expect(isOverdue({ dueDate: "2026-12-30", completed: false })).toBe(true);
    vi.setSystemTime(new Date(2027, 0, 1, 0, 5));
    expect(dueLabel("2027-01-01")).toBe("Today");
    expect(dueLabel("2026-12-31", new Date(), "en-US")).toBe("Dec 31");
    expect(isOverdue({ dueDate: "2026-12-31", completed: false })).toBe(true);
  });
});

describe("due labels and overdue", () => {
  const now = new Date(2026, 2, 10, 9, 0);

  test("other dates read as short month and day without the year", () => {
    expect(dueLabel("2026-03-05", now, "en-US")).toBe("Mar 5");
    expect(dueLabel("2027-11-20", now, "en-US")).toBe("Nov 20");
  });

  test.each([
    ["2026-03-09", false, true],
    ["2026-03-10", false, false],
    ["2026-03-09", true, false],
    ["", false, false],
  ])("due %j completed %s → overdue %s", (dueDate, completed, expected) => {
    expect(isOverdue({ dueDate, completed }, now)).toBe(expected);
  });
});

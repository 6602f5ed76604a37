import { describe, expect, it } from "vitest";
import table from "./dueDateCases.json";
import { addMonths, readDueText, weekday } from "./dueDateText";

describe("readDueText: the shared table of typed due dates", () => {
  const groups = new Map<string, typeof table.cases>();
  for (const c of table.cases) groups.set(c.group, [...(groups.get(c.group) ?? []), c]);
  for (const [group, cases] of groups) {
    it.each(cases.map((c) => [JSON.stringify(c.text), c.today, c.due] as const))(
      `${group}: %s on %s is %s`,
      (text, today, due) => {
        expect(readDueText(JSON.parse(text), today)).toBe(due);
      },
    );
  }
});

describe("calendar steps", () => {
  it.each([
    ["2026-01-31", 1, "2026-02-28"],
    ["2028-01-31", 1, "2028-02-29"],
    ["2026-12-15", 1, "2027-01-15"],
    ["2027-01-15", -1, "2026-12-15"],
    ["2026-03-31", -1, "2026-02-28"],
  ])("%s moved by %i month is %s", (from, months, expected) => {
    const [year, month, day] = from.split("-").map(Number);
    const moved = addMonths({ year, month, day }, months);
    expect(moved && `${moved.year}-${String(moved.month).padStart(2, "0")}-${String(moved.day).padStart(2, "0")}`).toBe(
      expected,
    );
  });

  it("knows the weekday of dates on both sides of 1970", () => {
    expect(weekday({ year: 2026, month: 12, day: 15 })).toBe(2);
    expect(weekday({ year: 1969, month: 12, day: 31 })).toBe(3);
  });
});

import { describe, expect, it } from "vitest";
import table from "./repeatRuleCases.json";
import { nextDueDate, readRepeatText, repeatLabel, ruleStep } from "./repeatRule";

describe("readRepeatText: the shared table of typed rules", () => {
  const groups = new Map<string, typeof table.cases>();
  for (const c of table.cases) groups.set(c.group, [...(groups.get(c.group) ?? []), c]);
  for (const [group, cases] of groups) {
    it.each(cases.map((c) => [JSON.stringify(c.text), c.rule] as const))(`${group}: %s is %s`, (text, rule) => {
      expect(readRepeatText(JSON.parse(text))).toBe(rule);
    });
  }

  it("reads every stored form back as itself", () => {
    for (const c of table.cases) {
      if (c.rule === null || c.rule === "") continue;
      expect(readRepeatText(c.rule)).toBe(c.rule);
      expect(ruleStep(c.rule)).not.toBeNull();
    }
  });
});

describe("ruleStep: only stored forms are rules", () => {
  it.each(["Weekly", "every 1 days", "every 2 day", "every 02 days", "every 366 days", "fortnightly", ""])(
    "%s is no stored rule",
    (text) => {
      expect(ruleStep(text)).toBeNull();
    },
  );
});

describe("repeatLabel", () => {
  it.each([
    ["daily", "Repeats every day"],
    ["weekdays", "Repeats every weekday"],
    ["weekly", "Repeats every week"],
    ["monthly", "Repeats every month"],
    ["yearly", "Repeats every year"],
    ["every 2 weeks", "Repeats every 2 weeks"],
    ["every 365 days", "Repeats every 365 days"],
    ["every other tuesday", "Repeats “every other tuesday”"],
  ])("%s reads %s", (rule, label) => {
    expect(repeatLabel(rule)).toBe(label);
  });
});

describe("nextDueDate", () => {
  const today = "2026-12-16"; // a Wednesday
  it.each([
    // [group, rule, due date, next]
    ["days", "daily", "2026-12-16", "2026-12-17"],
    ["days", "every 3 days", "2026-12-30", "2027-01-02"],
    ["days", "every 365 days", "2027-03-01", "2028-02-29"],
    ["weeks", "weekly", "2026-12-28", "2027-01-04"],
    ["weeks", "every 2 weeks", "2026-02-20", "2026-03-06"],
    ["weekdays across weekends", "weekdays", "2026-12-18", "2026-12-21"], // Friday → Monday
    ["weekdays across weekends", "weekdays", "2026-12-19", "2026-12-21"], // Saturday → Monday
    ["weekdays across weekends", "weekdays", "2026-12-20", "2026-12-21"], // Sunday → Monday
    ["weekdays across weekends", "weekdays", "2026-12-15", "2026-12-16"], // Tuesday → Wednesday
    ["weekdays across weekends", "weekdays", "2027-01-01", "2027-01-04"], // Friday, year change
    ["month ends", "monthly", "2026-01-31", "2026-02-28"],
    ["month ends", "monthly", "2026-02-28", "2026-03-31"], // back to the 31st
    ["month ends", "monthly", "2026-03-31", "2026-04-30"],
    ["month ends", "monthly", "2026-04-30", "2026-05-31"],
    ["month ends", "monthly", "2026-03-30", "2026-04-30"], // mid-month day kept
    ["month ends", "monthly", "2026-04-29", "2026-05-29"],
    ["month ends", "monthly", "2026-01-15", "2026-02-15"],
    ["month ends", "every 3 months", "2026-11-30", "2027-02-28"],
    ["month ends", "every 6 months", "2026-08-31", "2027-02-28"],
    ["leap years", "monthly", "2028-01-31", "2028-02-29"],
    ["leap years", "monthly", "2028-02-29", "2028-03-31"],
    ["leap years", "monthly", "2028-01-29", "2028-02-29"],
    ["leap years", "yearly", "2028-02-29", "2029-02-28"],
    ["leap years", "yearly", "2031-02-28", "2032-02-29"], // month's end kept in a leap year
    ["leap years", "every 4 years", "2028-02-29", "2032-02-29"],
    ["leap years", "daily", "2028-02-28", "2028-02-29"],
    ["leap years", "daily", "2100-02-28", "2100-03-01"], // 2100 is no leap year
    ["year change", "daily", "2026-12-31", "2027-01-01"],
    ["year change", "monthly", "2026-12-15", "2027-01-15"],
    ["year change", "yearly", "2026-06-01", "2027-06-01"],
    ["year change", "every 2 months", "2026-11-30", "2027-01-31"],
    ["no due date: after today", "daily", "", "2026-12-17"],
    ["no due date: after today", "weekly", "", "2026-12-23"],
    ["no due date: after today", "monthly", "", "2027-01-16"],
    ["no due date: after today", "weekdays", "", "2026-12-17"],
    ["no due date: after today", "daily", "someday", "2026-12-17"],
    ["no next date", "every other day", "2026-12-16", null],
    ["no next date", "daily", "9999-12-31", null],
  ] as const)("%s: %s after %s is %s", (_group, rule, due, next) => {
    expect(nextDueDate(rule, due, today)).toBe(next);
  });

  it("counts from a weekend today for a task without a due date", () => {
    expect(nextDueDate("weekdays", "", "2026-12-19")).toBe("2026-12-21");
  });
});

// Repeat rules: what people type, the stored form, the words the page shows
// for it, and the next date a rule falls on. The core reads typed rules by
// the same table of cases (repeatRuleCases.json).
//
// Stored forms: "daily", "weekdays", "weekly", "monthly", "yearly", or
// "every N days|weeks|months|years" with N from 2 to 365 (every 1 of a unit is
// stored as the named rule).
import { addDays, addMonths, type DayDate, daysInMonth, formatDay, parseDay, weekday } from "./dueDateText";

export type Unit = "days" | "weeks" | "months" | "years";

/** A stored rule taken apart: every `count` of `unit`, or every weekday. */
export type RuleStep = { unit: Unit; count: number } | { unit: "weekdays" };

const NAMED: Record<string, string> = {
  daily: "daily",
  "every day": "daily",
  weekdays: "weekdays",
  "every weekday": "weekdays",
  weekly: "weekly",
  "every week": "weekly",
  monthly: "monthly",
  "every month": "monthly",
  yearly: "yearly",
  "every year": "yearly",
  annually: "yearly",
};

const NAMED_BY_UNIT: Record<Unit, string> = { days: "daily", weeks: "weekly", months: "monthly", years: "yearly" };

export const MAX_COUNT = 365;

/** "every N unit(s)", N written with digits only. */
const EVERY_N = /^every (\d+) (day|week|month|year)s?$/;

/**
 * The stored form of a typed rule; "" for an empty text (no repeat), null when
 * the text is no rule. Letter case and runs of white space don't matter.
 */
export function readRepeatText(text: string): string | null {
  const words = text.trim().toLowerCase().split(/\s+/).join(" ");
  if (words === "") return "";
  const named = NAMED[words];
  if (named) return named;
  const m = EVERY_N.exec(words);
  if (!m) return null;
  // Leading zeros are fine; a number past the limit is refused, however long.
  const digits = m[1].replace(/^0+(?=\d)/, "");
  if (digits.length > 3) return null;
  const count = Number(digits);
  if (count < 1 || count > MAX_COUNT) return null;
  const unit = `${m[2]}s` as Unit;
  return count === 1 ? NAMED_BY_UNIT[unit] : `every ${count} ${unit}`;
}

/** The step of a stored rule, or null when the text is no stored rule. */
export function ruleStep(rule: string): RuleStep | null {
  switch (rule) {
    case "daily":
      return { unit: "days", count: 1 };
    case "weekdays":
      return { unit: "weekdays" };
    case "weekly":
      return { unit: "weeks", count: 1 };
    case "monthly":
      return { unit: "months", count: 1 };
    case "yearly":
      return { unit: "years", count: 1 };
  }
  const m = /^every ([1-9]\d{0,2}) (days|weeks|months|years)$/.exec(rule);
  if (!m) return null;
  const count = Number(m[1]);
  return count >= 2 && count <= MAX_COUNT ? { unit: m[2] as Unit, count } : null;
}

/** The named rules the pickers offer, in their order, with the picker's words. */
export const NAMED_RULES: ReadonlyArray<{ rule: string; label: string }> = [
  { rule: "daily", label: "Daily" },
  { rule: "weekdays", label: "Every weekday" },
  { rule: "weekly", label: "Weekly" },
  { rule: "monthly", label: "Monthly" },
  { rule: "yearly", label: "Yearly" },
];

const SINGULAR: Record<Unit, string> = { days: "day", weeks: "week", months: "month", years: "year" };

/** Plain words for a stored rule: "Repeats every 2 weeks"; an unknown text is quoted as stored. */
export function repeatLabel(rule: string): string {
  const step = ruleStep(rule);
  if (!step) return `Repeats “${rule}”`;
  if (step.unit === "weekdays") return "Repeats every weekday";
  return step.count === 1 ? `Repeats every ${SINGULAR[step.unit]}` : `Repeats every ${step.count} ${step.unit}`;
}

/**
 * The same day `months` later. A day on its month's last day stands for the
 * month's end, since the record keeps no other anchor: monthly from Jan 31
 * gives Feb 28 (29), then Mar 31; from Apr 30, May 31. Any other day keeps its
 * number, pulled back to the last day where a month is shorter.
 */
function stepMonths(from: DayDate, months: number): DayDate | null {
  const next = addMonths(from, months);
  if (!next || from.day !== daysInMonth(from.year, from.month)) return next;
  return { ...next, day: daysInMonth(next.year, next.month) };
}

function nextWeekday(from: DayDate): DayDate | null {
  let day = addDays(from, 1);
  while (day && (weekday(day) === 0 || weekday(day) === 6)) day = addDays(day, 1);
  return day;
}

/** The first date of the step after `from`; null past the year 9999. */
export function stepAfter(step: RuleStep, from: DayDate): DayDate | null {
  switch (step.unit) {
    case "weekdays":
      return nextWeekday(from);
    case "days":
      return addDays(from, step.count);
    case "weeks":
      return addDays(from, step.count * 7);
    case "months":
      return stepMonths(from, step.count);
    case "years":
      return stepMonths(from, step.count * 12);
  }
}

/**
 * The next date ("YYYY-MM-DD") of a stored rule after `dueDate`, or after
 * `today` when the task has no due date (or none that reads as a date).
 * Null for a text that is no rule, or past the year 9999.
 */
export function nextDueDate(rule: string, dueDate: string, today: string): string | null {
  const step = ruleStep(rule);
  const from = parseDay(dueDate) ?? parseDay(today);
  if (!step || !from) return null;
  const next = stepAfter(step, from);
  return next ? formatDay(next) : null;
}

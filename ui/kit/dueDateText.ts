// Due dates as people type them. The core reads the command line's --due and
// the inbox's dueDate by the same rules (src/storage/due_date_text.cpp); both
// are checked against one table of cases, dueDateCases.json.
//
// Accepted, without regard to letter case and with blanks around ignored:
//   2026-12-24 (month and day may have one digit), 24.12. / 24.12 / 24.12.2026
//   (day first), 12/24 / 12/24/2026 (month first), today, tomorrow, a weekday
//   (fri, friday: the next such day, never today), +3d / +2w (up to 999).
// A date without a year is the next such date, today included. The separator
// decides the order of day and month, so no text has two readings; anything
// else is refused rather than guessed.

/** A local calendar date; `month` 1-12. */
export interface DayDate {
  year: number;
  month: number;
  day: number;
}

/** "YYYY-MM-DD", an empty text for no date, or null when the text is refused. */
export type DueReading = string | null;

const WEEKDAYS = ["sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"];

function pad(n: number, width: number): string {
  return String(n).padStart(width, "0");
}

export function formatDay(d: DayDate): string {
  return `${pad(d.year, 4)}-${pad(d.month, 2)}-${pad(d.day, 2)}`;
}

/** The date of a "YYYY-MM-DD" text, or null when it is no such real date. */
export function parseDay(text: string): DayDate | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!m) return null;
  const date = { year: Number(m[1]), month: Number(m[2]), day: Number(m[3]) };
  return isRealDate(date) ? date : null;
}

function isLeap(year: number): boolean {
  return (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
}

export function daysInMonth(year: number, month: number): number {
  return month === 2 ? (isLeap(year) ? 29 : 28) : [4, 6, 9, 11].includes(month) ? 30 : 31;
}

function isRealDate({ year, month, day }: DayDate): boolean {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month);
}

// Day numbers counted in UTC, so that no zone's daylight-saving shift moves a date.
function dayNumber(d: DayDate): number {
  const t = new Date(0);
  t.setUTCFullYear(d.year, d.month - 1, d.day);
  return Math.round(t.getTime() / 86_400_000);
}

function fromDayNumber(n: number): DayDate {
  const t = new Date(n * 86_400_000);
  return { year: t.getUTCFullYear(), month: t.getUTCMonth() + 1, day: t.getUTCDate() };
}

/** The date `days` after `d` (before, when negative); null past the year 9999. */
export function addDays(d: DayDate, days: number): DayDate | null {
  const next = fromDayNumber(dayNumber(d) + days);
  return isRealDate(next) ? next : null;
}

/** The same day `months` later, pulled back to the month's last day when it has fewer. */
export function addMonths(d: DayDate, months: number): DayDate | null {
  const index = d.year * 12 + (d.month - 1) + months;
  const year = Math.floor(index / 12);
  const month = (index % 12) + 1;
  const next = { year, month, day: Math.min(d.day, daysInMonth(year, month)) };
  return isRealDate(next) ? next : null;
}

/** 0 for Sunday up to 6 for Saturday. */
export function weekday(d: DayDate): number {
  return (((dayNumber(d) + 4) % 7) + 7) % 7;
}

function compareDays(a: DayDate, b: DayDate): number {
  return dayNumber(a) - dayNumber(b);
}

/** The next month and day on or after today: this year's, else a later year's (Feb 29 waits for a leap year). */
function nextOccurrence(month: number, day: number, today: DayDate): DayDate | null {
  for (let year = today.year; year <= today.year + 8; year += 1) {
    const date = { year, month, day };
    if (isRealDate(date) && compareDays(date, today) >= 0) return date;
  }
  return null;
}

function calendarDate(year: string | undefined, month: string, day: string, today: DayDate): DayDate | null {
  if (year === undefined) return nextOccurrence(Number(month), Number(day), today);
  const date = { year: Number(year), month: Number(month), day: Number(day) };
  return isRealDate(date) ? date : null;
}

function readDate(text: string, today: DayDate): DayDate | null {
  let m: RegExpExecArray | null;
  if ((m = /^(\d{4})-(\d{1,2})-(\d{1,2})$/.exec(text))) return calendarDate(m[1], m[2], m[3], today);
  if ((m = /^(\d{1,2})\.(\d{1,2})\.?$/.exec(text))) return calendarDate(undefined, m[2], m[1], today);
  if ((m = /^(\d{1,2})\.(\d{1,2})\.(\d{4})$/.exec(text))) return calendarDate(m[3], m[2], m[1], today);
  if ((m = /^(\d{1,2})\/(\d{1,2})(?:\/(\d{4}))?$/.exec(text))) return calendarDate(m[3], m[1], m[2], today);
  if ((m = /^\+(\d{1,3})([dw])$/.exec(text))) return addDays(today, Number(m[1]) * (m[2] === "w" ? 7 : 1));
  if (text === "today") return today;
  if (text === "tomorrow") return addDays(today, 1);
  const wanted = WEEKDAYS.findIndex((name) => text === name || text === name.slice(0, 3));
  if (wanted >= 0) return addDays(today, ((wanted - weekday(today) + 6) % 7) + 1);
  return null;
}

/** What a typed due date stands for, counted from `today` (a "YYYY-MM-DD" text). */
export function readDueText(text: string, today: string): DueReading {
  const trimmed = text.trim().toLowerCase();
  if (trimmed === "") return "";
  const from = parseDay(today);
  if (!from) return null;
  const date = readDate(trimmed, from);
  return date ? formatDay(date) : null;
}

// How due dates read in the task list.
import { localDate } from "../model/values";

// Making a date format is costly and every drawn row with a due date needs
// one: one is kept per locale.
const shortDays = new Map<string | undefined, Intl.DateTimeFormat>();

function shortDay(locale: string | undefined): Intl.DateTimeFormat {
  let format = shortDays.get(locale);
  if (!format) {
    format = new Intl.DateTimeFormat(locale, { month: "short", day: "numeric" });
    shortDays.set(locale, format);
  }
  return format;
}

/** "Today", "Tomorrow", else the locale's short month and day ("Mar 5"). */
export function dueLabel(dueDate: string, now: Date = new Date(), locale?: string): string {
  if (dueDate === localDate(0, now)) return "Today";
  if (dueDate === localDate(1, now)) return "Tomorrow";
  const [year, month, day] = dueDate.split("-").map(Number);
  // Noon keeps the day steady whatever the zone's daylight-saving shifts.
  const noon = new Date(year, month - 1, day, 12);
  if (Number.isNaN(noon.getTime())) return dueDate;
  return shortDay(locale).format(noon);
}

/** Open, dated, and due before today. */
export function isOverdue(task: { dueDate: string; completed: boolean }, now: Date = new Date()): boolean {
  return task.dueDate !== "" && !task.completed && task.dueDate < localDate(0, now);
}

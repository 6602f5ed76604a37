// How due dates read in the task list.
import { localDate } from "../model/values";

/** "Today", "Tomorrow", else the locale's short month and day ("Mar 5"). */
export function dueLabel(dueDate: string, now: Date = new Date(), locale?: string): string {
  if (dueDate === localDate(0, now)) return "Today";
  if (dueDate === localDate(1, now)) return "Tomorrow";
  const [year, month, day] = dueDate.split("-").map(Number);
  // Noon keeps the day steady whatever the zone's daylight-saving shifts.
  const noon = new Date(year, month - 1, day, 12);
  if (Number.isNaN(noon.getTime())) return dueDate;
  return noon.toLocaleDateString(locale, { month: "short", day: "numeric" });
}

/** Open, dated, and due before today. */
export function isOverdue(task: { dueDate: string; completed: boolean }, now: Date = new Date()): boolean {
  return task.dueDate !== "" && !task.completed && task.dueDate < localDate(0, now);
}

// The editor's "Remind me" rules, apart from its component. A reminder is a
// local date and time, "YYYY-MM-DDTHH:MM".
import { parseDay } from "../kit/dueDateText";
import { splitDateTime } from "../kit/timeText";

export const DEFAULT_REMIND_TIME = "09:00";

/** The reminder a task gets when "Remind me" is turned on: 09:00 on its due date, or today without one. */
export function defaultRemindAt(dueDate: string, today: string): string {
  return `${parseDay(dueDate) ? dueDate : today}T${DEFAULT_REMIND_TIME}`;
}

/** The parts the editor's date and time fields show; a stored text of another shape shows as the default. */
export function reminderParts(remindAt: string, dueDate: string, today: string): { date: string; time: string } {
  return splitDateTime(remindAt) ?? splitDateTime(defaultRemindAt(dueDate, today))!;
}

/** The reminder with its date or its time replaced; an empty date turns the reminder off. */
export function changedReminder(
  remindAt: string,
  change: { date?: string; time?: string },
  dueDate: string,
  today: string,
): string | null {
  const parts = { ...reminderParts(remindAt, dueDate, today), ...change };
  return parts.date === "" ? null : `${parts.date}T${parts.time}`;
}

// What a screen reader hears for a task's row or card: the parts that the
// eye reads apart, joined by commas so they are spoken apart too.
import type { Task } from "../model/types";
import { dueLabel, isOverdue } from "./dates";

/** The check button's name, the same on the list and the board. */
export function checkLabel(task: Pick<Task, "title" | "completed">): string {
  return task.completed ? `Reopen “${task.title}”` : `Complete “${task.title}”`;
}

function duePhrase(task: Task, now: Date): string | null {
  if (task.dueDate === "") return null;
  const label = dueLabel(task.dueDate, now);
  const due = label === "Today" || label === "Tomorrow" ? `due ${label.toLowerCase()}` : `due ${label}`;
  return isOverdue(task, now) ? `overdue, ${due}` : due;
}

/** "Getting started, Home, due today, high priority": the title, then what the meta line shows. */
export function spokenTask(task: Task, now: Date, parts: { project?: string; priority: boolean }): string {
  const spoken = [task.title];
  if (parts.project) spoken.push(parts.project);
  const due = duePhrase(task, now);
  if (due) spoken.push(due);
  if (parts.priority) spoken.push(`${task.priority} priority`);
  return spoken.join(", ");
}

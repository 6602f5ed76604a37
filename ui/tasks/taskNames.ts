// The names screen readers hear for a task's controls.
import type { Task } from "../model/types";

/** The list row's check button: named by what pressing it does. */
export function checkLabel(task: Pick<Task, "title" | "completed">): string {
  return task.completed ? `Reopen “${task.title}”` : `Complete “${task.title}”`;
}

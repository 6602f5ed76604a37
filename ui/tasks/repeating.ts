// Crossing off a task that repeats: it is completed as any other, and its next
// occurrence, a new open task, goes right after it. Pure; the clock and the id
// maker come in as parameters.
import type { AppData, Task } from "../model/types";
import { type IdMaker, localDate, newId, nowIso } from "../model/values";
import { addDays, formatDay, parseDay } from "../kit/dueDateText";
import { nextDueDate } from "../kit/repeatRule";
import { withReplaced } from "../model/replacedRecords";

function dayCount(text: string): number {
  const [y, m, d] = text.split("-").map(Number);
  return Date.UTC(y, m - 1, d) / 86_400_000;
}

/** "YYYY-MM-DDTHH:MM" moved by whole days, the time kept; null when it is no such text. */
export function shiftRemindAt(remindAt: string, days: number): string | null {
  const m = /^(\d{4}-\d{2}-\d{2})T([01]\d|2[0-3]):([0-5]\d)$/.exec(remindAt);
  const day = m && parseDay(m[1]);
  const moved = day && addDays(day, days);
  return moved ? `${formatDay(moved)}T${m[2]}:${m[3]}` : null;
}

/**
 * The task that follows `task` by its rule: the same project, title, note,
 * priority and rule, open, due on the rule's next date after its due date
 * (after today without one), its reminder moved by as many days. Null when
 * the task doesn't repeat or its rule gives no next date.
 */
export function nextOccurrence(task: Task, now: Date = new Date(), makeId: IdMaker = newId): Task | null {
  if (task.repeat === null) return null;
  const today = localDate(0, now);
  const from = parseDay(task.dueDate) ? task.dueDate : today;
  const dueDate = nextDueDate(task.repeat, from, today);
  if (dueDate === null) return null;
  const remindAt = task.remindAt === null ? null : shiftRemindAt(task.remindAt, dayCount(dueDate) - dayCount(from));
  return {
    id: makeId("task", now.getTime()),
    projectId: task.projectId,
    title: task.title,
    note: task.note,
    dueDate,
    priority: task.priority,
    completed: false,
    createdAt: nowIso(now),
    remindAt,
    repeat: task.repeat,
  };
}

/**
 * The tasks with the one at `index` crossed off and, when it repeats, its next
 * occurrence right after it. The same list when that task is already done.
 */
export function crossOffAt(tasks: readonly Task[], index: number, now: Date = new Date(), makeId: IdMaker = newId): Task[] {
  const task = tasks[index];
  if (task === undefined || task.completed) return tasks as Task[];
  const done: Task = { ...task, completed: true, completedAt: nowIso(now) };
  const next = nextOccurrence(task, now, makeId);
  if (!next) return withReplaced(tasks, new Map([[index, done]]));
  // One copy of the list: spreading its parts costs far more on a long one.
  const out = tasks.slice();
  out[index] = done;
  out.splice(index + 1, 0, next);
  return out;
}

/** The workspace with the task `id` crossed off (see `crossOffAt`); the same value when there's nothing to do. */
export function crossOff(data: AppData, id: string, now: Date = new Date(), makeId: IdMaker = newId): AppData {
  const index = data.tasks.findIndex((t) => t.id === id);
  if (index < 0 || data.tasks[index].completed) return data;
  return { ...data, tasks: crossOffAt(data.tasks, index, now, makeId) };
}

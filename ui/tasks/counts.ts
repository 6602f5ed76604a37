// Every count the shell shows outside the task panel.
import type { AppData, Task } from "../model/types";
import { localDate } from "../model/values";
import { knownReplacements } from "../model/replacedRecords";

/** 100 × done ÷ all, rounded with halves up, in whole-number arithmetic; 0 for an empty scope. */
export function progressPercent(completed: number, all: number): number {
  if (all <= 0) return 0;
  return Math.floor((200 * completed + all) / (2 * all));
}

export interface ScopeSummary {
  all: number;
  completed: number;
  open: number;
  dueToday: number;
  percent: number;
}

export function scopeSummary(inScope: readonly Task[], today: string = localDate(0)): ScopeSummary {
  let completed = 0;
  let dueToday = 0;
  for (const t of inScope) {
    if (t.completed) completed += 1;
    else if (t.dueDate === today) dueToday += 1;
  }
  const all = inScope.length;
  return { all, completed, open: all - completed, dueToday, percent: progressPercent(completed, all) };
}

export interface OpenCounts {
  all: number;
  byProject: Map<string, number>;
}

/** Open tasks of the whole workspace, and of each project by id. */
export function openCounts(data: AppData): OpenCounts {
  const byProject = new Map<string, number>();
  let all = 0;
  for (const t of data.tasks) {
    if (t.completed) continue;
    all += 1;
    byProject.set(t.projectId, (byProject.get(t.projectId) ?? 0) + 1);
  }
  return { all, byProject };
}

/** More replaced tasks than this and counting afresh is as cheap. */
const FEW_REPLACED = 16;

/**
 * The indexes at which `after` holds another task than `before`, when both
 * are as long and only a few differ (a task crossed off or edited); null
 * otherwise. Task values never change in place, so identity tells.
 */
export function replacedAt(before: readonly Task[], after: readonly Task[]): number[] | null {
  if (before.length !== after.length) return null;
  const known = knownReplacements(before, after);
  if (known) return known.length > FEW_REPLACED ? null : known;
  const replaced: number[] = [];
  for (let i = 0; i < after.length; i += 1) {
    if (before[i] === after[i]) continue;
    if (replaced.length === FEW_REPLACED) return null;
    replaced.push(i);
  }
  return replaced;
}

/** Counts kept with the list they were taken from, to carry on to the next list. */
export interface Counted<C> {
  tasks: readonly Task[];
  counts: C;
}

/**
 * `openCounts` of `tasks`, carried on from `previous` when only a few tasks
 * were replaced in place: a click then costs one pass of identity checks,
 * not a recount.
 */
export function carriedOpenCounts(previous: Counted<OpenCounts> | null, tasks: readonly Task[]): Counted<OpenCounts> {
  const replaced = previous && replacedAt(previous.tasks, tasks);
  if (!previous || !replaced) return { tasks, counts: openCounts({ projects: [], tasks: tasks as Task[], notes: [] }) };
  if (replaced.length === 0) return { tasks, counts: previous.counts };
  const byProject = new Map(previous.counts.byProject);
  let all = previous.counts.all;
  const add = (task: Task, step: number) => {
    if (task.completed) return;
    all += step;
    const n = (byProject.get(task.projectId) ?? 0) + step;
    if (n === 0) byProject.delete(task.projectId);
    else byProject.set(task.projectId, n);
  };
  for (const i of replaced) {
    add(previous.tasks[i], -1);
    add(tasks[i], 1);
  }
  return { tasks, counts: { all, byProject } };
}

/** `scopeSummary` of `inScope` on `today`, carried on from `previous` as `carriedOpenCounts` is. */
export function carriedSummary(
  previous: (Counted<ScopeSummary> & { today: string }) | null,
  inScope: readonly Task[],
  today: string,
): Counted<ScopeSummary> & { today: string } {
  const replaced = previous && previous.today === today && replacedAt(previous.tasks, inScope);
  if (!previous || !replaced) return { tasks: inScope, today, counts: scopeSummary(inScope, today) };
  if (replaced.length === 0) return { tasks: inScope, today, counts: previous.counts };
  let { completed, dueToday } = previous.counts;
  const add = (task: Task, step: number) => {
    if (task.completed) completed += step;
    else if (task.dueDate === today) dueToday += step;
  };
  for (const i of replaced) {
    add(previous.tasks[i], -1);
    add(inScope[i], 1);
  }
  const all = inScope.length;
  return { tasks: inScope, today, counts: { all, completed, open: all - completed, dueToday, percent: progressPercent(completed, all) } };
}

export function tipLine(completedInScope: number): string {
  return completedInScope > 0 ? `${completedInScope} crossed off here.` : "Cross off your first task.";
}

export function openTasksLabel(n: number): string {
  return n === 1 ? "open task" : "open tasks";
}

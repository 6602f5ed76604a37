// Every count the shell shows outside the task panel.
import type { AppData, Task } from "../model/types";
import { localDate } from "../model/values";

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

/** Open tasks of the whole workspace, and of each project by id. */
export function openCounts(data: AppData): { all: number; byProject: Map<string, number> } {
  const byProject = new Map<string, number>();
  let all = 0;
  for (const t of data.tasks) {
    if (t.completed) continue;
    all += 1;
    byProject.set(t.projectId, (byProject.get(t.projectId) ?? 0) + 1);
  }
  return { all, byProject };
}

export function tipLine(completedInScope: number): string {
  return completedInScope > 0 ? `${completedInScope} crossed off here.` : "Cross off your first task.";
}

export function openTasksLabel(n: number): string {
  return n === 1 ? "open task" : "open tasks";
}

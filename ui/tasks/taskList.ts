// The task panel's derived lists and the workspace changes it makes. Plain
// functions over workspace values; the components only call them.
import type { AppData, Project, Task } from "../model/types";
import { nowIso } from "../model/values";
import { replacedAt } from "./counts";
import { withReplaced } from "../model/replacedRecords";
import { lowerBound } from "../kit/lowerBound";

export type Scope = "all" | string;
export type StatusFilter = "all" | "active" | "completed";
export type DropSide = "before" | "after";
export type SortMode = "due" | "priority" | "created" | "manual";
export type ViewMode = "list" | "board";

export const UNFILED_ID = "unfiled";
export const UNFILED_COLOR = "#8a929e";

export const SORT_LABELS: ReadonlyArray<{ mode: SortMode; label: string }> = [
  { mode: "due", label: "Due date" },
  { mode: "priority", label: "Priority" },
  { mode: "created", label: "Newest" },
  { mode: "manual", label: "Manual" },
];

export function sortLabel(mode: SortMode): string {
  return SORT_LABELS.find((s) => s.mode === mode)?.label ?? "Due date";
}

/** The tasks of a scope; all tasks are the workspace's own list, not a copy. */
export function tasksInScope(tasks: readonly Task[], scope: Scope): readonly Task[] {
  return scope === "all" ? tasks : tasks.filter((t) => t.projectId === scope);
}

export function selectedProject(projects: readonly Project[], scope: Scope): Project | undefined {
  return scope === "all" ? undefined : projects.find((p) => p.id === scope);
}

const PRIORITY_RANK: Record<string, number> = { high: 0, medium: 1, low: 2 };

function dueKey(t: Task): string {
  return t.dueDate || "9999";
}

function compareText(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}

const COMPARE: Record<Exclude<SortMode, "manual">, (a: Task, b: Task) => number> = {
  due: (a, b) => compareText(dueKey(a), dueKey(b)),
  priority: (a, b) =>
    (PRIORITY_RANK[a.priority] ?? 1) - (PRIORITY_RANK[b.priority] ?? 1) || compareText(dueKey(a), dueKey(b)),
  created: (a, b) => compareText(b.createdAt, a.createdAt),
};

/**
 * Stable sort, open before completed; "manual" returns the order as given.
 * `settling` names a task just crossed off: it keeps an open task's place
 * until its done animation ends, so the next task doesn't slide under the pointer.
 */
export function sortTasks(tasks: readonly Task[], mode: SortMode, settling: string | null = null): Task[] {
  if (mode === "manual") return tasks.slice();
  const compare = COMPARE[mode];
  const done = (t: Task) => Number(t.completed && t.id !== settling);
  return tasks.slice().sort((a, b) => done(a) - done(b) || compare(a, b));
}

// Task values never change in place, so each one's search text is made once.
const searchTextOf = new WeakMap<Task, string>();

function haystack(task: Task): string {
  let text = searchTextOf.get(task);
  if (text === undefined) {
    text = `${task.title} ${task.note}`.toLowerCase();
    searchTextOf.set(task, text);
  }
  return text;
}

/** Whether the task's title and note, joined by one blank, contain the trimmed search, ignoring case. */
export function matchesSearch(task: Task, searchText: string): boolean {
  const needle = searchText.trim().toLowerCase();
  return needle === "" || haystack(task).includes(needle);
}

/** The tasks that pass the status filter, in the order of the sort mode; a settling task counts as still open. */
export function orderedTasks(
  inScope: readonly Task[],
  filter: StatusFilter,
  mode: SortMode,
  settling: string | null = null,
): Task[] {
  const byStatus = inScope.filter((t) => {
    const completed = t.completed && t.id !== settling;
    return filter === "active" ? !completed : filter === "completed" ? completed : true;
  });
  return sortTasks(byStatus, mode, settling);
}

/** The status filter, sort mode and order of one `inScope` list, kept to work out the next one from. */
export interface TaskOrder {
  inScope: readonly Task[];
  filter: StatusFilter;
  mode: SortMode;
  settling: string | null;
  /** Indexes into `inScope` of the tasks that pass the filter, in sorted order. */
  order: number[];
  tasks: Task[];
}

/** More changed tasks than this and a fresh sort is cheaper. */
const FEW_CHANGES = 16;

function passes(task: Task, filter: StatusFilter, settling: string | null): boolean {
  const completed = task.completed && task.id !== settling;
  return filter === "active" ? !completed : filter === "completed" ? completed : true;
}

/**
 * `orderedTasks` as an order that can be carried on: when `inScope` differs
 * from the previous list only in a few tasks replaced in place (a task
 * crossed off or edited) or one task put at the front (the composer), the
 * previous order is patched instead of sorting everything again. A
 * `settling` task counts as still open, as in `orderedTasks`.
 */
export function orderTasks(
  previous: TaskOrder | null,
  inScope: readonly Task[],
  filter: StatusFilter,
  mode: SortMode,
  settling: string | null = null,
): TaskOrder {
  const done = (order: number[], tasks: Task[] = order.map((i) => inScope[i])): TaskOrder => ({
    inScope,
    filter,
    mode,
    settling,
    order,
    tasks,
  });
  // Manual order is the order of `inScope` itself.
  const compare = mode === "manual" ? null : COMPARE[mode];
  const completed = (i: number) => Number(inScope[i].completed && inScope[i].id !== settling);
  const before = compare
    ? (a: number, b: number) => completed(a) - completed(b) || compare(inScope[a], inScope[b]) || a - b
    : (a: number, b: number) => a - b;
  const patched =
    previous && previous.filter === filter && previous.mode === mode
      ? patch(previous, inScope, filter, settling, before)
      : null;
  if (patched) return done(patched.order, patched.tasks);
  const order: number[] = [];
  inScope.forEach((t, i) => passes(t, filter, settling) && order.push(i));
  return done(compare ? order.sort(before) : order);
}

// The usual click: every changed task passes the filter as before and still
// sorts between its neighbours (a task crossed off settles in its place), so
// the order stays and only the tasks' values are swapped.
function inPlace(
  previous: TaskOrder,
  inScope: readonly Task[],
  changed: readonly number[],
  filter: StatusFilter,
  settling: string | null,
  before: (a: number, b: number) => number,
): { order: number[]; tasks: Task[] } | null {
  const { order } = previous;
  const places: number[] = [];
  for (const i of changed) {
    const at = order.indexOf(i);
    if (at < 0 || !passes(inScope[i], filter, settling)) return null;
    if (at > 0 && before(order[at - 1], i) >= 0) return null;
    if (at < order.length - 1 && before(i, order[at + 1]) >= 0) return null;
    places.push(at);
  }
  // Made as a replacement, so that the search carried on from it finds the changed places at once.
  const tasks = withReplaced(previous.tasks, new Map(changed.map((i, k) => [places[k], inScope[i]])));
  return { order, tasks };
}

function indexOfId(tasks: readonly Task[], id: string): number {
  for (let i = 0; i < tasks.length; i += 1) if (tasks[i].id === id) return i;
  return -1;
}

// The previous order with the changed tasks taken out and put back where they
// now belong; the list of tasks is patched beside it, so a change costs a few
// copies of the order rather than a new list built task by task.
function patch(
  previous: TaskOrder,
  inScope: readonly Task[],
  filter: StatusFilter,
  settling: string | null,
  before: (a: number, b: number) => number,
): { order: number[]; tasks: Task[] } | null {
  const old = previous.inScope;
  let order: number[];
  let tasks: Task[];
  let changed: number[] = [];
  if (inScope.length === old.length) {
    const replaced = replacedAt(old, inScope);
    if (!replaced || replaced.some((i) => inScope[i].id !== old[i].id)) return null;
    changed = replaced;
    // A task that starts or stops settling moves as if it had changed.
    if (previous.settling !== settling) {
      for (const id of [settling, previous.settling]) {
        if (id === null || changed.some((i) => inScope[i].id === id)) continue;
        const i = indexOfId(inScope, id);
        if (i < 0) continue;
        if (changed.length === FEW_CHANGES) return null;
        changed.push(i);
      }
    }
    const stayed = inPlace(previous, inScope, changed, filter, settling, before);
    if (stayed) return stayed;
    order = previous.order.slice();
    tasks = previous.tasks.slice();
    for (const i of changed) {
      const at = order.indexOf(i);
      if (at < 0) continue;
      order.splice(at, 1);
      tasks.splice(at, 1);
    }
  } else if (inScope.length === old.length + 1) {
    if (previous.settling !== settling) return null;
    for (let i = 0; i < old.length; i += 1) if (inScope[i + 1] !== old[i]) return null;
    changed.push(0);
    order = previous.order.map((i) => i + 1);
    tasks = previous.tasks.slice();
  } else {
    return null;
  }
  for (const i of changed) {
    if (!passes(inScope[i], filter, settling)) continue;
    const low = lowerBound(order.length, (k) => before(order[k], i) < 0);
    order.splice(low, 0, i);
    tasks.splice(low, 0, inScope[i]);
  }
  return { order, tasks };
}

/** Keeps the order: searching needs no new sort. Returns the same list when nothing is searched. */
export function searchTasks(ordered: Task[], searchText: string): Task[] {
  const needle = searchText.trim().toLowerCase();
  return needle === "" ? ordered : ordered.filter((t) => haystack(t).includes(needle));
}

/** A search of one ordered list, kept to work out the next one from. */
export interface TaskSearch {
  ordered: readonly Task[];
  needle: string;
  /** Indexes into `ordered` of the tasks that match, ascending (none kept when nothing is searched). */
  at: number[];
  tasks: Task[];
}

/**
 * `searchTasks` as a search that can be carried on: when `ordered` differs
 * from the previous list only in a few tasks replaced in place (a task
 * crossed off or edited while a search shows), only those are matched again,
 * instead of every task of the workspace.
 */
export function carriedSearch(previous: TaskSearch | null, ordered: Task[], searchText: string): TaskSearch {
  const needle = searchText.trim().toLowerCase();
  if (needle === "") return { ordered, needle, at: [], tasks: ordered };
  const changed = previous && previous.needle === needle ? replacedAt(previous.ordered, ordered) : null;
  if (previous && changed) {
    const at = previous.at.slice();
    const tasks = previous.tasks.slice();
    for (const i of changed) {
      const low = lowerBound(at.length, (k) => at[k] < i);
      const shown = at[low] === i;
      const matches = haystack(ordered[i]).includes(needle);
      if (shown && matches) tasks[low] = ordered[i];
      else if (shown) {
        at.splice(low, 1);
        tasks.splice(low, 1);
      } else if (matches) {
        at.splice(low, 0, i);
        tasks.splice(low, 0, ordered[i]);
      }
    }
    return { ordered, needle, at, tasks };
  }
  const at: number[] = [];
  const tasks: Task[] = [];
  ordered.forEach((task, i) => {
    if (!haystack(task).includes(needle)) return;
    at.push(i);
    tasks.push(task);
  });
  return { ordered, needle, at, tasks };
}

export function visibleTasks(inScope: readonly Task[], filter: StatusFilter, searchText: string, mode: SortMode): Task[] {
  return searchTasks(orderedTasks(inScope, filter, mode), searchText);
}

export interface BoardSection {
  id: string;
  name: string;
  color: string;
  tasks: Task[];
  openCount: number;
}

/** One section per project in workspace order, then "Unfiled"; empty sections left out. */
export function boardSections(projects: readonly Project[], visible: readonly Task[]): BoardSection[] {
  const known = new Set(projects.map((p) => p.id));
  const byProject = new Map<string, Task[]>();
  const unfiled: Task[] = [];
  for (const t of visible) {
    if (!known.has(t.projectId)) {
      unfiled.push(t);
      continue;
    }
    const mine = byProject.get(t.projectId);
    if (mine) mine.push(t);
    else byProject.set(t.projectId, [t]);
  }
  const section = (id: string, name: string, color: string, tasks: Task[]): BoardSection => ({
    id,
    name,
    color,
    tasks,
    openCount: tasks.filter((t) => !t.completed).length,
  });
  const sections = projects
    .filter((p) => byProject.has(p.id))
    .map((p) => section(p.id, p.name, p.color, byProject.get(p.id) ?? []));
  if (unfiled.length > 0) sections.push(section(UNFILED_ID, "Unfiled", UNFILED_COLOR, unfiled));
  return sections;
}

/** The task flipped: completed now gets `completedAt`, reopened loses it. */
export function toggledTask(task: Task, now: Date = new Date()): Task {
  if (task.completed) {
    const { completedAt: _dropped, ...rest } = task;
    return { ...rest, completed: false };
  }
  return { ...task, completed: true, completedAt: nowIso(now) };
}

export function replaceTask(data: AppData, id: string, change: (t: Task) => Task): AppData {
  const index = data.tasks.findIndex((t) => t.id === id);
  if (index < 0) return data;
  return { ...data, tasks: withReplaced(data.tasks, new Map([[index, change(data.tasks[index])]])) };
}

/** The completed tasks of a scope, ignoring status filter and search. */
export function completedInScope(tasks: readonly Task[], scope: Scope): Task[] {
  return tasksInScope(tasks, scope).filter((t) => t.completed);
}

export function removeTasks(data: AppData, ids: ReadonlySet<string>): AppData {
  return { ...data, tasks: data.tasks.filter((t) => !ids.has(t.id)) };
}

export function clearCompletedPrompt(n: number): string {
  return `Remove ${n} completed ${n === 1 ? "task" : "tasks"}?`;
}

/**
 * Moves the dragged task next to the target in the workspace order. Returns
 * the same value when nothing moves (unknown ids, the task itself, or two
 * projects on the grouped board).
 */
export function moveTask(data: AppData, draggedId: string, targetId: string, side: DropSide, groupedBoard: boolean): AppData {
  if (draggedId === targetId) return data;
  const dragged = data.tasks.find((t) => t.id === draggedId);
  const target = data.tasks.find((t) => t.id === targetId);
  if (!dragged || !target) return data;
  if (groupedBoard && dragged.projectId !== target.projectId) return data;
  const rest = data.tasks.filter((t) => t.id !== draggedId);
  const at = rest.findIndex((t) => t.id === targetId) + (side === "after" ? 1 : 0);
  rest.splice(at, 0, dragged);
  return { ...data, tasks: rest };
}

export interface KeyboardMove {
  targetId: string;
  side: DropSide;
  /** The task's place among its peers after the move, from 1. */
  position: number;
  count: number;
}

/**
 * Alt+Up / Alt+Down in manual order: the task goes before the visible task
 * above it or after the one below it, on the grouped board only within its
 * own section. Null at the top or bottom, or for a task not shown.
 */
export function keyboardMove(
  visible: readonly Task[],
  groupedBoard: boolean,
  taskId: string,
  direction: "up" | "down",
): KeyboardMove | null {
  const task = visible.find((t) => t.id === taskId);
  if (!task) return null;
  const peers = groupedBoard ? visible.filter((t) => t.projectId === task.projectId) : visible;
  const at = peers.indexOf(task);
  const to = direction === "up" ? at - 1 : at + 1;
  if (to < 0 || to >= peers.length) return null;
  return { targetId: peers[to].id, side: direction === "up" ? "before" : "after", position: to + 1, count: peers.length };
}

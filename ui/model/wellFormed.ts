// Text that is valid Unicode. A string in the page may hold one half of a
// surrogate pair on its own (a paste cut short, a script, an old workspace in
// local storage); the core reads every text as UTF-8 and refuses such a string,
// and with it the whole save, again and again. Text goes through here where it
// enters the workspace, and the save sends nothing else: a lone half becomes
// U+FFFD, the replacement character.
import type { AppData, Task } from "./types";

const REPLACEMENT = "\uFFFD";

// Native since ES2024; declared here because the page's type library is older.
interface WellFormedMethods {
  isWellFormed?: (this: string) => boolean;
  toWellFormed?: (this: string) => string;
}
const native = String.prototype as WellFormedMethods;

const isHigh = (unit: number) => unit >= 0xd800 && unit <= 0xdbff;
const isLow = (unit: number) => unit >= 0xdc00 && unit <= 0xdfff;

/** The text with every lone surrogate replaced by U+FFFD; for engines without `toWellFormed`. */
export function replaceLoneSurrogates(text: string): string {
  let out = "";
  let from = 0;
  for (let i = 0; i < text.length; i += 1) {
    const unit = text.charCodeAt(i);
    if (isHigh(unit) && i + 1 < text.length && isLow(text.charCodeAt(i + 1))) {
      i += 1; // a whole pair
      continue;
    }
    if (!isHigh(unit) && !isLow(unit)) continue;
    out += text.slice(from, i) + REPLACEMENT;
    from = i + 1;
  }
  return from === 0 ? text : out + text.slice(from);
}

/** Whether the text holds no lone surrogate. */
export function isWellFormedText(text: string): boolean {
  return native.isWellFormed ? native.isWellFormed.call(text) : replaceLoneSurrogates(text) === text;
}

/** The text with every lone surrogate replaced by U+FFFD; the same string when it has none. */
export function wellFormed(text: string): string {
  if (isWellFormedText(text)) return text;
  return native.toWellFormed ? native.toWellFormed.call(text) : replaceLoneSurrogates(text);
}

/**
 * The record with each of its text fields well formed: the same object when
 * all of them already were, else a copy. Anything but a plain object (a
 * malformed record of an old workspace) is returned as it is.
 */
export function wellFormedRecord<T>(record: T): T {
  if (typeof record !== "object" || record === null || Array.isArray(record)) return record;
  // Keyed access, not Object.entries: a load reads every field of every
  // record, and building a pair for each is most of the cost.
  const fields = record as Record<string, unknown>;
  let copy: Record<string, unknown> | null = null;
  for (const key in fields) {
    if (!Object.hasOwn(fields, key)) continue;
    const value = fields[key];
    if (typeof value !== "string" || isWellFormedText(value)) continue;
    copy ??= { ...fields };
    copy[key] = wellFormed(value);
  }
  return (copy ?? record) as T;
}

/**
 * The task with `remindAt` and `repeat` as text or null: a task from an older
 * workspace (local storage, a core that doesn't know them) lacks both, and
 * any other value there (a number, a flag) is no rule or time the page can use.
 * The same object when both already are.
 */
export function withTaskKeys(task: Task): Task {
  if (typeof task !== "object" || task === null || Array.isArray(task)) return task;
  const textOrNull = (value: unknown) => (typeof value === "string" ? value : null);
  const remindAt = textOrNull(task.remindAt);
  const repeat = textOrNull(task.repeat);
  return remindAt === task.remindAt && repeat === task.repeat ? task : { ...task, remindAt, repeat };
}

function wellFormedList<T>(list: T[], fix: (record: T) => T = wellFormedRecord): T[] {
  if (!Array.isArray(list)) return list;
  let copy: T[] | null = null;
  list.forEach((record, i) => {
    const fixed = fix(record);
    if (fixed === record) return;
    copy ??= [...list];
    copy[i] = fixed;
  });
  return copy ?? list;
}

/**
 * The workspace with the texts of all its records well formed, and every task
 * with its `remindAt` and `repeat` keys (null when absent). Nothing is
 * copied where nothing changes, so the usual call returns its argument.
 */
export function wellFormedWorkspace(data: AppData): AppData {
  const projects = wellFormedList(data.projects);
  const tasks = wellFormedList(data.tasks, (task) => withTaskKeys(wellFormedRecord(task)));
  const notes = wellFormedList(data.notes);
  if (projects === data.projects && tasks === data.tasks && notes === data.notes) return data;
  return { ...data, projects, tasks, notes };
}

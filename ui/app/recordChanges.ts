// A change to the workspace kept as the records it touched, not as copies of
// the workspace: for each record the version before and after, and where it
// stood in its list when it was added, removed or moved. Applying a change
// one way or the other works on whatever the workspace is now, so records
// that something else (an inbox request) changed meanwhile keep that change.
import type { AppData, Note, Project, Task } from "../model/types";
import { longestIncreasing, sameRecord } from "./changeSet";
import { knownReplacements } from "../model/replacedRecords";

export type ListKey = "projects" | "tasks" | "notes";
const LISTS: readonly ListKey[] = ["projects", "tasks", "notes"];

type AnyRecord = Project | Task | Note;

/** Where a record stands in a list: after the record `prev` (null: first), at `index`. */
export interface Place {
  prev: string | null;
  index: number;
}

/** One record's change; `before`/`after` null where the record is absent. */
export interface RecordChange<T> {
  id: string;
  before: T | null;
  after: T | null;
  /** Set on each side where the record has to be put in place (added there, or moved). */
  beforeAt?: Place;
  afterAt?: Place;
}

export interface WorkspaceChange {
  projects: RecordChange<Project>[];
  tasks: RecordChange<Task>[];
  notes: RecordChange<Note>[];
}

export type Direction = "undo" | "redo";

export type ApplyOutcome =
  | { ok: true; data: AppData }
  /** The change no longer applies: a record it has to change or move is gone. */
  | { ok: false; missing: ListKey };

export function isEmptyChange(change: WorkspaceChange): boolean {
  return LISTS.every((k) => change[k].length === 0);
}

function placeIn<T extends AnyRecord>(list: readonly T[], index: number): Place {
  return { prev: index > 0 ? list[index - 1].id : null, index };
}

/** The record changes that turn list `before` into list `after`. */
export function diffList<T extends AnyRecord>(before: readonly T[], after: readonly T[]): RecordChange<T>[] {
  if (before === after) return [];
  const known = knownReplacements(before, after);
  if (known && known.every((i) => before[i].id === after[i].id)) {
    // Records replaced in place, each keeping its id: nothing moved.
    return known.filter((i) => !sameRecord(before[i], after[i])).map((i) => ({ id: after[i].id, before: before[i], after: after[i] }));
  }
  // Most changes touch one spot: the records that stand the same at both
  // ends need no look at all.
  let start = 0;
  while (start < before.length && start < after.length && before[start] === after[start]) start += 1;
  let endB = before.length;
  let endA = after.length;
  while (endB > start && endA > start && before[endB - 1] === after[endA - 1]) {
    endB -= 1;
    endA -= 1;
  }
  if (start === endB && start === endA) return [];

  const atAfter = new Map<string, number>();
  for (let i = start; i < endA; i += 1) atAfter.set(after[i].id, i);
  const atBefore = new Map<string, number>();
  for (let i = start; i < endB; i += 1) atBefore.set(before[i].id, i);

  // Records on both sides keep their place unless their relative order
  // changed; the fewest records that must move are those outside the
  // longest run already in order.
  const common: number[] = []; // positions in `after`, in the order of `before`
  const commonIds: string[] = [];
  for (let i = start; i < endB; i += 1) {
    const j = atAfter.get(before[i].id);
    if (j !== undefined) {
      common.push(j);
      commonIds.push(before[i].id);
    }
  }
  const stay = new Set(longestIncreasing(common));
  const moved = new Set<string>();
  commonIds.forEach((id, k) => {
    if (!stay.has(k)) moved.add(id);
  });

  const changes: RecordChange<T>[] = [];
  for (let i = start; i < endB; i += 1) {
    const record = before[i];
    const j = atAfter.get(record.id);
    if (j === undefined) {
      changes.push({ id: record.id, before: record, after: null, beforeAt: placeIn(before, i) });
    } else if (moved.has(record.id)) {
      changes.push({ id: record.id, before: record, after: after[j], beforeAt: placeIn(before, i), afterAt: placeIn(after, j) });
    } else if (!sameRecord(record, after[j])) {
      changes.push({ id: record.id, before: record, after: after[j] });
    }
  }
  for (let j = start; j < endA; j += 1) {
    if (!atBefore.has(after[j].id)) {
      changes.push({ id: after[j].id, before: null, after: after[j], afterAt: placeIn(after, j) });
    }
  }
  return changes;
}

/** The record changes that turn workspace `before` into `after`. */
export function diffWorkspaces(before: AppData, after: AppData): WorkspaceChange {
  return {
    projects: diffList(before.projects, after.projects),
    tasks: diffList(before.tasks, after.tasks),
    notes: diffList(before.notes, after.notes),
  };
}

/**
 * `now` with the fields that differ between `from` and `to` set as in `to`;
 * a field `to` lacks is dropped. Untouched fields keep what `now` holds.
 */
function carryFields<T extends AnyRecord>(now: T, from: T, to: T): T {
  if (now === from) return to;
  const result = { ...now } as Record<string, unknown>;
  const source = from as unknown as Record<string, unknown>;
  const target = to as unknown as Record<string, unknown>;
  for (const k of new Set([...Object.keys(source), ...Object.keys(target)])) {
    if (source[k] === target[k]) continue;
    if (k in target) result[k] = target[k];
    else delete result[k];
  }
  return result as unknown as T;
}

/** One list with its changes applied in `direction`, or the failure. */
function applyList<T extends AnyRecord>(
  list: readonly T[],
  changes: readonly RecordChange<T>[],
  direction: Direction,
): T[] | null {
  if (changes.length === 0) return list as T[];
  const target = (c: RecordChange<T>) => (direction === "undo" ? c.before : c.after);
  const source = (c: RecordChange<T>) => (direction === "undo" ? c.after : c.before);
  const placeOf = (c: RecordChange<T>) => (direction === "undo" ? c.beforeAt : c.afterAt);

  const index = new Map<string, number>();
  list.forEach((r, i) => index.set(r.id, i));

  const drop = new Set<string>(); // leave the list here (removed, or put elsewhere)
  const replaced = new Map<string, T>();
  const placed: { record: T; at: Place }[] = [];
  for (const c of changes) {
    const to = target(c);
    const from = source(c);
    const at = index.get(c.id);
    const now = at === undefined ? undefined : list[at];
    if (to === null) {
      if (now !== undefined) drop.add(c.id); // already gone: nothing to do
      continue;
    }
    if (from !== null && now === undefined) return null; // its record is gone
    const value = now === undefined || from === null ? to : carryFields(now, from, to);
    const where = placeOf(c);
    if (where && (now === undefined || from !== null)) {
      if (now !== undefined) drop.add(c.id);
      placed.push({ record: value, at: where });
    } else {
      replaced.set(c.id, value);
    }
  }

  // Each placed record follows the record it followed on that side; records
  // placed after one another come out as a chain.
  placed.sort((a, b) => a.at.index - b.at.index);
  const placedIds = new Set(placed.map((p) => p.record.id));
  const kept = new Set<string>();
  for (const r of list) if (!drop.has(r.id)) kept.add(r.id);
  const following = new Map<string | null, T[]>();
  const follow = (prev: string | null, record: T) => following.set(prev, [...(following.get(prev) ?? []), record]);
  for (const p of placed) {
    let prev = p.at.prev;
    if (prev !== null && !kept.has(prev) && !placedIds.has(prev)) {
      // What it followed is gone: it goes after the record that now stands
      // before its old position.
      prev = null;
      for (let i = Math.min(p.at.index, list.length) - 1; i >= 0; i -= 1) {
        if (kept.has(list[i].id)) {
          prev = list[i].id;
          break;
        }
      }
    }
    follow(prev, p.record);
  }

  const out: T[] = [];
  const emitFollowing = (id: string | null) => {
    const stack = [...(following.get(id) ?? [])].reverse();
    while (stack.length > 0) {
      const r = stack.pop() as T;
      out.push(r);
      const next = following.get(r.id);
      if (next) for (let i = next.length - 1; i >= 0; i -= 1) stack.push(next[i]);
    }
  };
  emitFollowing(null);
  for (const r of list) {
    if (drop.has(r.id)) continue;
    out.push(replaced.get(r.id) ?? r);
    emitFollowing(r.id);
  }
  return out;
}

/** The workspace `data` with `change` taken back ("undo") or made again ("redo"). */
export function applyChange(data: AppData, change: WorkspaceChange, direction: Direction): ApplyOutcome {
  const result: AppData = { ...data };
  for (const key of LISTS) {
    const list = applyList<AnyRecord>(data[key], change[key] as RecordChange<AnyRecord>[], direction);
    if (list === null) return { ok: false, missing: key };
    (result as unknown as Record<ListKey, AnyRecord[]>)[key] = list;
  }
  return { ok: true, data: result };
}

/** Two changes in a row as one: `first`, then `second` (used to keep a note's typing in one step). */
export function joinChanges(first: WorkspaceChange, second: WorkspaceChange): WorkspaceChange | null {
  const joined = {} as WorkspaceChange;
  for (const key of LISTS) {
    const a = first[key] as RecordChange<AnyRecord>[];
    const b = second[key] as RecordChange<AnyRecord>[];
    // Only record edits in place join; anything placed keeps its own step.
    if ([...a, ...b].some((c) => c.beforeAt || c.afterAt)) return null;
    const byId = new Map<string, RecordChange<AnyRecord>>(a.map((c) => [c.id, c]));
    for (const c of b) {
      const earlier = byId.get(c.id);
      byId.set(c.id, earlier ? { id: c.id, before: earlier.before, after: c.after } : c);
    }
    (joined as unknown as Record<ListKey, RecordChange<AnyRecord>[]>)[key] = [...byId.values()];
  }
  return joined;
}

// What changed between the workspace the core holds and a newer one, in the
// form that "save_changes" takes: per list, the added or replaced records,
// the removed ids and the moves that bring the order right. Records are
// immutable values, so an unchanged record keeps its identity through every
// operation; fields are compared only where the identity differs.
import type { AppData, Note, Project, Task } from "../model/types";
import { lowerBound } from "../kit/lowerBound";
import { knownReplacements } from "../model/replacedRecords";

export interface Placement {
  id: string;
  /** The record it goes right after; null puts it first. */
  after: string | null;
}

export interface ListChange<T> {
  put?: T[];
  remove?: string[];
  place?: Placement[];
}

export interface ChangeSet {
  projects?: ListChange<Project>;
  tasks?: ListChange<Task>;
  notes?: ListChange<Note>;
}

interface Identified {
  id: string;
}

/** Whether two flat records hold the same fields; an undefined field counts as absent, as in JSON. */
export function sameRecord(a: object, b: object): boolean {
  if (a === b) return true;
  const left = a as Record<string, unknown>;
  const right = b as Record<string, unknown>;
  let defined = 0;
  for (const key in left) {
    if (left[key] === undefined) continue;
    defined += 1;
    if (left[key] !== right[key]) return false;
  }
  for (const key in right) if (right[key] !== undefined) defined -= 1;
  return defined === 0;
}

/** A list that holds one id twice can't be told as a change. */
export const DUPLICATE_ID = "duplicate id";

/**
 * Indexes into `values` of one longest strictly increasing subsequence
 * (patience sorting, O(n log n)).
 */
export function longestIncreasing(values: readonly number[]): number[] {
  const tails: number[] = []; // index of the smallest tail of each length
  const previous = new Array<number>(values.length);
  for (let i = 0; i < values.length; i += 1) {
    const low = lowerBound(tails.length, (k) => values[tails[k]] < values[i]);
    previous[i] = low > 0 ? tails[low - 1] : -1;
    tails[low] = i;
  }
  const out = new Array<number>(tails.length);
  for (let k = tails.length - 1, i = tails.length > 0 ? tails[tails.length - 1] : -1; k >= 0; k -= 1) {
    out[k] = i;
    i = previous[i];
  }
  return out;
}

/**
 * The change that turns `before` into `after`, or null when the two hold the
 * same records in the same order. Put lists new records in their `after`
 * order, so new records that stand at the end in that order need no move.
 * DUPLICATE_ID when the part that differs holds one id twice.
 */
export function listChange<T extends Identified>(
  before: readonly T[],
  after: readonly T[],
): ListChange<T> | null | typeof DUPLICATE_ID {
  if (before === after) return null;
  // A list made from `before` by replacing records in place, each keeping its
  // id (a task crossed off or edited), needs no pass over the whole list.
  const known = knownReplacements(before, after);
  if (known && known.every((i) => before[i].id === after[i].id)) {
    const replaced = known.filter((i) => !sameRecord(before[i], after[i])).map((i) => after[i]);
    return replaced.length > 0 ? { put: replaced } : null;
  }
  const put: T[] = [];

  // The common run at each end, matched by id, keeps its order; the usual
  // change (one record replaced, one added at the front) stays within it.
  let start = 0;
  const shorter = Math.min(before.length, after.length);
  while (start < shorter && before[start].id === after[start].id) start += 1;
  let endBefore = before.length;
  let endAfter = after.length;
  while (endBefore > start && endAfter > start && before[endBefore - 1].id === after[endAfter - 1].id) {
    endBefore -= 1;
    endAfter -= 1;
  }
  const changedInPlace = (i: number, j: number) => {
    if (before[i] !== after[j] && !sameRecord(before[i], after[j])) put.push(after[j]);
  };
  for (let i = 0; i < start; i += 1) changedInPlace(i, i);

  // The middle: what was removed, what is new, and which kept records moved.
  const oldIndex = new Map<string, number>();
  for (let i = start; i < endBefore; i += 1) oldIndex.set(before[i].id, i);
  const middle = after.slice(start, endAfter);
  const isNew = middle.map((record) => !oldIndex.has(record.id));
  const stays = new Set(middle.map((record) => record.id));
  if (oldIndex.size !== endBefore - start || stays.size !== middle.length) return DUPLICATE_ID;
  // A new id may still repeat one of the common runs (the stored list itself
  // holds each id once, so nothing else can).
  const fresh = new Set(middle.filter((_, k) => isNew[k]).map((record) => record.id));
  if (fresh.size > 0) {
    for (let j = 0; j < start; j += 1) if (fresh.has(after[j].id)) return DUPLICATE_ID;
    for (let j = endAfter; j < after.length; j += 1) if (fresh.has(after[j].id)) return DUPLICATE_ID;
  }
  const remove: string[] = [];
  for (let i = start; i < endBefore; i += 1) if (!stays.has(before[i].id)) remove.push(before[i].id);
  middle.forEach((record, k) => {
    if (isNew[k]) put.push(record);
    else changedInPlace(oldIndex.get(record.id) as number, start + k);
  });
  for (let j = endAfter; j < after.length; j += 1) changedInPlace(j - after.length + before.length, j);

  // A new record lands at the end of the list, after every kept one; it can
  // stay there only when nothing kept follows it. The kept records of the
  // longest run in their old order stay; every other record is placed after
  // its neighbour in `after`, in `after` order, which rebuilds that order.
  const tailKept = endAfter < after.length;
  const candidates: number[] = [];
  const rank: number[] = [];
  let newSeen = 0;
  middle.forEach((record, k) => {
    if (!isNew[k]) {
      candidates.push(k);
      rank.push(oldIndex.get(record.id) as number);
    } else if (!tailKept) {
      candidates.push(k);
      rank.push(before.length + newSeen);
      newSeen += 1;
    }
  });
  const staying = new Set(longestIncreasing(rank).map((c) => candidates[c]));
  const place: Placement[] = [];
  middle.forEach((record, k) => {
    if (staying.has(k)) return;
    const j = start + k;
    place.push({ id: record.id, after: j === 0 ? null : after[j - 1].id });
  });

  if (put.length === 0 && remove.length === 0 && place.length === 0) return null;
  const change: ListChange<T> = {};
  if (put.length > 0) change.put = put;
  if (remove.length > 0) change.remove = remove;
  if (place.length > 0) change.place = place;
  return change;
}

/**
 * The change between two workspaces, or null when it can't be told as a
 * change: a list that holds one id twice needs the whole workspace.
 */
export function changeSet(before: AppData, after: AppData): ChangeSet | null {
  const change: ChangeSet = {};
  for (const key of ["projects", "tasks", "notes"] as const) {
    const list = listChange<Identified>(listOf<Identified>(before[key]), listOf<Identified>(after[key]));
    if (list === DUPLICATE_ID) return null;
    if (list) (change as Record<string, ListChange<Identified>>)[key] = list;
  }
  return change;
}

// A workspace from an old source may lack a list; it counts as empty.
function listOf<T>(list: readonly T[] | undefined): readonly T[] {
  return Array.isArray(list) ? list : [];
}

export function isEmptyChange(change: ChangeSet): boolean {
  return change.projects === undefined && change.tasks === undefined && change.notes === undefined;
}

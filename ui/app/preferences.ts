// The display preferences that outlive the page: sort mode and view mode.
import { type KeyValueStore, pageStore, queryParam, readKey, writeKey } from "../kit/storage";
import type { SortMode, ViewMode } from "../tasks/taskList";

export const SORT_KEY = "tickwell-sort-v1";
export const VIEW_KEY = "tickwell-view-v1";

const SORT_MODES: readonly SortMode[] = ["due", "priority", "created", "manual"];

function isSortMode(value: unknown): value is SortMode {
  return SORT_MODES.includes(value as SortMode);
}

function isViewMode(value: unknown): value is ViewMode {
  return value === "list" || value === "board";
}

export function readSortMode(store: KeyValueStore | undefined = pageStore()): SortMode {
  const stored = readKey(SORT_KEY, store);
  return isSortMode(stored) ? stored : "due";
}

export function writeSortMode(mode: SortMode, store: KeyValueStore | undefined = pageStore()): void {
  writeKey(SORT_KEY, mode, store);
}

/** The address's `view` parameter wins over the stored mode and is never written back. */
export function readViewMode(store: KeyValueStore | undefined = pageStore(), search?: string): ViewMode {
  const fromAddress = search === undefined ? queryParam("view") : queryParam("view", search);
  if (isViewMode(fromAddress)) return fromAddress;
  const stored = readKey(VIEW_KEY, store);
  return isViewMode(stored) ? stored : "list";
}

export function writeViewMode(mode: ViewMode, store: KeyValueStore | undefined = pageStore()): void {
  writeKey(VIEW_KEY, mode, store);
}

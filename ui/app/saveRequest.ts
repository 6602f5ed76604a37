// The command that stores one save of the queue: the change since the
// workspace the core holds ("save_changes"), or the whole workspace
// ("save_data") where a change can't say it.
import type { AppData } from "../model/types";
import { wellFormedRecord, wellFormedWorkspace } from "../model/wellFormed";
import { type ChangeSet, changeSet, isEmptyChange, type ListChange } from "./changeSet";
import type { SaveJob } from "./saveQueue";

export type SaveRequest =
  | { command: "save_data"; args: { data: AppData; inboxRequests?: string[] } }
  | { command: "save_changes"; args: { changes: ChangeSet; inboxRequests?: string[] } };

function withRequests<T extends object>(args: T, requests: readonly string[]): T & { inboxRequests?: string[] } {
  return requests.length > 0 ? { ...args, inboxRequests: [...requests] } : args;
}

// Text that isn't valid Unicode would make the core refuse this save and
// every later one, so a lone surrogate that slipped past its entry point goes
// as U+FFFD. Only the records that travel are looked at.
function cleaned<T>(list: ListChange<T> | undefined): ListChange<T> | undefined {
  if (!list?.put) return list;
  return { ...list, put: list.put.map(wellFormedRecord) };
}

/** What to send for `job`; null when there is nothing to store and no request to name. */
export function saveRequest({ base, data, requests, whole }: SaveJob): SaveRequest | null {
  const change = whole || base === null ? null : changeSet(base, data);
  if (change === null) {
    return { command: "save_data", args: withRequests({ data: wellFormedWorkspace(data) }, requests) };
  }
  if (isEmptyChange(change) && requests.length === 0) return null;
  const changes: ChangeSet = {};
  if (change.projects) changes.projects = cleaned(change.projects);
  if (change.tasks) changes.tasks = cleaned(change.tasks);
  if (change.notes) changes.notes = cleaned(change.notes);
  return { command: "save_changes", args: withRequests({ changes }, requests) };
}

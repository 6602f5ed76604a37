// The workspace that earlier versions kept in the page's local storage. It
// is offered to the core once per load and removed after a load succeeds.
import type { AppData } from "../model/types";
import { type KeyValueStore, pageStore, readKey, removeKey } from "../kit/storage";

export const LEGACY_KEY = "tickwell-data-v1";

/** The stored workspace when it parses to an object with `projects` and `tasks` lists; else null. */
export function readLegacyWorkspace(store: KeyValueStore | undefined = pageStore()): AppData | null {
  const text = readKey(LEGACY_KEY, store);
  if (text === null) return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof value !== "object" || value === null) return null;
  const candidate = value as Record<string, unknown>;
  if (!Array.isArray(candidate.projects) || !Array.isArray(candidate.tasks)) return null;
  return candidate as unknown as AppData;
}

export function removeLegacyWorkspace(store: KeyValueStore | undefined = pageStore()): void {
  removeKey(LEGACY_KEY, store);
}

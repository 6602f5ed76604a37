// The automatic check: once per page start, at most once a day against the
// network, never shows anything. Every failure counts as "no newer version".
import { compareVersions } from "./versions";
import type { UpdateHost } from "./host";
import { readKey, writeKey } from "../kit/storage";

export const AUTOCHECK_KEY = "tickwell-autocheck-v1";
export const AUTOCHECK_CACHE_KEY = "tickwell-autocheck-cache-v1";
export const CACHE_LIFETIME_MS = 86_400_000;

/** The part of local storage the check uses. */
export interface PreferenceStore {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

/** The web view's local storage, guarded: unreadable counts as empty. */
export const pagePreferences: PreferenceStore = {
  getItem: (key) => readKey(key),
  setItem: (key, value) => writeKey(key, value),
};

export interface AutoCheckCache {
  ts: number;
  latest: string;
}

/** Automatic checking is off only when the preference says "off". */
export function readAutoCheckPreference(store: PreferenceStore): boolean {
  try {
    return store.getItem(AUTOCHECK_KEY) !== "off";
  } catch {
    return true;
  }
}

export function writeAutoCheckPreference(store: PreferenceStore, on: boolean): void {
  try {
    store.setItem(AUTOCHECK_KEY, on ? "on" : "off");
  } catch {
    // A store that can't be written keeps the default.
  }
}

/** The cache when it holds an object with a time stamp; else none. */
export function readCache(store: PreferenceStore): AutoCheckCache | null {
  try {
    const text = store.getItem(AUTOCHECK_CACHE_KEY);
    if (text === null) return null;
    const value: unknown = JSON.parse(text);
    if (typeof value !== "object" || value === null) return null;
    const { ts, latest } = value as Record<string, unknown>;
    if (typeof ts !== "number" || !Number.isFinite(ts)) return null;
    return { ts, latest: typeof latest === "string" ? latest : String(latest ?? "") };
  } catch {
    return null;
  }
}

/** Fresh for 24 hours; a time stamp in the future counts as fresh. */
export function isCacheFresh(cache: AutoCheckCache, now: number): boolean {
  return now - cache.ts < CACHE_LIFETIME_MS;
}

export interface AutoCheckDeps {
  host: Pick<UpdateHost, "appVersion" | "fetchVersionFile">;
  store: PreferenceStore;
  now: () => number;
}

/** The version file's `version` as text; empty when absent or not text. */
export function versionOf(document: unknown): string {
  if (typeof document !== "object" || document === null) return "";
  const version = (document as Record<string, unknown>).version;
  return typeof version === "string" ? version : "";
}

/** True when a newer version exists. Never fails. */
export async function autoCheckForUpdate({ host, store, now }: AutoCheckDeps): Promise<boolean> {
  try {
    if (!readAutoCheckPreference(store)) return false;
    const current = await host.appVersion();
    const cache = readCache(store);
    if (cache && isCacheFresh(cache, now())) return compareVersions(cache.latest, current) === 1;

    const response = await host.fetchVersionFile();
    if (response.status < 200 || response.status > 299) return false;
    const latest = versionOf(JSON.parse(response.body));
    if (latest === "") return false;
    try {
      store.setItem(AUTOCHECK_CACHE_KEY, JSON.stringify({ ts: now(), latest }));
    } catch {
      // The next start simply asks again.
    }
    return compareVersions(latest, current) === 1;
  } catch {
    return false;
  }
}

// Guarded access to the page's local key-value store: a store that fails
// counts as empty and a failed write is ignored.

export interface KeyValueStore {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

/** The web view's local storage, or undefined where it can't even be reached. */
export function pageStore(): KeyValueStore | undefined {
  try {
    return typeof window === "undefined" ? undefined : window.localStorage;
  } catch {
    return undefined;
  }
}

export function readKey(key: string, store: KeyValueStore | undefined = pageStore()): string | null {
  try {
    return store?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function writeKey(key: string, value: string, store: KeyValueStore | undefined = pageStore()): void {
  try {
    store?.setItem(key, value);
  } catch {
    // A full or locked store only loses a preference.
  }
}

export function removeKey(key: string, store: KeyValueStore | undefined = pageStore()): void {
  try {
    store?.removeItem(key);
  } catch {
    // Nothing to do: the key stays and is read again next time.
  }
}

/** The value of one query parameter of the page's address, or null. */
export function queryParam(name: string, search: string | undefined = currentSearch()): string | null {
  try {
    return new URLSearchParams(search ?? "").get(name);
  } catch {
    return null;
  }
}

function currentSearch(): string | undefined {
  try {
    return typeof window === "undefined" ? undefined : window.location.search;
  } catch {
    return undefined;
  }
}

// The values the page writes into records: ids, timestamps and local dates.

export type RecordKind = "task" | "project" | "note";

const ID_ALPHABET = "0123456789abcdefghijklmnopqrstuvwxyz";

/** "task-1734270000000-k3x9za": the kind, the time in ms, six random base-36 characters. */
export function newId(kind: RecordKind, nowMs: number = Date.now()): string {
  let suffix = "";
  for (let i = 0; i < 6; i += 1) suffix += ID_ALPHABET[Math.floor(Math.random() * ID_ALPHABET.length)];
  return `${kind}-${nowMs}-${suffix}`;
}

/** Makes the id of a new record; `newId` unless a test needs fixed ids. */
export type IdMaker = typeof newId;

/**
 * The id of the task that an inbox request creates, the same every time the
 * request is applied: "task-{ms}-{six base-36 characters}", the time taken
 * from the key's leading number and the characters from a hash of the key.
 */
export function requestTaskId(requestKey: string): string {
  const ms = /^(\d+)-/.exec(requestKey)?.[1] ?? "0";
  // FNV-1a over the key's UTF-16 code units, folded into six base-36 digits.
  let hash = 0x811c9dc5;
  for (let i = 0; i < requestKey.length; i += 1) {
    hash ^= requestKey.charCodeAt(i);
    hash = Math.imul(hash, 0x01000193) >>> 0;
  }
  const suffix = (hash % 36 ** 6).toString(36).padStart(6, "0");
  return `task-${ms}-${suffix}`;
}

/** UTC time as "YYYY-MM-DDTHH:MM:SS.sssZ"; such texts compare correctly as plain text. */
export function nowIso(now: Date = new Date()): string {
  return now.toISOString();
}

function twoDigits(n: number): string {
  return String(n).padStart(2, "0");
}

/** The local calendar date `days` after `from`'s day, as "YYYY-MM-DD" (0 is today). */
export function localDate(days = 0, from: Date = new Date()): string {
  const day = new Date(from.getFullYear(), from.getMonth(), from.getDate() + days);
  return `${day.getFullYear()}-${twoDigits(day.getMonth() + 1)}-${twoDigits(day.getDate())}`;
}

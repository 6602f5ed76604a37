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

// The ordered save loop. The core holds the workspace as it was last
// confirmed (the base); each save carries what changed from there to the
// newest workspace. Changes that arrive while a save runs wait, and go
// together in the next one. A failed save leaves the base where it was, so
// the next save carries its change too.
import type { AppData } from "../model/types";

export type SaveOutcome = { ok: true } | { ok: false; error: string };

export interface SaveJob {
  /** The workspace as the core last confirmed it; null before anything is known. */
  base: AppData | null;
  /** The newest workspace, to be stored. */
  data: AppData;
  /** The keys of inbox requests whose effect `data` holds. */
  requests: readonly string[];
  /** The whole workspace must go, not a change (it replaced the stored one). */
  whole: boolean;
}

export interface SaveQueue {
  /** The workspace as the core has stored it (the load's answer); later changes are told against it. */
  begin(stored: AppData): void;
  /**
   * Asks for `data` to be stored; resolves once a save that holds it has
   * settled. `requests` are the keys of inbox requests whose effect `data`
   * holds; `whole` sends the whole workspace rather than a change.
   */
  enqueue(data: AppData, requests?: readonly string[], whole?: boolean): Promise<void>;
}

interface Options {
  /** Awaited before each save takes the newest workspace, so changes of one frame go as one. */
  beforeSave?: () => Promise<void>;
  describe?: (reason: unknown) => string;
}

export function createSaveQueue(
  save: (job: SaveJob) => Promise<unknown>,
  report: (outcome: SaveOutcome) => void,
  { beforeSave, describe = String }: Options = {},
): SaveQueue {
  let base: AppData | null = null;
  let wanted: { data: AppData; requests: readonly string[] } | null = null;
  let wholeDue = false;
  let waiting: Array<() => void> = [];
  let running = false;

  async function drain() {
    running = true;
    try {
      while (wanted !== null) {
        if (beforeSave) await beforeSave();
        const job: SaveJob = { base, data: wanted.data, requests: wanted.requests, whole: wholeDue };
        const settled = waiting;
        wanted = null;
        waiting = [];
        wholeDue = false;
        try {
          await Promise.resolve().then(() => save(job));
          base = job.data;
          report({ ok: true });
        } catch (reason) {
          if (job.whole) wholeDue = true;
          report({ ok: false, error: describe(reason) });
        }
        for (const resolve of settled) resolve();
      }
    } finally {
      running = false;
    }
  }

  return {
    begin(stored) {
      base = stored;
    },
    enqueue(data, requests = [], whole = false) {
      wanted = { data, requests };
      if (whole) wholeDue = true;
      const done = new Promise<void>((resolve) => waiting.push(resolve));
      if (!running) void drain();
      return done;
    },
  };
}

export function unsavedMessage(error: string): string {
  return `Changes are not saved: ${error}`;
}

// The ordered save loop: every change becomes one save of the whole
// workspace, strictly after the one before has settled.
import type { AppData } from "../model/types";

export type SaveOutcome = { ok: true } | { ok: false; error: string };

export interface SaveQueue {
  /**
   * Appends one save of `data`; resolves once that save has settled.
   * `requests` are the keys of inbox requests whose effect `data` holds.
   */
  enqueue(data: AppData, requests?: readonly string[]): Promise<void>;
}

export function createSaveQueue(
  save: (data: AppData, requests: readonly string[]) => Promise<unknown>,
  report: (outcome: SaveOutcome) => void,
  describe: (reason: unknown) => string = String,
): SaveQueue {
  let tail: Promise<void> = Promise.resolve();
  return {
    enqueue(data, requests = []) {
      tail = tail.then(() =>
        Promise.resolve()
          .then(() => save(data, requests))
          .then(
            () => report({ ok: true }),
            (reason: unknown) => report({ ok: false, error: describe(reason) }),
          ),
      );
      return tail;
    },
  };
}

export function unsavedMessage(error: string): string {
  return `Changes are not saved: ${error}`;
}

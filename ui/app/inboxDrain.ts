// The inbox drain loop: one drain at once, then one every 3000 ms until
// stopped, each taking the waiting requests from the core. Drains may
// overlap; every answer is applied on arrival. A streak of failures is logged
// and signalled once; the next answer ends it. Request files that the core
// has to leave waiting for good are signalled when their number grows.
import type { InboxEntry } from "../model/types";

export const DRAIN_INTERVAL_MS = 3000;

/** One answer of `take_inbox_entries` asked with "countRefused". */
export interface InboxAnswer {
  entries: InboxEntry[];
  /** Request files that stay waiting because they can't be read. */
  refused: number;
}

/** Reads either answer form: the plain list, or the list with the refused count. */
export function readInboxAnswer(answer: InboxEntry[] | InboxAnswer): InboxAnswer {
  return Array.isArray(answer) ? { entries: answer, refused: 0 } : answer;
}

export interface DrainHooks {
  take: () => Promise<InboxAnswer>;
  /** An answer with nothing refused: the inbox is fine again (clears `inboxTrouble`). */
  onAnswer: () => void;
  /** More request files stay refused than the last answer said (log it, light the dot). */
  onRefused: (count: number) => void;
  /** A non-empty batch, to apply to the workspace as it is now. */
  apply: (entries: InboxEntry[]) => void;
  /** The first failure of a streak (log it, light the dot). */
  onStreakStart: (reason: unknown) => void;
}

export interface InboxDrain {
  /** One drain; resolves when its answer or failure has been handled. */
  drain: () => Promise<void>;
  /** Ends the loop; answers still on their way are dropped. */
  stop: () => void;
}

export function createInboxDrain(hooks: DrainHooks): InboxDrain {
  let failing = false;
  let live = true;
  let refusedBefore = 0;
  const drain = () =>
    hooks.take().then(
      ({ entries, refused }) => {
        if (!live) return;
        failing = false;
        // While files stay refused the trouble stays; it is signalled again
        // only when another one joins them, not at every drain.
        if (refused === 0) hooks.onAnswer();
        else if (refused > refusedBefore) hooks.onRefused(refused);
        refusedBefore = refused;
        if (entries.length > 0) hooks.apply(entries);
      },
      (reason: unknown) => {
        if (!live || failing) return;
        failing = true;
        hooks.onStreakStart(reason);
      },
    );
  return {
    drain,
    stop: () => {
      live = false;
    },
  };
}

/** Starts draining: once now, then every `interval` ms whether or not the last drain has answered. */
export function startInboxDrain(hooks: DrainHooks, interval: number = DRAIN_INTERVAL_MS): () => void {
  const loop = createInboxDrain(hooks);
  void loop.drain();
  const timer = setInterval(() => void loop.drain(), interval);
  return () => {
    clearInterval(timer);
    loop.stop();
  };
}

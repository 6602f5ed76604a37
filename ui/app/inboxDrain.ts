// The inbox drain loop: one drain at once, then one every 3000 ms until
// stopped, each taking the waiting requests from the core. Drains may
// overlap; every answer is applied on arrival. A streak of failures is logged
// and signalled once; the next answer ends it.
import type { InboxEntry } from "../model/types";

export const DRAIN_INTERVAL_MS = 3000;

export interface DrainHooks {
  take: () => Promise<InboxEntry[]>;
  /** An answer arrived: the inbox can be read again (clears `inboxTrouble`). */
  onAnswer: () => void;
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
  const drain = () =>
    hooks.take().then(
      (entries) => {
        if (!live) return;
        failing = false;
        hooks.onAnswer();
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

// Which inbox requests this page has applied, and which of those no
// successful save has yet named to the core. The core keeps handing a request
// over until a save names it, so the page skips what it has applied and names
// every applied request with each save until one succeeds.
import type { InboxEntry } from "../model/types";

export interface RequestLedger {
  /** The entries not applied yet in this run, in order; entries without a key always count as new. */
  fresh(entries: readonly InboxEntry[]): InboxEntry[];
  /** Records the entries as applied; call before the change that applies them is saved. */
  markApplied(entries: readonly InboxEntry[]): void;
  /** Keys applied but not yet named by a successful save, in the order applied. */
  pending(): string[];
  /** A save that named these keys has committed. */
  acknowledge(keys: readonly string[]): void;
}

export function createRequestLedger(): RequestLedger {
  const applied = new Set<string>();
  const unacknowledged = new Set<string>();
  return {
    fresh(entries) {
      const seen = new Set<string>();
      return entries.filter((entry) => {
        if (entry.request === undefined) return true;
        if (applied.has(entry.request) || seen.has(entry.request)) return false;
        seen.add(entry.request);
        return true;
      });
    },
    markApplied(entries) {
      for (const entry of entries) {
        if (entry.request === undefined) continue;
        applied.add(entry.request);
        unacknowledged.add(entry.request);
      }
    },
    pending: () => [...unacknowledged],
    acknowledge(keys) {
      for (const key of keys) unacknowledged.delete(key);
    },
  };
}

// What each project link in the sidebar shows beside its project: its open
// count and whether it is the scope. A link reads both from this store, so a
// count that changes or a switch of project redraws the links it touches
// alone, and a click elsewhere doesn't go through the whole list of projects
// (hundreds in a large workspace).
import { useSyncExternalStore } from "react";
import type { Scope } from "../tasks/taskList";

export interface LinkState {
  /** Open tasks by project id. */
  counts: ReadonlyMap<string, number>;
  scope: Scope;
}

export interface LinkStore {
  /** The open tasks of project `id`. */
  count(id: string): number;
  /** Whether project `id` is the scope. */
  active(id: string): boolean;
  subscribe(listener: () => void): () => void;
  /** Takes the newest state and tells every link that reads it. */
  set(state: LinkState): void;
}

export function createLinkStore(initial: LinkState): LinkStore {
  let state = initial;
  const listeners = new Set<() => void>();
  return {
    count: (id) => state.counts.get(id) ?? 0,
    active: (id) => state.scope === id,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    set(next) {
      if (next.counts === state.counts && next.scope === state.scope) return;
      state = next;
      for (const listener of listeners) listener();
    },
  };
}

/** The count and the active mark of project `id`; the component redraws when either changes. */
export function useProjectLink(store: LinkStore, id: string): { open: number; active: boolean } {
  const open = useSyncExternalStore(store.subscribe, () => store.count(id));
  const active = useSyncExternalStore(store.subscribe, () => store.active(id));
  return { open, active };
}

// The one-off checks at start that may light the dot on "Data".
import type { SyncState } from "../model/types";

export function newerSnapshot(state: Pick<SyncState, "remoteSavedAt" | "lastSeen">): boolean {
  const remote = state.remoteSavedAt;
  return typeof remote === "number" && remote !== 0 && remote > (state.lastSeen ?? 0);
}

export interface StatusCheckHooks {
  getSyncState: () => Promise<SyncState>;
  /** The automatic update check; resolves true when a newer version exists. */
  checkForUpdate?: () => Promise<boolean>;
  onNewerSnapshot: () => void;
  onNewRelease: () => void;
}

/** Runs both checks side by side; a failure of either shows nothing. */
export function runStatusChecks(hooks: StatusCheckHooks): Promise<void> {
  const sync = hooks
    .getSyncState()
    .then((state) => {
      if (newerSnapshot(state)) hooks.onNewerSnapshot();
    })
    .catch(() => {});
  const update = (hooks.checkForUpdate ?? (() => Promise.resolve(false)))()
    .then((found) => {
      if (found) hooks.onNewRelease();
    })
    .catch(() => {});
  return Promise.all([sync, update]).then(() => {});
}

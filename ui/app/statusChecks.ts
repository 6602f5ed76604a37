// The one-off checks at start that may light the dot on "Data".
import type { SyncState } from "../model/types";
import { syncWaiting } from "../settings/dataFiles";

export function newerSnapshot(
  state: Pick<SyncState, "remoteSavedAt" | "lastSeen" | "newToDevice" | "conflictFiles">,
): boolean {
  return syncWaiting(state);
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

// Pure pieces of the settings panel's export and sync display.

/** The proposed export file name, dated by the current day in UTC. */
export function exportFileName(now: Date): string {
  return `tickwell-export-${now.toISOString().slice(0, 10)}.json`;
}

export interface SyncStateView {
  folder?: string | null;
  lastSeen?: number | null;
  remoteSavedAt?: number | null;
  remoteDevice?: string | null;
  newToDevice?: boolean;
  conflictFiles?: number;
}

export type SyncBlock =
  | { kind: "no-folder" }
  | { kind: "newer"; folder: string; savedAt: number; device: string | null; conflictFiles: number }
  | { kind: "up-to-date"; folder: string; savedAt: number }
  | { kind: "no-snapshot"; folder: string };

/**
 * Whether the sync folder holds something to merge: work new to this device
 * (the core compares contents, so a clock ahead or behind can't hide it), or
 * copies the sync service kept. A core that doesn't say falls back on the
 * snapshot's time against the last one seen here.
 */
export function syncWaiting(state: SyncStateView): boolean {
  if ((state.conflictFiles ?? 0) > 0) return true;
  if (typeof state.newToDevice === "boolean") return state.newToDevice;
  const savedAt = state.remoteSavedAt ?? 0;
  return savedAt !== 0 && savedAt > (state.lastSeen ?? 0);
}

/** Which of the sync block's four forms a stored sync state shows. */
export function chooseSyncBlock(state: SyncStateView | null): SyncBlock {
  const folder = state?.folder;
  if (!state || !folder) return { kind: "no-folder" };
  const savedAt = state.remoteSavedAt ?? 0;
  if (syncWaiting(state)) {
    return {
      kind: "newer",
      folder,
      savedAt,
      device: state.remoteDevice ? state.remoteDevice : null,
      conflictFiles: state.conflictFiles ?? 0,
    };
  }
  if (!savedAt) return { kind: "no-snapshot", folder };
  return { kind: "up-to-date", folder, savedAt };
}

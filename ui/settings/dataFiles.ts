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
}

export type SyncBlock =
  | { kind: "no-folder" }
  | { kind: "newer"; folder: string; savedAt: number; device: string | null }
  | { kind: "up-to-date"; folder: string; savedAt: number }
  | { kind: "no-snapshot"; folder: string };

/** Which of the sync block's four forms a stored sync state shows. */
export function chooseSyncBlock(state: SyncStateView | null): SyncBlock {
  const folder = state?.folder;
  if (!state || !folder) return { kind: "no-folder" };
  const savedAt = state.remoteSavedAt ?? 0;
  if (!savedAt) return { kind: "no-snapshot", folder };
  if (savedAt > (state.lastSeen ?? 0)) {
    return { kind: "newer", folder, savedAt, device: state.remoteDevice ? state.remoteDevice : null };
  }
  return { kind: "up-to-date", folder, savedAt };
}

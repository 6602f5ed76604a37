// The workspace records as the core hands them to the page. Keys and types
// mirror the stored JSON form exactly; the page never adds keys of its own.

export type Priority = "low" | "medium" | "high";

export interface Project {
  id: string;
  name: string;
  description: string;
  /** Free text kept by earlier versions; moved into notes on load and left empty. */
  notes: string;
  /** "#rrggbb" from the project palette. */
  color: string;
  createdAt: string;
}

export interface Task {
  id: string;
  projectId: string;
  title: string;
  note: string;
  /** Local calendar date "YYYY-MM-DD", or "" for none. */
  dueDate: string;
  priority: Priority;
  completed: boolean;
  createdAt: string;
  completedAt?: string | null;
  /** Local date and time "YYYY-MM-DDTHH:MM" of the reminder, or null for none. */
  remindAt: string | null;
  /** The stored repeat rule ("weekly", "every 2 weeks", …), or null when the task doesn't repeat. */
  repeat: string | null;
}

export interface Note {
  id: string;
  projectId: string;
  title: string;
  body: string;
  createdAt: string;
  updatedAt: string;
}

export interface AppData {
  projects: Project[];
  tasks: Task[];
  notes: Note[];
}

/** One checked request taken from the inbox folder; `source` is its file name. */
export interface InboxEntry {
  id: string;
  action: string;
  project: string | null;
  title: string | null;
  note: string | null;
  dueDate: string | null;
  priority: string | null;
  /** The stored rule, "" to clear it, or null to leave it. */
  repeat?: string | null;
  /** "YYYY-MM-DDTHH:MM", "" to clear it, or null to leave it. */
  remindAt?: string | null;
  source: string;
  /**
   * The core's key for the request, kept on record until a save names it;
   * the same request handed over again has the same key.
   */
  request?: string;
}

export interface SyncState {
  folder: string | null;
  lastSeen: number;
  remoteSavedAt: number | null;
  remoteDevice: string | null;
  /** The snapshot holds work this device has not merged yet, whatever the clocks say. */
  newToDevice?: boolean;
  /** Copies of the snapshot that the sync service kept when two devices wrote at once. */
  conflictFiles?: number;
  /** Bring in changes from other devices without a click. */
  autoMerge?: boolean;
}

export interface MergeCounts {
  added: number;
  changed: number;
  removed: number;
}

/** What a merge of the sync folder brought into this device's workspace. */
export interface MergeReport {
  device: string;
  projects: MergeCounts;
  tasks: MergeCounts;
  notes: MergeCounts;
  taskConflicts: number;
  noteConflicts: number;
  conflictFiles: number;
}

export interface SyncMergeAnswer extends MergeReport {
  data: AppData;
  /** The backup of the workspace as it was before the merge. */
  safetyBackup?: string;
}

export interface QuickCaptureState {
  accelerator: string;
  active: boolean;
}

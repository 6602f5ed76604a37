// The texts of the notices that offer to take a change back.
import type { ListKey } from "./recordChanges";
import type { Direction } from "./recordChanges";

export const UNDO_LABEL = "Undo";
export const TASK_DELETED = "Task deleted";
export const TASK_COMPLETED = "Task completed";
export const NOTE_DELETED = "Note deleted";
export const WORKSPACE_IMPORTED = "Workspace imported";
export const SNAPSHOT_LOADED = "Snapshot loaded";
export const BACKUP_RESTORED = "Previous workspace restored";

const count = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

export function projectDeleted(name: string, tasks: number): string {
  return tasks === 0 ? `Project “${name}” deleted` : `Project “${name}” deleted with ${count(tasks, "task", "tasks")}`;
}

export function completedCleared(n: number): string {
  return `${count(n, "completed task", "completed tasks")} cleared`;
}

const RECORD_NAMES: Record<ListKey, string> = { projects: "project", tasks: "task", notes: "note" };

/** An undo or redo that no longer applies: the record it has to change is gone. */
export function stepSkipped(direction: Direction, missing: ListKey): string {
  return `${direction === "undo" ? "Undo" : "Redo"} skipped: the ${RECORD_NAMES[missing]} no longer exists`;
}

export function restoreFailed(error: string): string {
  return `The backup couldn't be restored: ${error}`;
}

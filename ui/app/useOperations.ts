// The root's workspace operations. Each builds a new workspace value through
// `update`, which saves it. Dialogs and panels receive these functions.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { AppData } from "../model/types";
import { wellFormedWorkspace } from "../model/wellFormed";
import { addNote, createNote, deleteNote, updateNote } from "../notes/noteRules";
import type { Update, UserUpdate } from "./useUndo";
import { completedCleared, NOTE_DELETED, TASK_COMPLETED } from "./undoNotices";
import {
  clearCompletedPrompt,
  completedInScope,
  type DropSide,
  moveTask,
  removeTasks,
  replaceTask,
  type Scope,
  type StatusFilter,
  toggledTask,
} from "../tasks/taskList";
import { crossOff } from "../tasks/repeating";

/** How long the "Done" label stays on a task just crossed off. */
export const DONE_POP_MS = 650;

/**
 * `update` records each change as one undo step; `replace` is the plain
 * update, for changes that are not the user's own (an import, a snapshot).
 */
export function useOperations(
  update: UserUpdate,
  replace: Update,
  current: () => AppData,
  scope: Scope,
  statusFilter: StatusFilter,
) {
  const [donePopTaskId, setDonePopTaskId] = useState<string | null>(null);
  const popTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(popTimer.current), []);
  const scopeRef = useRef(scope);
  scopeRef.current = scope;
  const filterRef = useRef(statusFilter);
  filterRef.current = statusFilter;

  const toggleTask = useCallback(
    (id: string) => {
      const task = current().tasks.find((t) => t.id === id);
      const completedNow = task !== undefined && !task.completed;
      // Crossed off under "Active", the task leaves the list: the notice says where it went.
      const leavesView = completedNow && filterRef.current === "active";
      // One undo step, also for a task that repeats and gains its next occurrence.
      const change = completedNow
        ? (data: AppData) => crossOff(data, id)
        : (data: AppData) => replaceTask(data, id, toggledTask);
      update(change, leavesView ? { notice: TASK_COMPLETED } : undefined);
      if (!completedNow) return;
      setDonePopTaskId(id);
      clearTimeout(popTimer.current);
      popTimer.current = setTimeout(() => setDonePopTaskId(null), DONE_POP_MS);
    },
    [update, current],
  );

  /** Crosses off an open task (a reminder's "Done"); a task gone or done already is left alone. */
  const crossOffTask = useCallback(
    (id: string) => {
      const task = current().tasks.find((t) => t.id === id);
      if (task && !task.completed) toggleTask(id);
    },
    [toggleTask, current],
  );

  const clearCompleted = useCallback(() => {
    const done = completedInScope(current().tasks, scopeRef.current);
    if (done.length === 0) return;
    if (!window.confirm(clearCompletedPrompt(done.length))) return;
    const ids = new Set(done.map((t) => t.id));
    update((data) => removeTasks(data, ids), { notice: completedCleared(ids.size) });
  }, [update, current]);

  const moveTaskTo = useCallback(
    (draggedId: string, targetId: string, side: DropSide, groupedBoard: boolean) => {
      update((data) => moveTask(data, draggedId, targetId, side, groupedBoard));
    },
    [update],
  );

  /** The note operations handed to the project notes block of `projectId`. */
  const notesFor = useCallback(
    (projectId: string) => ({
      onAdd: () => {
        const note = createNote(projectId);
        update((data) => addNote(data, note));
        return note.id;
      },
      // The commits of one stretch of typing in a note undo as one step.
      onUpdate: (id: string, body: string) => void update((data) => updateNote(data, id, body), { joinKey: `note:${id}` }),
      onDelete: (id: string) => void update((data) => deleteNote(data, id), { notice: NOTE_DELETED }),
    }),
    [update],
  );

  /** Replaces the whole workspace as it stands (an import or a sync snapshot). */
  // The core has stored it already; it goes back whole, as it stands.
  const replaceWorkspace = useCallback(
    (data: AppData) => void replace(() => wellFormedWorkspace(data), { whole: true }),
    [replace],
  );

  return useMemo(
    () => ({ donePopTaskId, toggleTask, crossOffTask, clearCompleted, moveTaskTo, notesFor, replaceWorkspace }),
    [donePopTaskId, toggleTask, crossOffTask, clearCompleted, moveTaskTo, notesFor, replaceWorkspace],
  );
}

// The root's workspace operations. Each builds a new workspace value through
// `update`, which saves it. Dialogs and panels receive these functions.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { AppData } from "../model/types";
import { wellFormedWorkspace } from "../model/wellFormed";
import { addNote, createNote, deleteNote, updateNote } from "../notes/noteRules";
import {
  clearCompletedPrompt,
  completedInScope,
  type DropSide,
  moveTask,
  removeTasks,
  replaceTask,
  type Scope,
  toggledTask,
} from "../tasks/taskList";

/** How long the "Done" label stays on a task just crossed off. */
export const DONE_POP_MS = 650;

type Update = (change: (current: AppData) => AppData, options?: { whole?: boolean }) => AppData;

export function useOperations(update: Update, current: () => AppData, scope: Scope) {
  const [donePopTaskId, setDonePopTaskId] = useState<string | null>(null);
  const popTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(popTimer.current), []);
  const scopeRef = useRef(scope);
  scopeRef.current = scope;

  const toggleTask = useCallback(
    (id: string) => {
      let completedNow = false;
      update((data) =>
        replaceTask(data, id, (t) => {
          completedNow = !t.completed;
          return toggledTask(t);
        }),
      );
      if (!completedNow) return;
      setDonePopTaskId(id);
      clearTimeout(popTimer.current);
      popTimer.current = setTimeout(() => setDonePopTaskId(null), DONE_POP_MS);
    },
    [update],
  );

  const clearCompleted = useCallback(() => {
    const done = completedInScope(current().tasks, scopeRef.current);
    if (done.length === 0) return;
    if (!window.confirm(clearCompletedPrompt(done.length))) return;
    const ids = new Set(done.map((t) => t.id));
    update((data) => removeTasks(data, ids));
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
      onUpdate: (id: string, body: string) => void update((data) => updateNote(data, id, body)),
      onDelete: (id: string) => void update((data) => deleteNote(data, id)),
    }),
    [update],
  );

  /** Replaces the whole workspace as it stands (an import or a sync snapshot). */
  // The core has stored it already; it goes back whole, as it stands.
  const replaceWorkspace = useCallback(
    (data: AppData) => void update(() => wellFormedWorkspace(data), { whole: true }),
    [update],
  );

  return useMemo(
    () => ({ donePopTaskId, toggleTask, clearCompleted, moveTaskTo, notesFor, replaceWorkspace }),
    [donePopTaskId, toggleTask, clearCompleted, moveTaskTo, notesFor, replaceWorkspace],
  );
}

// The undo and redo stacks of this run. A step is either a change to records
// made by the user's hand, or the restore of a safety backup (after an import
// or a snapshot load), which the core does and which is undone by restoring
// the backup that the restore itself took.
import { isEmptyChange, joinChanges, type WorkspaceChange } from "./recordChanges";

export type Step =
  | {
      kind: "records";
      change: WorkspaceChange;
      /** Steps with the same key in a row join into one (a note's body typed in several commits). */
      joinKey?: string;
    }
  | {
      kind: "backup";
      /** The backup file that takes the workspace to the other side of this step. */
      path: string;
    };

export interface History {
  undo: readonly Step[];
  redo: readonly Step[];
  /** The top undo step was just recorded (not undone and redone since), so it may join the next one. */
  joinable: boolean;
}

/** Steps kept; older ones are forgotten. */
export const HISTORY_LIMIT = 200;

export const EMPTY_HISTORY: History = { undo: [], redo: [], joinable: false };

function capped(steps: readonly Step[]): readonly Step[] {
  return steps.length > HISTORY_LIMIT ? steps.slice(steps.length - HISTORY_LIMIT) : steps;
}

/** A new step by the user's hand: it goes on top and the redo stack is emptied. */
export function recordStep(history: History, step: Step): History {
  if (step.kind === "records" && isEmptyChange(step.change)) return history;
  const top = history.undo[history.undo.length - 1];
  if (
    history.joinable &&
    step.kind === "records" &&
    step.joinKey !== undefined &&
    top?.kind === "records" &&
    top.joinKey === step.joinKey
  ) {
    const change = joinChanges(top.change, step.change);
    if (change) return { undo: [...history.undo.slice(0, -1), { ...top, change }], redo: [], joinable: true };
  }
  return { undo: capped([...history.undo, step]), redo: [], joinable: true };
}

/** The step to undo, and the history without it; null when there is none. */
export function takeUndo(history: History): { step: Step; rest: History } | null {
  const step = history.undo[history.undo.length - 1];
  if (!step) return null;
  return { step, rest: { ...history, undo: history.undo.slice(0, -1), joinable: false } };
}

/** The step to redo, and the history without it; null when there is none. */
export function takeRedo(history: History): { step: Step; rest: History } | null {
  const step = history.redo[history.redo.length - 1];
  if (!step) return null;
  return { step, rest: { ...history, redo: history.redo.slice(0, -1), joinable: false } };
}

/** After an undo: the step (possibly with a new backup path) waits to be redone. */
export function undone(history: History, step: Step): History {
  return { ...history, redo: capped([...history.redo, step]), joinable: false };
}

/** After a redo: the step is back on top of the undo stack; what else waits to be redone stays. */
export function redone(history: History, step: Step): History {
  return { ...history, undo: capped([...history.undo, step]), joinable: false };
}

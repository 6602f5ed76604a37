// Undo and redo for the root: every change by the user's hand goes through
// `userUpdate`, which records it as record changes; Ctrl+Z and the notice's
// "Undo" take the newest one back onto the workspace as it is now. Changes
// from elsewhere (inbox requests) go through the plain `update` and are never
// taken back, but stay in place when a step around them is undone.
import { useCallback, useMemo, useRef } from "react";
import { errorText } from "../bridge";
import type { AppData } from "../model/types";
import { type NoticeBoard, notices } from "../kit/notices";
import { type ApplyOutcome, applyChange, diffWorkspaces, type Direction } from "./recordChanges";
import { EMPTY_HISTORY, type History, recordStep, redone, type Step, takeRedo, takeUndo, undone } from "./undoHistory";
import { BACKUP_RESTORED, restoreFailed, stepSkipped, UNDO_LABEL } from "./undoNotices";
import type { UpdateOptions } from "./useWorkspace";

export interface UserUpdateOptions {
  /** A notice offering "Undo" for this change. */
  notice?: string;
  /** Changes with the same key in a row make one step. */
  joinKey?: string;
}

export type Update = (change: (current: AppData) => AppData, options?: UpdateOptions) => AppData;
export type UserUpdate = (change: (current: AppData) => AppData, options?: UserUpdateOptions) => AppData;

/**
 * Puts back the workspace held in the backup file `path` (through the core)
 * and answers the path of the safety backup that this took.
 */
export type RestoreBackup = (path: string) => Promise<string>;

export interface Undo {
  userUpdate: UserUpdate;
  undo: () => void;
  redo: () => void;
  /**
   * After an import or a snapshot load: the steps before it are forgotten
   * (they belong to the workspace it replaced), and the notice `text` offers
   * to restore the safety backup at `backup`.
   */
  replaced: (text: string, backup: string | undefined) => void;
}

export function useUndo(update: Update, current: () => AppData, restoreBackup: RestoreBackup, board: NoticeBoard = notices): Undo {
  const history = useRef<History>(EMPTY_HISTORY);
  // The notice that offers an undo; it goes when another step takes its place.
  const offer = useRef<number | null>(null);
  // A backup restore is on its way: further undos wait for it to end.
  const restoring = useRef(false);
  const latest = useRef({ update, current, restoreBackup, board });
  latest.current = { update, current, restoreBackup, board };

  const withdrawOffer = () => {
    if (offer.current !== null) latest.current.board.dismiss(offer.current);
    offer.current = null;
  };

  const runBackupStep = useCallback((path: string, done: (step: Step) => void, doneText?: string, failed?: () => void) => {
    const { restoreBackup: restore, board: b } = latest.current;
    restoring.current = true;
    restore(path).then(
      (backup) => {
        restoring.current = false;
        done({ kind: "backup", path: backup });
        if (doneText) b.show(doneText);
      },
      (reason: unknown) => {
        restoring.current = false;
        failed?.();
        b.show(restoreFailed(errorText(reason)));
      },
    );
  }, []);

  const step = useCallback(
    (direction: Direction) => {
      if (restoring.current) return;
      const taken = direction === "undo" ? takeUndo(history.current) : takeRedo(history.current);
      if (!taken) return;
      history.current = taken.rest;
      withdrawOffer();
      const back = (s: Step) => {
        history.current = direction === "undo" ? undone(history.current, s) : redone(history.current, s);
      };
      if (taken.step.kind === "backup") {
        // A restore that fails leaves the step where it was, to be tried again.
        const restore = taken.step;
        const keep = () => {
          history.current = direction === "undo" ? redone(history.current, restore) : undone(history.current, restore);
        };
        runBackupStep(restore.path, back, undefined, keep);
        return;
      }
      const { change } = taken.step;
      let outcome: ApplyOutcome | null = null;
      latest.current.update((data) => {
        const applied = applyChange(data, change, direction);
        outcome = applied;
        return applied.ok ? applied.data : data;
      });
      const result = outcome as ApplyOutcome | null;
      if (result === null) return;
      if (result.ok) back(taken.step);
      // A step that no longer applies is dropped; the one before it is still there.
      else latest.current.board.show(stepSkipped(direction, result.missing));
    },
    [runBackupStep],
  );

  const undo = useCallback(() => step("undo"), [step]);
  const redo = useCallback(() => step("redo"), [step]);

  const userUpdate = useCallback<UserUpdate>(
    (change, options = {}) => {
      const before = latest.current.current();
      const next = latest.current.update(change);
      if (next === before) return next;
      history.current = recordStep(history.current, {
        kind: "records",
        change: diffWorkspaces(before, next),
        joinKey: options.joinKey,
      });
      withdrawOffer();
      if (options.notice) offer.current = latest.current.board.show(options.notice, { label: UNDO_LABEL, run: undo });
      return next;
    },
    [undo],
  );

  const replaced = useCallback(
    (text: string, backup: string | undefined) => {
      history.current = EMPTY_HISTORY;
      withdrawOffer();
      if (backup === undefined) {
        latest.current.board.show(text);
        return;
      }
      const restore = () => {
        if (restoring.current) return;
        // The restore is a step of its own: undoing it brings the replacement back.
        runBackupStep(backup, (s) => (history.current = recordStep(history.current, s)), BACKUP_RESTORED);
      };
      offer.current = latest.current.board.show(text, { label: UNDO_LABEL, run: restore });
    },
    [runBackupStep],
  );

  return useMemo(() => ({ userUpdate, undo, redo, replaced }), [userUpdate, undo, redo, replaced]);
}

// The root's hold on the workspace: the load at start and on every retry,
// the one working copy, and the ordered save of every change to it.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { errorText, inShell, invoke } from "../bridge";
import type { AppData } from "./types";
import { readLegacyWorkspace, removeLegacyWorkspace } from "./legacy";
import { migrateProjectNotes } from "./migrateNotes";
import { createSaveQueue, unsavedMessage } from "./saveQueue";
import { seedWorkspace } from "./seed";
import { afterNextFrame } from "./frames";
import { wellFormedWorkspace } from "./wellFormed";

export interface WorkspaceHold {
  workspace: AppData;
  /** The workspace has been loaded (at once outside the shell). */
  ready: boolean;
  /** The load's failure text before `ready`; the unsaved-changes line after it. */
  storageMessage: string | null;
  /** Runs the load again ("Try again"). */
  retry: () => void;
  /**
   * Replaces the workspace with `change` applied to the newest value; inside
   * the shell every replacement is saved, in order. Returns the new value.
   */
  update: (change: (current: AppData) => AppData) => AppData;
  /** The newest workspace value, also between renders. */
  current: () => AppData;
}

export function useWorkspace(shell: boolean = inShell()): WorkspaceHold {
  const [workspace, setWorkspace] = useState<AppData>(() => seedWorkspace());
  const [ready, setReady] = useState(!shell);
  const [storageMessage, setStorageMessage] = useState<string | null>(null);
  const [loadAttempt, setLoadAttempt] = useState(0);
  const newest = useRef(workspace);
  const live = useRef(true);
  const savingStarted = useRef(false);

  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);

  const queue = useMemo(
    () =>
      createSaveQueue(
        // Each save still starts in order, right after the one before, but
        // only once the change is on screen: turning a large workspace into
        // the command's text takes longer than a frame. Text that isn't valid
        // Unicode would make the core refuse this save and every later one,
        // so a lone surrogate that slipped past its entry point goes as U+FFFD.
        (data) => afterNextFrame().then(() => invoke("save_data", { data: wellFormedWorkspace(data) })),
        (outcome) => {
          if (!live.current) return;
          setStorageMessage(outcome.ok ? null : unsavedMessage(outcome.error));
        },
        errorText,
      ),
    [],
  );

  useEffect(() => {
    if (!shell) return;
    let current = true;
    setStorageMessage(null);
    const legacy = readLegacyWorkspace();
    const initialData = legacy ? wellFormedWorkspace(legacy) : seedWorkspace();
    invoke<AppData>("load_data", { initialData }).then(
      (answer) => {
        if (!current) return;
        const loaded = migrateProjectNotes(wellFormedWorkspace(answer));
        removeLegacyWorkspace();
        newest.current = loaded;
        setWorkspace(loaded);
        setReady(true);
        // The loaded workspace goes straight back, so a migration is stored at once.
        if (!savingStarted.current) {
          savingStarted.current = true;
          void queue.enqueue(loaded);
        }
      },
      (reason: unknown) => {
        if (current) setStorageMessage(errorText(reason));
      },
    );
    return () => {
      current = false;
    };
  }, [shell, loadAttempt, queue]);

  const retry = useCallback(() => setLoadAttempt((n) => n + 1), []);

  const update = useCallback(
    (change: (current: AppData) => AppData) => {
      const before = newest.current;
      const next = change(before);
      if (next === before) return before;
      newest.current = next;
      setWorkspace(next);
      if (shell && savingStarted.current) void queue.enqueue(next);
      return next;
    },
    [shell, queue],
  );

  const current = useCallback(() => newest.current, []);

  return { workspace, ready, storageMessage, retry, update, current };
}

// The root's hold on the workspace: the load at start and on every retry,
// the one working copy, and the ordered save of every change to it.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { errorText, inShell, invoke } from "../bridge";
import type { AppData } from "../model/types";
import { readLegacyWorkspace, removeLegacyWorkspace } from "./legacy";
import { migrateProjectNotes } from "./migrateNotes";
import { createRequestLedger, type RequestLedger } from "./requestLedger";
import { createSaveQueue, unsavedMessage } from "./saveQueue";
import { seedWorkspace } from "./seed";
import { afterNextFrame } from "../kit/frames";
import { wellFormedWorkspace } from "../model/wellFormed";

export interface WorkspaceHold {
  workspace: AppData;
  /** The workspace has been loaded (at once outside the shell). */
  ready: boolean;
  /** The load's failure text before `ready`; the unsaved-changes line after it. */
  storageMessage: string | null;
  /**
   * Why changes can't be stored (a database laid out by a newer version), or
   * none. While set, nothing is saved: every save would be refused alike.
   */
  readOnlyReason: string | null;
  /** Runs the load again ("Try again"). */
  retry: () => void;
  /**
   * Replaces the workspace with `change` applied to the newest value; inside
   * the shell every replacement is saved, in order. Returns the new value.
   */
  update: (change: (current: AppData) => AppData) => AppData;
  /** The newest workspace value, also between renders. */
  current: () => AppData;
  /** The inbox requests applied in this run; each save names those not yet acknowledged. */
  requests: RequestLedger;
  /** Settles once every save queued so far has settled. */
  saved: () => Promise<void>;
}

/** The answer of "get_storage_mode". */
interface StorageMode {
  readOnly: boolean;
  reason: string | null;
}

const READ_ONLY_FALLBACK = "Changes can't be stored.";

export function useWorkspace(shell: boolean = inShell()): WorkspaceHold {
  const [workspace, setWorkspace] = useState<AppData>(() => seedWorkspace());
  const [ready, setReady] = useState(!shell);
  const [storageMessage, setStorageMessage] = useState<string | null>(null);
  const [readOnlyReason, setReadOnlyReason] = useState<string | null>(null);
  const [loadAttempt, setLoadAttempt] = useState(0);
  const newest = useRef(workspace);
  const live = useRef(true);
  const savingStarted = useRef(false);
  const lastSave = useRef<Promise<void>>(Promise.resolve());
  const requests = useMemo(() => createRequestLedger(), []);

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
        (data, handled) =>
          afterNextFrame()
            .then(() => {
              const clean = wellFormedWorkspace(data);
              return invoke("save_data", handled.length > 0 ? { data: clean, inboxRequests: handled } : { data: clean });
            })
            .then(() => requests.acknowledge(handled)),
        (outcome) => {
          if (!live.current) return;
          setStorageMessage(outcome.ok ? null : unsavedMessage(outcome.error));
        },
        errorText,
      ),
    [requests],
  );

  useEffect(() => {
    if (!shell) return;
    let current = true;
    setStorageMessage(null);
    const legacy = readLegacyWorkspace();
    const initialData = legacy ? wellFormedWorkspace(legacy) : seedWorkspace();
    // A core that can't tell its mode is taken to store changes; its saves
    // then report for themselves.
    const mode = invoke<StorageMode>("get_storage_mode").catch(() => null);
    Promise.all([invoke<AppData>("load_data", { initialData }), mode]).then(
      ([answer, storage]) => {
        if (!current) return;
        const loaded = migrateProjectNotes(wellFormedWorkspace(answer));
        removeLegacyWorkspace();
        newest.current = loaded;
        setWorkspace(loaded);
        setReady(true);
        if (storage?.readOnly) {
          setReadOnlyReason(storage.reason ?? READ_ONLY_FALLBACK);
          return;
        }
        // The loaded workspace goes straight back, so a migration is stored at once.
        if (!savingStarted.current) {
          savingStarted.current = true;
          lastSave.current = queue.enqueue(loaded);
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
      // Every request applied so far is held by `next`, the newest value.
      if (shell && savingStarted.current) lastSave.current = queue.enqueue(next, requests.pending());
      return next;
    },
    [shell, queue, requests],
  );

  const current = useCallback(() => newest.current, []);
  const saved = useCallback(() => lastSave.current, []);

  return { workspace, ready, storageMessage, readOnlyReason, retry, update, current, requests, saved };
}

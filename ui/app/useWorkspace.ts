// The root's hold on the workspace: the load at start and on every retry,
// the one working copy, and the ordered save of every change to it, sent as
// the change since the workspace the core last confirmed.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { errorText, inShell, invoke } from "../bridge";
import type { AppData } from "../model/types";
import { readLegacyWorkspace, removeLegacyWorkspace } from "./legacy";
import { migrateProjectNotes } from "./migrateNotes";
import { createRequestLedger, type RequestLedger } from "./requestLedger";
import { createSaveQueue, unsavedMessage } from "./saveQueue";
import { saveRequest } from "./saveRequest";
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
  update: (change: (current: AppData) => AppData, options?: UpdateOptions) => AppData;
  /** The newest workspace value, also between renders. */
  current: () => AppData;
  /** The inbox requests applied in this run; each save names those not yet acknowledged. */
  requests: RequestLedger;
  /** Settles once every save queued so far has settled. */
  saved: () => Promise<void>;
}

export interface UpdateOptions {
  /** The new value replaced the stored workspace (an import, a snapshot): save it whole. */
  whole?: boolean;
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
  const [storageMessage, setMessageState] = useState<string | null>(null);
  // Every save's outcome sets the message; most leave it as it was (none),
  // and a set to the same value can still cost the root a render.
  const message = useRef<string | null>(null);
  const setStorageMessage = useCallback((next: string | null) => {
    if (message.current === next) return;
    message.current = next;
    setMessageState(next);
  }, []);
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
        (job) => {
          const request = saveRequest(job);
          if (request === null) return Promise.resolve();
          return invoke(request.command, request.args).then(() => requests.acknowledge(job.requests));
        },
        (outcome) => {
          if (!live.current) return;
          setStorageMessage(outcome.ok ? null : unsavedMessage(outcome.error));
        },
        // Each save starts only once the change is on screen; the changes of
        // one frame go together.
        { beforeSave: afterNextFrame, describe: errorText },
      ),
    [requests, setStorageMessage],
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
        // What the load itself changed (a migration) is stored at once;
        // when it changed nothing, nothing is sent.
        if (!savingStarted.current) {
          savingStarted.current = true;
          queue.begin(answer);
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
  }, [shell, loadAttempt, queue, setStorageMessage]);

  const retry = useCallback(() => setLoadAttempt((n) => n + 1), []);

  const update = useCallback(
    (change: (current: AppData) => AppData, options: UpdateOptions = {}) => {
      const before = newest.current;
      const next = change(before);
      if (next === before) return before;
      newest.current = next;
      setWorkspace(next);
      // Every request applied so far is held by `next`, the newest value.
      if (shell && savingStarted.current) lastSave.current = queue.enqueue(next, requests.pending(), options.whole);
      return next;
    },
    [shell, queue, requests],
  );

  const current = useCallback(() => newest.current, []);
  const saved = useCallback(() => lastSave.current, []);

  return { workspace, ready, storageMessage, readOnlyReason, retry, update, current, requests, saved };
}

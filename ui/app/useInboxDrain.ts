// Drains the inbox folder while the workspace shell shows inside the shell,
// applies each batch to the newest workspace and reports what couldn't be
// applied, or can't even be read, through the console and the dot on "Data".
import { useEffect, useRef } from "react";
import { invoke } from "../bridge";
import type { AppData, InboxEntry } from "../model/types";
import { applyInboxEntries, DRAIN_FAILURE_LOG, REFUSED_LOG, UNAPPLIED_LOG } from "./inboxRequests";
import { type InboxAnswer, readInboxAnswer, startInboxDrain } from "./inboxDrain";
import type { RequestLedger } from "./requestLedger";

type Update = (change: (current: AppData) => AppData) => AppData;

interface DotSetters {
  /** Sets or clears `inboxTrouble`; setting it also lights `dataDot`. */
  setInboxTrouble: (trouble: boolean) => void;
}

export function useInboxDrain(active: boolean, update: Update, requests: RequestLedger, dot: DotSetters) {
  const dotRef = useRef(dot);
  dotRef.current = dot;

  useEffect(() => {
    if (!active) return;
    return startInboxDrain({
      take: () =>
        invoke<InboxEntry[] | InboxAnswer>("take_inbox_entries", { countRefused: true }).then(readInboxAnswer),
      onAnswer: () => dotRef.current.setInboxTrouble(false),
      onRefused: (count) => {
        console.warn(REFUSED_LOG, count);
        dotRef.current.setInboxTrouble(true);
      },
      apply: (answered) => {
        // Requests stay on record until a save names them, so a later drain
        // hands them over again: each applies once per run.
        const entries = requests.fresh(answered);
        if (entries.length === 0) return;
        requests.markApplied(entries);
        let messages: string[] = [];
        update((data) => {
          const result = applyInboxEntries(data, entries);
          messages = result.messages;
          return result.data;
        });
        // Reported right after the change; a batch dropped for want of a
        // project leaves the workspace as it was and still gets reported.
        if (messages.length === 0) return;
        console.warn(UNAPPLIED_LOG, messages);
        dotRef.current.setInboxTrouble(true);
      },
      onStreakStart: (reason) => {
        console.error(DRAIN_FAILURE_LOG, reason);
        dotRef.current.setInboxTrouble(true);
      },
    });
  }, [active, update, requests]);
}

// Listens for the core's "reminder" event from start-up, like quick capture.
// Events that arrive before the workspace is loaded wait for it: the task
// they name is not known before.
import { useEffect, useRef } from "react";
import { listen } from "../bridge";
import { type ReminderEvent, readReminderEvent } from "./reminderEvents";

export interface ReminderActions {
  /** "Open": shows the task's editor. */
  open: (taskId: string) => void;
  /** "Done": crosses the task off as a click would; a task gone or done already is left alone. */
  done: (taskId: string) => void;
}

export function useReminderEvents(shell: boolean, ready: boolean, actions: ReminderActions) {
  const actionsRef = useRef(actions);
  actionsRef.current = actions;
  const readyRef = useRef(ready);
  readyRef.current = ready;
  const waiting = useRef<ReminderEvent[]>([]);

  useEffect(() => {
    if (!shell) return;
    let live = true;
    const unlisten = listen("reminder", (payload) => {
      const event = readReminderEvent(payload);
      if (!live || event === null) return;
      if (readyRef.current) actionsRef.current[event.action](event.taskId);
      else waiting.current.push(event);
    });
    return () => {
      live = false;
      void unlisten.then((stop) => stop());
    };
  }, [shell]);

  useEffect(() => {
    if (!ready) return;
    const events = waiting.current.splice(0);
    for (const event of events) actionsRef.current[event.action](event.taskId);
  }, [ready]);
}

// The core's "reminder" event: the user pressed "Open" or "Done" on a
// reminder's notification. Payload {"action": "open" | "done", "taskId": id}.

export interface ReminderEvent {
  action: "open" | "done";
  taskId: string;
}

/** The event's payload when it has that shape; anything else is ignored. */
export function readReminderEvent(payload: unknown): ReminderEvent | null {
  if (typeof payload !== "object" || payload === null) return null;
  const { action, taskId } = payload as Record<string, unknown>;
  if ((action !== "open" && action !== "done") || typeof taskId !== "string" || taskId === "") return null;
  return { action, taskId };
}

// The page's only door to the native core. The shell injects
// window.__TICKWELL__ before any script runs; in a plain browser it is absent
// and the page must work without a core.

export type Unlisten = () => void;

export interface TickwellHost {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten>;
}

declare global {
  interface Window {
    __TICKWELL__?: TickwellHost;
  }
}

function host(): TickwellHost | undefined {
  return typeof window === "undefined" ? undefined : window.__TICKWELL__;
}

/** True when the page runs inside the desktop shell. */
export function inShell(): boolean {
  return typeof host() === "object" && host() !== null;
}

/**
 * Calls a core command (or a "service:operation" shell service). The promise
 * rejects with the core's error text, or with an Error when there is no shell.
 * The result type is the caller's promise about the command's answer.
 */
export function invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  const h = host();
  if (!h) return Promise.reject(new Error(`Cannot call "${command}" outside the Tickwell app.`));
  return h.invoke(command, args) as Promise<T>;
}

/**
 * Subscribes to a core event. Resolves to the function that unsubscribes;
 * outside the shell no event ever arrives, so it resolves to a no-op.
 */
export function listen<T = unknown>(event: string, handler: (payload: T) => void): Promise<Unlisten> {
  const h = host();
  if (!h) return Promise.resolve(() => {});
  return h.listen(event, (payload) => handler(payload as T));
}

/** Turns a rejection reason into one line of text for display. */
export function errorText(reason: unknown): string {
  if (typeof reason === "string") return reason;
  if (reason instanceof Error) return reason.message;
  return String(reason);
}

// Test support: a stand-in for the core behind the bridge, for rendering the
// root in jsdom. Each test answers the commands it cares about; the sync state
// is "off" and the inbox empty unless it answers them itself, and any other
// command fails, so a test sees what it didn't expect.
import type { TickwellHost } from "../bridge";
import type { AppData } from "../model/types";
import type { ChangeSet } from "./changeSet";
import { applyChange } from "./changeApplier";

export type CommandAnswers = Record<string, (args: unknown) => Promise<unknown>>;

const NO_SYNC = { folder: null, lastSeen: 0, remoteSavedAt: null, remoteDevice: null };

const listeners = new Map<string, Set<(payload: unknown) => void>>();

/** Sends an event from the fake core to the page's listeners of that name. */
export function emitFakeEvent(event: string, payload: unknown): void {
  for (const handler of listeners.get(event) ?? []) handler(payload);
}

export function installFakeHost(answers: CommandAnswers): void {
  listeners.clear();
  const defaults: CommandAnswers = {
    get_sync_state: () => Promise.resolve(NO_SYNC),
    take_inbox_entries: () => Promise.resolve([]),
  };
  const host: TickwellHost = {
    invoke: (command, args) => {
      const answer = answers[command] ?? defaults[command];
      return answer ? answer(args) : Promise.reject(`unexpected command ${command}`);
    },
    listen: (event, handler) => {
      const set = listeners.get(event) ?? new Set();
      set.add(handler);
      listeners.set(event, set);
      return Promise.resolve(() => void set.delete(handler));
    },
  };
  Object.defineProperty(window, "__TICKWELL__", { value: host, configurable: true });
}

export interface StoreCall {
  command: "save_data" | "save_changes";
  /** The workspace the save asks for (stored only when it succeeds). */
  result: AppData;
  inboxRequests: string[] | undefined;
  ok: boolean;
}

/**
 * A core that stores: "load_data" answers with the stored workspace, and
 * "save_data" and "save_changes" replace it (the latter read as the command
 * means it). `fail` decides, per save in order, whether it is refused.
 */
export function fakeStore(initial: AppData, fail: () => boolean = () => false) {
  let stored = initial;
  const calls: StoreCall[] = [];
  const saved = (command: StoreCall["command"], result: AppData, inboxRequests: string[] | undefined) => {
    const ok = !fail();
    calls.push({ command, result, inboxRequests, ok });
    if (!ok) return Promise.reject("disk full");
    stored = result;
    return Promise.resolve(null);
  };
  const answers: CommandAnswers = {
    load_data: () => Promise.resolve(stored),
    save_data: (args) => {
      const { data, inboxRequests } = args as { data: AppData; inboxRequests?: string[] };
      return saved("save_data", data, inboxRequests);
    },
    save_changes: (args) => {
      const { changes, inboxRequests } = args as { changes: ChangeSet; inboxRequests?: string[] };
      return saved("save_changes", applyChange(stored, changes), inboxRequests);
    },
  };
  return { answers, calls, stored: () => stored };
}

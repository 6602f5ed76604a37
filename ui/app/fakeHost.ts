// Test support: a stand-in for the core behind the bridge, for rendering the
// root in jsdom. Each test answers the commands it cares about; the sync state
// is "off" and the inbox empty unless it answers them itself, and any other
// command fails, so a test sees what it didn't expect.
import type { TickwellHost } from "../bridge";

export type CommandAnswers = Record<string, (args: unknown) => Promise<unknown>>;

const NO_SYNC = { folder: null, lastSeen: 0, remoteSavedAt: null, remoteDevice: null };

export function installFakeHost(answers: CommandAnswers): void {
  const defaults: CommandAnswers = {
    get_sync_state: () => Promise.resolve(NO_SYNC),
    take_inbox_entries: () => Promise.resolve([]),
  };
  const host: TickwellHost = {
    invoke: (command, args) => {
      const answer = answers[command] ?? defaults[command];
      return answer ? answer(args) : Promise.reject(`unexpected command ${command}`);
    },
    listen: () => Promise.resolve(() => {}),
  };
  Object.defineProperty(window, "__TICKWELL__", { value: host, configurable: true });
}

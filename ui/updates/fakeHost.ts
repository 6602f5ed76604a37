// A scripted UpdateHost for the tests: records calls, answers as told.
import type { DownloadEvent, PendingUpdate, UpdateHost, VersionFileResponse } from "./host";

export interface FakeHostOptions {
  version?: string;
  site?: string | null;
  versionFile?: VersionFileResponse | Error;
  check?: PendingUpdate | null | Error;
  events?: DownloadEvent[];
  install?: Error;
}

export function fakeHost(options: FakeHostOptions = {}) {
  const calls: string[] = [];
  const host: UpdateHost = {
    async appVersion() {
      calls.push("appVersion");
      return options.version ?? "0.9.0";
    },
    async siteAddress() {
      calls.push("siteAddress");
      return options.site === undefined ? "https://tickwell.example" : options.site;
    },
    async fetchVersionFile() {
      calls.push("fetchVersionFile");
      const answer = options.versionFile ?? { status: 200, body: '{"version":"0.9.0"}' };
      if (answer instanceof Error) throw answer;
      return answer;
    },
    async checkForUpdate() {
      calls.push("checkForUpdate");
      if (options.check instanceof Error) throw options.check;
      return options.check ?? null;
    },
    async downloadAndInstall(update, onEvent) {
      calls.push(`downloadAndInstall:${update.rid}`);
      for (const event of options.events ?? []) onEvent(event);
      if (options.install) throw options.install;
    },
    async release(update) {
      calls.push(`release:${update.rid}`);
    },
    async restart() {
      calls.push("restart");
    },
  };
  return { host, calls };
}

export function memoryStore(initial: Record<string, string> = {}) {
  const values = new Map(Object.entries(initial));
  return {
    values,
    getItem: (key: string) => values.get(key) ?? null,
    setItem: (key: string, value: string) => {
      values.set(key, value);
    },
  };
}

// What the update logic needs from the core, as plain functions, so that the
// logic can be tested without a shell. `bridgeUpdateHost` is the real one.
import { invoke, listen } from "../bridge";

/** An update the self-updater holds, as its check answers it. */
export interface PendingUpdate {
  rid: number;
  version: string;
  currentVersion: string;
  /** Release notes. */
  body: string;
  date: string;
}

/** One event of a download: "Started", "Progress" or "Finished". */
export type DownloadEvent =
  | { event: "Started"; data: { contentLength?: number } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished"; data?: Record<string, never> };

export interface VersionFileResponse {
  status: number;
  body: string;
}

export interface UpdateHost {
  appVersion(): Promise<string>;
  /** The maker's web site, or null when this build has none. */
  siteAddress(): Promise<string | null>;
  /** The site's "/version.json", fetched by the core with caching off. */
  fetchVersionFile(): Promise<VersionFileResponse>;
  /** The self-updater's check: an update, or null when there is none. */
  checkForUpdate(): Promise<PendingUpdate | null>;
  downloadAndInstall(update: PendingUpdate, onEvent: (event: DownloadEvent) => void): Promise<void>;
  /** Frees the core's hold on an update that is no longer wanted. */
  release(update: PendingUpdate): Promise<void>;
  /** Restarts into the installed version; never completes when it works. */
  restart(): Promise<void>;
}

interface ProgressMessage {
  rid: number;
  event: DownloadEvent["event"];
  data: DownloadEvent["data"];
}

export const bridgeUpdateHost: UpdateHost = {
  appVersion: () => invoke<string>("app:version"),
  siteAddress: () => invoke<string | null>("update-site:address"),
  fetchVersionFile: () => invoke<VersionFileResponse>("update-site:fetch-version"),
  checkForUpdate: () => invoke<PendingUpdate | null>("updater:check"),
  async downloadAndInstall(update, onEvent) {
    const unlisten = await listen<ProgressMessage>("updater-progress", (message) => {
      if (message && message.rid === update.rid) onEvent({ event: message.event, data: message.data } as DownloadEvent);
    });
    try {
      await invoke<null>("updater:download-and-install", { rid: update.rid });
    } finally {
      unlisten();
    }
  },
  release: (update) => invoke<null>("resources:close", { rid: update.rid }).then(() => undefined),
  restart: () => invoke<null>("process:restart").then(() => undefined),
};

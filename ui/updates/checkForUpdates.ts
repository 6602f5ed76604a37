// The manual check behind "Check now", the version-file fallback, and the
// install of the update the last check found.
import { compareVersions } from "./versions";
import { versionOf } from "./autoCheck";
import type { DownloadEvent, PendingUpdate, UpdateHost } from "./host";
import { progressTracker } from "./progress";

export interface UpdateCheckResult {
  current: string;
  latest: string;
  /** What "Get the update" opens. */
  url: string;
  notes: string | null;
  updateAvailable: boolean;
  canInstallInApp: boolean;
}

/** The page-lifetime memory of the update the self-updater last offered. */
export interface PendingSlot {
  update: PendingUpdate | null;
}

export const pendingUpdate: PendingSlot = { update: null };

export interface CheckDeps {
  host: UpdateHost;
  /** The platform's name, as navigator.platform gives it. */
  platform: string;
  pending?: PendingSlot;
}

export function sitePage(site: string | null, path: "/download" | "/changelog"): string {
  return site ? `${site}${path}` : "";
}

/** The version file's answer as a check result; fails on a non-success status. */
export async function versionFileCheck(host: UpdateHost): Promise<UpdateCheckResult> {
  const current = await host.appVersion();
  const response = await host.fetchVersionFile();
  if (response.status < 200 || response.status > 299) {
    throw new Error(`version check failed (${response.status})`);
  }
  const document: unknown = JSON.parse(response.body);
  const latest = versionOf(document);
  const fields = (typeof document === "object" && document !== null ? document : {}) as Record<string, unknown>;
  const url = typeof fields.url === "string" && fields.url !== "" ? fields.url : sitePage(await host.siteAddress(), "/download");
  return {
    current,
    latest,
    url,
    notes: typeof fields.notes === "string" ? fields.notes : null,
    updateAvailable: latest !== "" && compareVersions(latest, current) === 1,
    canInstallInApp: false,
  };
}

export async function checkForUpdates({ host, platform, pending = pendingUpdate }: CheckDeps): Promise<UpdateCheckResult> {
  const previous = pending.update;
  pending.update = null;
  if (previous) host.release(previous).catch(() => {});
  if (/mac/i.test(platform)) return versionFileCheck(host);

  let update: PendingUpdate | null;
  try {
    update = await host.checkForUpdate();
  } catch {
    return versionFileCheck(host);
  }
  const current = await host.appVersion();
  const url = sitePage(await host.siteAddress().catch(() => null), "/download");
  if (update) {
    pending.update = update;
    return {
      current,
      latest: update.version,
      url,
      notes: update.body ? update.body : null,
      updateAvailable: true,
      canInstallInApp: true,
    };
  }
  return { current, latest: current, url, notes: null, updateAvailable: false, canInstallInApp: false };
}

/**
 * Downloads and installs the pending update, reporting progress (0…1, or −1
 * while the size is unknown), then restarts. Does not return when it works.
 */
export async function installPendingUpdate(
  report: (progress: number) => void,
  { host, pending = pendingUpdate }: { host: UpdateHost; pending?: PendingSlot },
): Promise<void> {
  const update = pending.update;
  if (!update) throw new Error("no_pending_update");
  const onEvent: (event: DownloadEvent) => void = progressTracker(report);
  await host.downloadAndInstall(update, onEvent);
  await host.restart();
}

// The automatic check as the page runs it: once per page start, inside the
// desktop shell only; a newer version sets `newRelease`. The caller lights the
// "Data" dot from the answer.
import { inShell } from "../bridge";
import { autoCheckForUpdate, type AutoCheckDeps, pagePreferences } from "./autoCheck";
import { bridgeUpdateHost } from "./host";
import { setNewRelease } from "./newRelease";

let once: Promise<boolean> | null = null;

/**
 * Resolves true when a newer version exists. Later calls share the first
 * call's answer, so the check never repeats while the page runs.
 */
export function startupUpdateCheck(
  deps: AutoCheckDeps = { host: bridgeUpdateHost, store: pagePreferences, now: Date.now },
): Promise<boolean> {
  if (!inShell()) return Promise.resolve(false);
  once ??= autoCheckForUpdate(deps).then((newer) => {
    if (newer) setNewRelease();
    return newer;
  });
  return once;
}

/** For tests: back to a fresh page. */
export function resetStartupCheckForTests(): void {
  once = null;
}

// The automatic check as the page runs it: once per page start, inside the
// desktop shell only; a newer version sets `newRelease` and lights the dot.
import { inShell } from "../bridge";
import { autoCheckForUpdate, type AutoCheckDeps } from "./autoCheck";
import { bridgeUpdateHost } from "./host";
import { setNewRelease } from "./newRelease";

let started = false;

export async function runStartupUpdateCheck(
  onNewer: () => void,
  deps: AutoCheckDeps = { host: bridgeUpdateHost, store: window.localStorage, now: Date.now },
): Promise<void> {
  if (started || !inShell()) return;
  started = true;
  if (await autoCheckForUpdate(deps)) {
    setNewRelease();
    onNewer();
  }
}

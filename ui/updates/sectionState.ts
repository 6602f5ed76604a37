// What the Updates section shows below "Check now", chosen from its state.
import type { UpdateCheckResult } from "./checkForUpdates";

export interface UpdatesSectionState {
  checking: boolean;
  result: UpdateCheckResult | null;
  error: string | null;
  installing: boolean;
  /** −1 until a download reports its size. */
  progress: number;
}

export const initialUpdatesSectionState: UpdatesSectionState = {
  checking: false,
  result: null,
  error: null,
  installing: false,
  progress: -1,
};

export const CHECK_FAILED_TEXT = "Couldn't reach the update server. Check your connection and try again.";
export const INSTALL_FAILED_TEXT = "The update couldn't be installed. You can download it from the website instead.";

export type UpdatesBody =
  | { kind: "nothing" }
  | { kind: "latest"; current: string }
  | { kind: "fetching" }
  | {
      kind: "available";
      latest: string;
      current: string;
      notes: string | null;
      action: "progress" | "install" | "get";
      url: string;
    };

export interface UpdatesView {
  body: UpdatesBody;
  /** The red line, when there is an error. */
  error: string | null;
}

export function chooseUpdatesView(state: UpdatesSectionState, newRelease: boolean): UpdatesView {
  const { result } = state;
  let body: UpdatesBody = { kind: "nothing" };
  if (result && !result.updateAvailable) {
    body = { kind: "latest", current: result.current };
  } else if (result && result.updateAvailable) {
    body = {
      kind: "available",
      latest: result.latest,
      current: result.current,
      notes: result.notes ? result.notes : null,
      action: state.installing ? "progress" : result.canInstallInApp ? "install" : "get",
      url: result.url,
    };
  } else if (state.checking && newRelease) {
    body = { kind: "fetching" };
  }
  return { body, error: state.error };
}

/** Whether a new result should scroll its box into view. */
export function shouldRevealResult(result: UpdateCheckResult | null, newRelease: boolean): boolean {
  return Boolean(result?.updateAvailable && newRelease);
}

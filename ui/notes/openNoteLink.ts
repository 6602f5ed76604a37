// Where a followed note link goes: inside the app, to the desktop's default
// program through the shell's opener; in a plain browser, to a new tab. The
// page itself never navigates, and only web and mail addresses get this far.

import { invoke, inShell } from "../bridge";
import { isFollowable } from "./inline";

/** The log line written when the desktop could not open a link. */
export const OPEN_FAILURE_LOG = "Could not open the link:";

export function openNoteLink(href: string): void {
  if (!isFollowable(href)) return;
  if (!inShell()) {
    window.open(href, "_blank", "noopener,noreferrer");
    return;
  }
  invoke("opener:open-url", { url: href }).catch((reason: unknown) => console.error(OPEN_FAILURE_LOG, reason));
}

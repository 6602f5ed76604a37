// What the panel says about the quick-capture shortcut beyond the recorder:
// the core's reason codes as sentences, and when to offer the desktop's own
// key binding (`tickwell capture`) instead.

/** The core's answer to get_quick_capture_shortcut; older cores send only the first two keys. */
export interface QuickCaptureState {
  accelerator: string | null;
  active: boolean;
  reason?: string | null;
  trigger?: string | null;
  canConfigure?: boolean;
}

/** What a desktop key binding runs to open the composer. */
export const CAPTURE_COMMAND = "tickwell capture";

/** The line under the row for a stored shortcut that is not active, by the core's reason. */
export function inactiveLine(reason: string | null | undefined): string {
  switch (reason) {
    case "key_not_on_keyboard":
      return "That key isn't on this keyboard. Choose a different one.";
    case "no_global_shortcuts":
      return "Not active — this desktop doesn't let apps set a global shortcut.";
    case "pending":
      return "Waiting for the desktop to confirm the shortcut…";
    case "declined":
      return "Not active — the desktop didn't accept this shortcut.";
    case "invalid_shortcut":
      return "Not active — that shortcut isn't valid. Choose a different one.";
    case "not_registered":
      return "Not active. Press Change to set a combination again.";
    default:
      // Only an X server's refusal of the grab (or a core that gives no reason) blames another app.
      return "Not active — another app may be using this combination. Choose a different one.";
  }
}

/** The line for a failed set_quick_capture_shortcut, by the core's error text. */
export function setFailureLine(error: string): string {
  if (error.includes("in_use")) return "That combination is already used by another app. Try a different one.";
  if (error.includes("key_not_on_keyboard")) return "That key isn't on this keyboard. Try a different one.";
  if (error.includes("no_global_shortcuts")) return "This desktop doesn't let apps set a global shortcut.";
  return "That shortcut isn't valid. Try a different combination.";
}

/** Where the desktop itself must run `tickwell capture`: it offers no way, or it said no. */
export function needsDesktopBinding(reason: string | null | undefined): boolean {
  return reason === "no_global_shortcuts" || reason === "declined";
}

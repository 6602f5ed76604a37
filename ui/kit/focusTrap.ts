// Where Tab goes inside an open dialog: it cycles through the dialog's own
// controls and never leaves for the page behind it.

/** Controls that Tab can reach. */
export const FOCUSABLE =
  'a[href], button:not([disabled]), input:not([disabled]):not([type="hidden"]), select:not([disabled]), textarea:not([disabled]), [contenteditable="true"], [tabindex]:not([tabindex="-1"])';

/**
 * The index Tab should move to, or null to let the browser move inside the
 * dialog. `current` is the focused control's index, -1 when the focus is
 * outside the dialog (Ctrl+K can put it on the search field behind).
 */
export function trappedTabIndex(count: number, current: number, backwards: boolean): number | null {
  if (count === 0) return null;
  if (current < 0) return backwards ? count - 1 : 0;
  if (backwards && current === 0) return count - 1;
  if (!backwards && current === count - 1) return 0;
  return null;
}

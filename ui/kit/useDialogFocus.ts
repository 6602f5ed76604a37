// Dialogs behave like a desktop app's: the focus moves into the dialog when it
// opens, Tab stays inside it, the page behind it is inert, and the focus goes
// back where it was when the dialog closes. Only the newest open dialog holds Tab.
import { type RefObject, useEffect } from "react";
import { FOCUSABLE, trappedTabIndex } from "./focusTrap";
import { inertBackground } from "./inertBackground";

const openDialogs: HTMLElement[] = [];

function focusables(container: HTMLElement): HTMLElement[] {
  return [...container.querySelectorAll<HTMLElement>(FOCUSABLE)].filter((e) => e.getClientRects().length > 0);
}

/**
 * `container` is the dialog; `initial` the control that takes the focus when
 * it opens (else the dialog's first control).
 */
export function useDialogFocus(container: RefObject<HTMLElement | null>, initial?: RefObject<HTMLElement | null>) {
  useEffect(() => {
    const dialog = container.current;
    if (!dialog) return;
    const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    openDialogs.push(dialog);
    const restoreBackground = inertBackground(dialog);
    (initial?.current ?? focusables(dialog)[0])?.focus();

    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Tab" || e.ctrlKey || e.altKey || e.metaKey) return;
      if (openDialogs[openDialogs.length - 1] !== dialog) return;
      const controls = focusables(dialog);
      const at = controls.indexOf(document.activeElement as HTMLElement);
      const inside = at >= 0 || dialog.contains(document.activeElement);
      const next = trappedTabIndex(controls.length, inside && at < 0 ? 0 : at, e.shiftKey);
      if (next === null) return;
      e.preventDefault();
      controls[next].focus();
    };
    document.addEventListener("keydown", onKey, true);
    return () => {
      document.removeEventListener("keydown", onKey, true);
      const i = openDialogs.lastIndexOf(dialog);
      if (i >= 0) openDialogs.splice(i, 1);
      restoreBackground();
      // Back to where the user was, unless that control has gone meanwhile.
      if (before && before.isConnected && before !== document.body) before.focus();
    };
    // The dialog element and the initial control are fixed for a dialog's life.
  }, []);
}

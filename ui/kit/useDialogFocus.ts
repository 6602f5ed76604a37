// Dialogs behave like a desktop app's: the focus moves into the dialog when it
// opens, Tab stays inside it, the page behind it is inert, and the focus goes
// back where it was when the dialog closes. Only the newest open dialog holds Tab.
import { type RefObject, useEffect } from "react";
import { FOCUSABLE, trappedTabIndex } from "./focusTrap";
import { inertBackground } from "./inertBackground";

const openDialogs: HTMLElement[] = [];
/** Dialogs whose background is not inert yet, with what makes it so. */
const pendingInert = new Map<HTMLElement, () => void>();

/**
 * The page behind becomes inert once the dialog has opened: when its opening
 * animation ends, or after this long (no animation, reduced motion).
 */
export const INERT_AFTER_MS = 250;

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
    (initial?.current ?? focusables(dialog)[0])?.focus();
    // Making the page inert restyles every element behind the dialog, which
    // costs tens of milliseconds with a full list. Done before the dialog is
    // drawn, the dialog would show that much later; until then the backdrop
    // takes every press and the Tab trap below holds the keyboard.
    // A dialog opened over this one meanwhile leaves it waiting until it is the newest again.
    let restoreBackground: (() => void) | null = null;
    const makeInert = () => {
      if (restoreBackground || openDialogs[openDialogs.length - 1] !== dialog) return;
      pendingInert.delete(dialog);
      restoreBackground = inertBackground(dialog);
    };
    pendingInert.set(dialog, makeInert);
    const inertTimer = setTimeout(makeInert, INERT_AFTER_MS);
    dialog.addEventListener("animationend", makeInert, { once: true });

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
      clearTimeout(inertTimer);
      dialog.removeEventListener("animationend", makeInert);
      pendingInert.delete(dialog);
      const i = openDialogs.lastIndexOf(dialog);
      if (i >= 0) openDialogs.splice(i, 1);
      restoreBackground?.();
      const newest = openDialogs[openDialogs.length - 1];
      if (newest) pendingInert.get(newest)?.();
      // Back to where the user was, unless that control has gone meanwhile.
      if (before && before.isConnected && before !== document.body) before.focus();
    };
    // The dialog element and the initial control are fixed for a dialog's life.
  }, []);
}

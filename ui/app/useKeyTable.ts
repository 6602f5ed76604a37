// The page's keyboard shortcuts and its context-menu rule, wired to the
// window. What a key does is decided in keyTable.ts; this carries it out.
import { useEffect, useRef } from "react";
import { isField, keepsContextMenu, type KeyAction, keyCommand } from "./keyTable";

export type KeyActions = Record<KeyAction, () => void>;

/**
 * While `active` (the workspace shell shows), every key press that reaches
 * the window goes through the key table, also one a component handled.
 * `dialogOpen` is read at the moment of the key press.
 */
export function useKeyTable(active: boolean, dialogOpen: () => boolean, actions: KeyActions) {
  const latest = useRef({ dialogOpen, actions });
  latest.current = { dialogOpen, actions };

  useEffect(() => {
    if (!active) return;
    const onKey = (e: KeyboardEvent) => {
      const target = e.target instanceof HTMLElement ? e.target : null;
      const inField = isField(target);
      const command = keyCommand(e, { dialogOpen: latest.current.dialogOpen(), inField });
      if (!command) return;
      if (command.suppressDefault) e.preventDefault();
      latest.current.actions[command.action]();
      if (command.blurField && target) target.blur();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [active]);
}

/** Keeps the web view's context menu for typing fields only, while `active`. */
export function useContextMenuRule(active: boolean) {
  useEffect(() => {
    if (!active) return;
    const onMenu = (e: MouseEvent) => {
      const target = e.target instanceof HTMLElement ? e.target : null;
      if (!keepsContextMenu(target)) e.preventDefault();
    };
    window.addEventListener("contextmenu", onMenu);
    return () => window.removeEventListener("contextmenu", onMenu);
  }, [active]);
}

// Keys of an open menu (role "menu"), as desktop menus have them: the arrows
// move through the entries and wrap around, Home and End jump to the ends,
// and Escape hands the focus back to the button that opened the menu.
import { type KeyboardEvent, type RefObject, useEffect } from "react";

const ENTRY = '[role^="menuitem"]:not([disabled])';

/** The entry a key moves to, or null when the key is not a moving key. */
export function menuTargetIndex(key: string, current: number, count: number): number | null {
  if (count === 0) return null;
  switch (key) {
    case "ArrowDown":
      return current < 0 || current >= count - 1 ? 0 : current + 1;
    case "ArrowUp":
      return current <= 0 ? count - 1 : current - 1;
    case "Home":
      return 0;
    case "End":
      return count - 1;
    default:
      return null;
  }
}

function entries(menu: HTMLElement): HTMLElement[] {
  return [...menu.querySelectorAll<HTMLElement>(ENTRY)];
}

/**
 * Wires an open menu: focus goes to its chosen entry (aria-checked) or its
 * first when it opens; the returned handler goes on the menu's onKeyDown.
 * Escape is left to bubble on, so the page's own handler still closes the menu.
 */
export function useMenuKeys(menu: RefObject<HTMLElement | null>, button: RefObject<HTMLElement | null>) {
  useEffect(() => {
    const element = menu.current;
    if (!element) return;
    const all = entries(element);
    (all.find((e) => e.getAttribute("aria-checked") === "true") ?? all[0])?.focus();
    // Mounted once per opening of the menu.
  }, []);

  return (e: KeyboardEvent<HTMLElement>) => {
    if (e.ctrlKey || e.altKey || e.metaKey) return;
    if (e.key === "Escape") {
      button.current?.focus();
      return;
    }
    const all = entries(e.currentTarget);
    const next = menuTargetIndex(e.key, all.indexOf(document.activeElement as HTMLElement), all.length);
    if (next === null) return;
    e.preventDefault();
    all[next].focus();
  };
}

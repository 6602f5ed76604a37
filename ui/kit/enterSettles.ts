// Enter in a typed field (a date, a time, a repeat rule) first settles the
// text; a text the field refuses must not slip into the surrounding form's
// submit. `settle` answers whether the text was taken.
import type { KeyboardEvent } from "react";

/** Handles Enter for the field; answers whether the key was Enter. */
export function enterSettles(e: KeyboardEvent<HTMLInputElement>, settle: () => boolean): boolean {
  if (e.key !== "Enter" || e.nativeEvent.isComposing) return false;
  if (!settle()) {
    e.preventDefault();
    e.stopPropagation();
  }
  return true;
}

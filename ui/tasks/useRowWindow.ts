// A long list keeps only a window of rows in the document: the rows around
// what the scroll shows, with the space of the rows above and below it held
// by the list's padding, so the scroll bar and position stay those of the
// whole list. The window moves in pages, so a small scroll redraws nothing.
import { type RefObject, useCallback, useLayoutEffect, useRef, useState } from "react";

/** Rows the window moves by. */
export const ROW_PAGE = 40;
/** The most rows the document holds: the page in view and one page either side. */
export const WINDOW_ROWS = 3 * ROW_PAGE;
/** Until a row has been measured (a row's least height). */
export const ROW_HEIGHT_GUESS = 72;

export interface RowWindow {
  start: number;
  end: number;
}

/** The rows to draw when row `first` is the first in view: from the page before it, at most WINDOW_ROWS. */
export function rowWindow(total: number, first: number): RowWindow {
  const page = Math.floor(Math.max(0, first) / ROW_PAGE);
  const start = Math.max(0, Math.min(page - 1, Math.ceil(total / ROW_PAGE) - 3)) * ROW_PAGE;
  return { start, end: Math.min(total, start + WINDOW_ROWS) };
}

/**
 * The window of `total` rows to draw in the list `list`, which scrolls with
 * its closest ".main" (or the page). `frozen` keeps the window where it is
 * (while a row is being dragged, its element must stay).
 */
export function useRowWindow(total: number, list: RefObject<HTMLElement | null>, frozen: boolean) {
  const [first, setFirst] = useState(0);
  const rowHeight = useRef(ROW_HEIGHT_GUESS);
  const frozenRef = useRef(frozen);
  frozenRef.current = frozen;
  const { start, end } = rowWindow(total, first);

  const follow = useCallback(() => {
    const el = list.current;
    if (!el || frozenRef.current) return;
    const root = el.closest(".main");
    const viewTop = root ? root.getBoundingClientRect().top : 0;
    const above = viewTop - el.getBoundingClientRect().top; // how far the list's top has gone out of view
    setFirst(Math.max(0, Math.floor(above / rowHeight.current)));
  }, [list]);

  const padding = { paddingTop: start * rowHeight.current, paddingBottom: (total - end) * rowHeight.current };
  const drawnPadding = useRef(padding);
  drawnPadding.current = padding;

  // Measure the drawn rows, so the padding matches what they would take.
  useLayoutEffect(() => {
    const el = list.current;
    const drawn = end - start;
    if (!el || drawn === 0) return;
    const { paddingTop, paddingBottom } = drawnPadding.current;
    const height = el.getBoundingClientRect().height - paddingTop - paddingBottom;
    if (height > 0) rowHeight.current = height / drawn;
  });

  useLayoutEffect(() => {
    const el = list.current;
    if (!el) return;
    const scroller: EventTarget = el.closest(".main") ?? window;
    follow();
    scroller.addEventListener("scroll", follow, { passive: true });
    window.addEventListener("resize", follow);
    return () => {
      scroller.removeEventListener("scroll", follow);
      window.removeEventListener("resize", follow);
    };
  }, [follow, total]);

  return { start, end, padding };
}

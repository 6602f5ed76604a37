// A long list keeps only a window of rows in the document: the rows around
// what the scroll shows, with the space of the rows above and below it held
// by the list's padding, so the scroll bar and position stay those of the
// whole list. The window moves in pages, so a small scroll redraws nothing;
// when it does move, its rows are drawn inside the scroll event, so the frame
// that shows the new scroll position already shows them.
import { type RefObject, useCallback, useLayoutEffect, useRef, useState } from "react";
import { flushSync } from "react-dom";
import { useScrollFollow } from "./useScrollFollow";

/** The fewest rows a page holds. */
export const ROW_PAGE = 16;
/** The window holds three pages: the one in view and one either side. */
export const WINDOW_PAGES = 3;
/** The most rows the document holds while a page is ROW_PAGE rows (a view up to about ten rows tall). */
export const WINDOW_ROWS = WINDOW_PAGES * ROW_PAGE;
/** Until a row has been measured (a row's least height). */
export const ROW_HEIGHT_GUESS = 72;

export interface RowWindow {
  start: number;
  end: number;
}

/** Rows a page holds in a view `viewHeight` tall: half again what fills it, at least `least`. */
export function pageRows(viewHeight: number, rowHeight: number, least: number = ROW_PAGE): number {
  return Math.max(least, Math.ceil((1.5 * viewHeight) / Math.max(1, rowHeight)));
}

/**
 * The rows to draw when row `first` is the first in view and a page holds
 * `page` rows: from the page before it, at most three pages.
 */
export function rowWindow(total: number, first: number, page: number = ROW_PAGE): RowWindow {
  const index = Math.floor(Math.max(0, first) / page);
  const start = Math.max(0, Math.min(index - 1, Math.ceil(total / page) - WINDOW_PAGES)) * page;
  return { start, end: Math.min(total, start + WINDOW_PAGES * page) };
}

interface Place {
  /** Which page holds the first row in view. */
  index: number;
  /** Rows a page holds. */
  size: number;
}

/**
 * The window of `total` rows to draw in the list `list`, which scrolls with
 * its closest ".main" (or the page). `frozen` keeps the window where it is
 * (while a row is being dragged, its element must stay).
 */
export function useRowWindow(total: number, list: RefObject<HTMLElement | null>, frozen: boolean) {
  // A scroll within a page changes nothing.
  const [place, setPlace] = useState<Place>({ index: 0, size: ROW_PAGE });
  const placeRef = useRef(place);
  placeRef.current = place;
  const rowHeight = useRef(ROW_HEIGHT_GUESS);
  const frozenRef = useRef(frozen);
  frozenRef.current = frozen;
  const { start, end } = rowWindow(total, place.index * place.size, place.size);

  // `drawNow` draws a moved window before returning: in a scroll event, so
  // the frame that shows the new position holds its rows.
  const follow = useCallback(
    (drawNow: boolean) => {
      const el = list.current;
      if (!el || frozenRef.current) return;
      const root = el.closest(".main");
      const viewTop = root ? root.getBoundingClientRect().top : 0;
      const viewHeight = root ? root.clientHeight : window.innerHeight;
      const above = viewTop - el.getBoundingClientRect().top; // how far the list's top has gone out of view
      const size = pageRows(viewHeight, rowHeight.current);
      const index = Math.floor(Math.max(0, Math.floor(above / rowHeight.current)) / size);
      const now = placeRef.current;
      if (index === now.index && size === now.size) return;
      const next = { index, size };
      placeRef.current = next;
      // Drawn now, not in a later task: a jump (End, the scroll bar dragged
      // far) would otherwise show a frame of bare padding first.
      if (drawNow) flushSync(() => setPlace(next));
      else setPlace(next);
    },
    [list],
  );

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

  useScrollFollow(list, follow, total);

  return { start, end, padding };
}

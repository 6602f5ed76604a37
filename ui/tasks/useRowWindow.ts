// A long list keeps only a window of rows in the document: the rows around
// what the scroll shows, with the space of the rows above and below it held
// by the list's padding, so the scroll bar and position stay those of the
// whole list. The window moves in pages, so a small scroll redraws nothing;
// when it does move, its rows are drawn inside the scroll event, so the frame
// that shows the new scroll position already shows them.
//
// Rows differ in height, so the padding can't be "rows left out × their
// height". The list is instead given one height, rows × a row height measured
// once, that holds wherever the window is: the padding above is the rows
// above × that height, the padding below takes whatever the drawn rows leave
// of it, and at the end the drawn rows sit at the bottom. Where the drawn
// rows then land elsewhere than where the old layout had them, the scroll
// position follows the row in view, in the same frame, so nothing in view
// moves and the scroll bar keeps still.
//
// The first window of a long list is smaller: only the rows that can fill
// the window's height, so the list's first frame lays out and paints no rows
// far below the view. It grows to the whole window after that frame, or at
// the first scroll or resize. A list whose contents are replaced while its
// top is in view (a search keystroke, another project) starts again from
// that smaller window, and grows once its contents have kept still for a
// moment: while the user types, each keystroke draws only what fits the view.
import { type RefObject, useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { flushSync } from "react-dom";
import { afterNextFrame } from "../kit/frames";
import { useScrollFollow } from "./useScrollFollow";

/** The fewest rows a page holds. */
export const ROW_PAGE = 16;
/** The window holds at most three pages: the one in view and one either side. */
export const WINDOW_PAGES = 3;
/** The most rows the document holds while a page is ROW_PAGE rows (a view up to about ten rows tall). */
export const WINDOW_ROWS = WINDOW_PAGES * ROW_PAGE;
/** Until a row has been measured (a row's least height). */
export const ROW_HEIGHT_GUESS = 72;
/** How long replaced contents keep still before the window grows again. */
export const REGROW_MS = 250;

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
 * `page` rows: the page in view and the page either side of it, so two at
 * either end of the list. A list of three pages or fewer is drawn whole.
 */
export function rowWindow(total: number, first: number, page: number = ROW_PAGE): RowWindow {
  const pages = Math.ceil(total / page);
  if (pages <= WINDOW_PAGES) return { start: 0, end: total };
  const index = Math.min(pages - 1, Math.floor(Math.max(0, first) / page));
  return { start: Math.max(0, index - 1) * page, end: Math.min(total, (index + 2) * page) };
}

/** How the list is laid out: rows `start` to `end` of `total` drawn, `drawn` px tall, between `top` and `bottom` px of padding. */
export interface ListLayout extends RowWindow {
  total: number;
  top: number;
  drawn: number;
  bottom: number;
}

/**
 * The padding above the window, chosen when the window moves: the rows above
 * at `rowHeight` each; at the end of the list, what the drawn rows leave of
 * the whole list's height, so the last row ends where the list does.
 */
export function paddingAbove(total: number, win: RowWindow, rowHeight: number, drawn: number): number {
  if (win.start === 0) return 0;
  if (win.end === total) return Math.max(0, total * rowHeight - drawn);
  return win.start * rowHeight;
}

/**
 * The rows of the first window: from the top, as many as `room` px (from the
 * list's top to the bottom of the view) can show of rows at their least
 * height, and at least one. A list that one window holds is drawn whole from
 * the start, as it is afterwards.
 */
export function firstWindow(total: number, room: number): RowWindow {
  if (total <= WINDOW_ROWS) return { start: 0, end: total };
  return { start: 0, end: Math.min(total, Math.max(1, Math.ceil(room / ROW_HEIGHT_GUESS))) };
}

/** The padding below the window: the rest of the whole list's height (none at the end). */
export function paddingBelow(total: number, win: RowWindow, rowHeight: number, top: number, drawn: number): number {
  if (win.end === total) return 0;
  return Math.max(0, total * rowHeight - top - drawn);
}

/**
 * The row at `offset` px from the list's top, and where that row's top is:
 * a drawn row where it is drawn (`topOf(i)`, the top of the i-th drawn row);
 * a row in the padding where the padding spreads its rows evenly.
 */
export function rowAt(layout: ListLayout, offset: number, topOf: (i: number) => number): { row: number; top: number } {
  const { total, start, end, top, drawn, bottom } = layout;
  if (total === 0 || offset <= 0) return { row: 0, top: 0 };
  if (offset < top || end === start) {
    const each = start > 0 ? top / start : 0;
    const row = each > 0 ? Math.min(start - 1, Math.floor(offset / each)) : 0;
    return { row, top: row * each };
  }
  if (offset < top + drawn) {
    // The last drawn row that starts at or above the offset.
    let low = 0;
    let high = end - start - 1;
    while (low < high) {
      const middle = Math.ceil((low + high) / 2);
      if (topOf(middle) <= offset) low = middle;
      else high = middle - 1;
    }
    return { row: start + low, top: topOf(low) };
  }
  const rest = total - end;
  if (rest === 0) return { row: total - 1, top: topOf(end - start - 1) };
  const each = bottom / rest;
  const index = each > 0 ? Math.min(rest - 1, Math.floor((offset - top - drawn) / each)) : 0;
  return { row: end + index, top: top + drawn + index * each };
}

interface Place {
  /** Which page holds the first row in view. */
  index: number;
  /** Rows a page holds. */
  size: number;
}

/**
 * The row in view when the window moved to `place`, where its top was then
 * (px from the list's top), and the scroll position then, and whether it was
 * at the very end.
 */
interface Anchor {
  row: number;
  top: number;
  place: Place;
  scrollTop: number;
  atEnd: boolean;
}

/** The rows the row height was measured from (the first `rows` drawn) and how tall they were together. */
interface Sample {
  rows: number;
  span: number;
}

/** From the top of the list's first drawn row to the bottom of its `rows`-th. */
function spanOf(list: HTMLElement, rows: number): number {
  const first = list.children[0];
  const last = list.children[rows - 1];
  return first && last ? last.getBoundingClientRect().bottom - first.getBoundingClientRect().top : 0;
}

const sameWindow = (laid: ListLayout | null, total: number, win: RowWindow): laid is ListLayout =>
  laid !== null && laid.total === total && laid.start === win.start && laid.end === win.end;

/** The element that scrolls the list: its closest ".main", else the page. */
function scrollerOf(el: Element): Element | null {
  return el.closest(".main") ?? document.scrollingElement;
}

/** From `top` (the list's top, as laid out now) to the bottom of the view that scrolls `list`. */
function roomBelow(list: Element, top: number): number {
  const view = list.closest(".main");
  return (view ? view.getBoundingClientRect().bottom : window.innerHeight) - top;
}

/**
 * A focused row that the window is about to leave out would take the focus
 * with it, and PageDown, End and the arrow keys would stop scrolling the
 * list: the focus goes to the panel around the list first, which scrolls
 * with it.
 */
function keepKeyboardScrolling(list: HTMLElement, start: number, next: RowWindow): void {
  const focused = document.activeElement;
  const row = focused instanceof Element ? focused.closest("[data-task-id]") : null;
  if (!row || row.parentElement !== list) return;
  const index = start + Array.prototype.indexOf.call(list.children, row);
  if (index >= next.start && index < next.end) return;
  list.parentElement?.closest<HTMLElement>("[tabindex]")?.focus({ preventScroll: true });
}

/**
 * The window of `total` rows to draw in the list `list`, which scrolls with
 * its closest ".main" (or the page), and the list's padding. `frozen` keeps
 * the window where it is (while a row is being dragged, its element must stay).
 * `contents` names what the list shows (its search, scope, filter and order);
 * a new name means the rows were replaced, not edited.
 */
export function useRowWindow(
  total: number,
  list: RefObject<HTMLElement | null>,
  frozen: boolean,
  contents: string = "",
) {
  // A scroll within a page changes nothing.
  const [place, setPlace] = useState<Place>({ index: 0, size: ROW_PAGE });
  const placeRef = useRef(place);
  placeRef.current = place;
  // Measured from the first rows drawn, and again only when the list's width
  // changes. When the first window grows, the same rows are measured again:
  // what came late (a style) may have made them taller, and only that change
  // moves the row height, so a list whose rows kept their height keeps its
  // height too.
  const rowHeight = useRef(ROW_HEIGHT_GUESS);
  const measuredWidth = useRef<number | null>(null);
  const sample = useRef<Sample | null>(null);
  const measureAgain = useRef(false);
  // The layout the document holds now, as the last layout effect left it.
  const laid = useRef<ListLayout | null>(null);
  const anchor = useRef<Anchor | null>(null);
  const frozenRef = useRef(frozen);
  frozenRef.current = frozen;
  // Until the first frame has been drawn (or the list scrolled), only the first window.
  const [grown, setGrown] = useState(false);
  const grownRef = useRef(grown);
  grownRef.current = grown;
  // From the list's top to the bottom of the view, as last laid out; before
  // that, the whole window's height.
  const room = useRef<number | null>(null);
  // The same, had the view been at its top then.
  const roomAtTop = useRef<number | null>(null);
  // Replaced contents with the top page in view start from the first window
  // again, unless the focus is on a row, which that could take out. So do
  // contents whose view was sent back to its top with them (another project):
  // the scroll event that will say so comes only with the next frame.
  const [shownContents, setShownContents] = useState(contents);
  if (contents !== shownContents) {
    setShownContents(contents);
    const focusInList = list.current?.contains(document.activeElement) ?? false;
    const sentToTop = place.index !== 0 && list.current !== null && scrollerOf(list.current)?.scrollTop === 0;
    if (grown && (place.index === 0 || sentToTop) && !frozen && !focusInList) {
      setGrown(false);
      if (sentToTop) {
        setPlace({ index: 0, size: place.size });
        room.current = roomAtTop.current;
      }
    }
  }
  const everGrown = useRef(false);
  const win = grown
    ? rowWindow(total, place.index * place.size, place.size)
    : firstWindow(total, room.current ?? window.innerHeight);
  const { start, end } = win;

  // `drawNow` draws a moved window before returning: in a scroll event, so
  // the frame that shows the new position holds its rows.
  const follow = useCallback(
    (drawNow: boolean) => {
      const el = list.current;
      if (!el || frozenRef.current || !laid.current) return;
      // A scroll or resize before the first frame grows the window at once,
      // and the row in view is then found among the grown window's rows;
      // unless the view is at its very top and the first window still fills
      // it (the scroll that sent the view back there), when it grows as usual.
      if (drawNow && !grownRef.current) {
        const scroller = scrollerOf(el);
        if (scroller?.scrollTop === 0) {
          const first = laid.current;
          if (first.end === first.total || first.top + first.drawn >= roomBelow(el, el.getBoundingClientRect().top)) return;
        }
        grownRef.current = true;
        flushSync(() => setGrown(true));
      }
      const now = laid.current;
      if (!now) return;
      const root = el.closest(".main");
      const viewTop = root ? root.getBoundingClientRect().top : 0;
      const viewHeight = root ? root.clientHeight : window.innerHeight;
      const listTop = el.getBoundingClientRect().top;
      const rows = el.children;
      const topOf = (i: number) => (rows[i] ? rows[i].getBoundingClientRect().top - listTop : now.top);
      const inView = rowAt(now, viewTop - listTop, topOf);
      const size = pageRows(viewHeight, rowHeight.current);
      const index = Math.floor(inView.row / size);
      const placed = placeRef.current;
      if (index === placed.index && size === placed.size) return;
      const next = { index, size };
      placeRef.current = next;
      const scroller = scrollerOf(el);
      const scrollTop = scroller?.scrollTop ?? 0;
      const atEnd = scroller !== null && scrollTop > 0 && scrollTop + scroller.clientHeight >= scroller.scrollHeight - 1;
      // Only a row that was drawn in view can be seen to move; a jump into
      // the padding (End, the thumb dragged far) is left where it landed, and
      // a smooth scroll the engine is still running is left to run.
      const seen = inView.row >= now.start && inView.row < now.end;
      anchor.current = seen || atEnd ? { ...inView, place: next, scrollTop, atEnd } : null;
      keepKeyboardScrolling(el, now.start, rowWindow(now.total, index * size, size));
      // Drawn now, not in a later task: a jump (End, the scroll bar dragged
      // far) would otherwise show a frame of bare padding first.
      if (drawNow) flushSync(() => setPlace(next));
      else setPlace(next);
    },
    [list],
  );

  // What this render's padding would be; the layout effect makes it exact
  // once the drawn rows can be measured, before anything is painted. Rows not
  // drawn before are taken to have no height here, so that the list is
  // never shorter than its whole height while the layout effect measures it:
  // the engine would pull a scroll position near the end back for good (a
  // jump to the end would then stop short of it).
  const known = sameWindow(laid.current, total, win) ? laid.current : null;
  const drawnGuess = known ? known.drawn : 0;
  const top = known ? known.top : paddingAbove(total, win, rowHeight.current, drawnGuess);
  const padding = { paddingTop: top, paddingBottom: paddingBelow(total, win, rowHeight.current, top, drawnGuess) };

  useLayoutEffect(() => {
    const el = list.current;
    if (!el) {
      laid.current = null;
      return;
    }
    const box = el.getBoundingClientRect();
    const shownTop = parseFloat(el.style.paddingTop) || 0;
    const shownBottom = parseFloat(el.style.paddingBottom) || 0;
    const drawn = Math.max(0, box.height - shownTop - shownBottom);
    if (end > start && drawn > 0 && measuredWidth.current !== box.width) {
      rowHeight.current = drawn / (end - start);
      measuredWidth.current = box.width;
      sample.current = { rows: end - start, span: spanOf(el, end - start) };
    } else if (measureAgain.current && sample.current && start === 0 && end >= sample.current.rows) {
      // Only while the view is still at the top: a scroll already made (its
      // event may not have run yet) was aimed at the list's height as it was,
      // and a jump to the end would land short of the end.
      const scroller = scrollerOf(el);
      if (!scroller || scroller.scrollTop === 0) {
        const span = spanOf(el, sample.current.rows);
        rowHeight.current += (span - sample.current.span) / sample.current.rows;
        sample.current = { rows: sample.current.rows, span };
      }
    }
    measureAgain.current = false;
    const roomNow = roomBelow(el, box.top);
    room.current = roomNow;
    roomAtTop.current = roomNow - (scrollerOf(el)?.scrollTop ?? 0);
    const height = rowHeight.current;
    // The padding above stays as chosen while the window does: a row that
    // changes height pushes only what is below it, as in any list.
    const above = sameWindow(laid.current, total, win) ? laid.current.top : paddingAbove(total, win, height, drawn);
    const below = paddingBelow(total, win, height, above, drawn);
    if (above !== shownTop) el.style.paddingTop = `${above}px`;
    if (below !== shownBottom) el.style.paddingBottom = `${below}px`;
    laid.current = { total, start, end, top: above, drawn, bottom: below };
    // A first window that leaves part of the view bare (the list sits higher
    // than when its room was measured) grows before anything is painted.
    if (!grownRef.current && end < total && above + drawn < roomNow) {
      grownRef.current = true;
      setGrown(true);
    }

    // The row that was in view stays where it was on screen.
    const wanted = anchor.current;
    if (!wanted || wanted.place !== place) return;
    anchor.current = null;
    const root = scrollerOf(el);
    if (!root || wanted.row < start || wanted.row >= end) return;
    // The position is set from what it was at the scroll, not from what it
    // is: drawing the new rows may have moved it.
    let wantedTop = wanted.scrollTop;
    if (wanted.atEnd) {
      // A jump to the end stays at the end, where the last row is.
      wantedTop = root.scrollHeight - root.clientHeight;
    } else if (wanted.scrollTop > 0) {
      const listTop = el.getBoundingClientRect().top;
      wantedTop += el.children[wanted.row - start].getBoundingClientRect().top - listTop - wanted.top;
    }
    if (Math.abs(root.scrollTop - wantedTop) >= 0.5) root.scrollTop = wantedTop;
  });

  useEffect(() => {
    if (grown) {
      everGrown.current = true;
      return;
    }
    let live = true;
    const grow = () => {
      if (!live || grownRef.current) return;
      // The first growth measures the first rows again (see `rowHeight`);
      // after replaced contents they are other rows, not the same ones late.
      measureAgain.current = !everGrown.current;
      setGrown(true);
    };
    // Each new name of the contents starts the wait again.
    let timer: ReturnType<typeof setTimeout> | undefined;
    if (everGrown.current) timer = setTimeout(() => void afterNextFrame().then(grow), REGROW_MS);
    else void afterNextFrame().then(grow);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [grown, contents]);

  useScrollFollow(list, follow, total);

  return { start, end, padding };
}

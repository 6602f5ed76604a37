// The board keeps only a window of cards in the document, like the list: its
// sections' card grids are read as one run of grid lines, the lines around
// what the scroll shows are drawn, and each grid's padding holds the space of
// its lines above and below the window. The window moves in pages of lines,
// drawn inside the scroll event that moved it.
import { type RefObject, useCallback, useLayoutEffect, useRef, useState } from "react";
import { flushSync } from "react-dom";
import { useScrollFollow } from "./useScrollFollow";
import { pageRows, rowWindow } from "./useRowWindow";

/** Until a grid line has been measured: a card's least height and the gap below it. */
export const LINE_HEIGHT_GUESS = 106;
/** The fewest grid lines a page holds; a line holds several cards, so fewer than a list's rows. */
const LINE_PAGE = 4;

/** What a section's grid draws: its cards from `from` to `to`, and padding for the lines it leaves out. */
export interface GridPart {
  from: number;
  to: number;
  paddingTop: number;
  paddingBottom: number;
}

/** Grid lines of `count` cards in `columns` columns. */
function linesOf(count: number, columns: number): number {
  return Math.ceil(count / columns);
}

/**
 * The part of each section's grid to draw, for sections holding `counts`
 * cards (0 for a closed one), `columns` cards a line, and lines `start` to
 * `end` of all sections together in the window.
 */
export function gridParts(
  counts: readonly number[],
  columns: number,
  start: number,
  end: number,
  lineHeight: number,
): GridPart[] {
  let offset = 0;
  return counts.map((count) => {
    const lines = linesOf(count, columns);
    const first = Math.min(lines, Math.max(0, start - offset));
    const last = Math.max(first, Math.min(lines, end - offset));
    offset += lines;
    return {
      from: first * columns,
      to: Math.min(count, last * columns),
      paddingTop: first * lineHeight,
      paddingBottom: (lines - last) * lineHeight,
    };
  });
}

/** Columns of a grid as laid out: its resolved track list ("250px 250px 250px"); 1 when unknown. */
export function gridColumns(grid: Element): number {
  const tracks = getComputedStyle(grid).gridTemplateColumns.trim();
  if (!/^[\d.]+px( [\d.]+px)*$/.test(tracks)) return 1;
  return tracks.split(" ").length;
}

interface Place {
  /** Which page holds the first line in view. */
  index: number;
  /** Lines a page holds. */
  size: number;
  columns: number;
}

/**
 * The window of cards for a board whose sections hold `counts` cards, drawn
 * as ".notes" grids inside `board`, which scrolls with its closest ".main".
 * `frozen` keeps the window where it is (while a card is being dragged).
 */
export function useCardWindow(counts: readonly number[], board: RefObject<HTMLElement | null>, frozen: boolean) {
  const [place, setPlace] = useState<Place>({ index: 0, size: 1, columns: 1 });
  const placeRef = useRef(place);
  placeRef.current = place;
  const lineHeight = useRef(LINE_HEIGHT_GUESS);
  const frozenRef = useRef(frozen);
  frozenRef.current = frozen;
  const countsRef = useRef(counts);
  countsRef.current = counts;

  const totalLines = counts.reduce((sum, count) => sum + linesOf(count, place.columns), 0);
  const { start, end } = rowWindow(totalLines, place.index * place.size, place.size);
  const parts = gridParts(counts, place.columns, start, end, lineHeight.current);
  const drawnParts = useRef(parts);
  drawnParts.current = parts;

  const follow = useCallback(
    (drawNow: boolean) => {
      const el = board.current;
      if (!el || frozenRef.current) return;
      const grids = [...el.querySelectorAll(".notes")];
      if (grids.length === 0) return;
      const root = el.closest(".main");
      const viewTop = root ? root.getBoundingClientRect().top : 0;
      const viewHeight = root ? root.clientHeight : window.innerHeight;
      const columns = gridColumns(grids[0]);
      // The first grid that reaches into the view, and how far into it the view starts.
      let offset = 0;
      let first = 0;
      let seen = 0;
      for (const count of countsRef.current) {
        const lines = linesOf(count, columns);
        if (count > 0) {
          const grid = grids[seen];
          seen += 1;
          const box = grid?.getBoundingClientRect();
          if (box && box.bottom > viewTop) {
            first = offset + Math.min(lines - 1, Math.max(0, Math.floor((viewTop - box.top) / lineHeight.current)));
            break;
          }
        }
        offset += lines;
        first = offset;
      }
      const size = pageRows(viewHeight, lineHeight.current, LINE_PAGE);
      const next = { index: Math.floor(first / size), size, columns };
      const now = placeRef.current;
      if (next.index === now.index && next.size === now.size && next.columns === now.columns) return;
      placeRef.current = next;
      if (drawNow) flushSync(() => setPlace(next));
      else setPlace(next);
    },
    [board],
  );

  // Measure the drawn lines, so the padding matches what they would take: a
  // line is its tallest card and the gap below it. A measure holds for the
  // columns and width it was taken at; measuring again on every draw would
  // move the space held above the window, and what is in view with it,
  // whenever cards of another height scroll in.
  const measuredFor = useRef<string | null>(null);
  useLayoutEffect(() => {
    const el = board.current;
    // The list view has no grid to measure; reading the width would only lay
    // the page out again after the list's own layout effect.
    if (!el || countsRef.current.length === 0) return;
    const layout = `${placeRef.current.columns} ${el.clientWidth}`;
    if (measuredFor.current === layout) return;
    const grids = [...el.querySelectorAll<HTMLElement>(".notes")];
    let height = 0;
    let lines = 0;
    let seen = 0;
    countsRef.current.forEach((count, i) => {
      if (count === 0) return;
      const grid = grids[seen];
      seen += 1;
      const part = drawnParts.current[i];
      const drawn = linesOf(part.to - part.from, placeRef.current.columns);
      const first = grid?.firstElementChild?.getBoundingClientRect();
      const last = grid?.lastElementChild?.getBoundingClientRect();
      if (!grid || drawn === 0 || !first || !last) return;
      height += last.bottom - first.top + (parseFloat(getComputedStyle(grid).rowGap) || 0);
      lines += drawn;
    });
    if (lines > 0 && height > 0) {
      lineHeight.current = height / lines;
      measuredFor.current = layout;
    }
  });

  useScrollFollow(board, follow, totalLines);

  return parts;
}

// The list's height arithmetic: the padding around the window of rows, and
// which row a scroll offset falls on.
import { describe, expect, it } from "vitest";
import { type ListLayout, paddingAbove, paddingBelow, rowAt } from "./useRowWindow";

describe("the padding around the window", () => {
  // 1,000 rows measured at 80 px: the whole list is 80,000 px wherever the window is.
  it.each([
    ["at the top", 0, 48, 4200, 0, 75_800],
    ["in the middle, rows taller than measured", 400, 448, 4600, 32_000, 43_400],
    ["in the middle, rows shorter than measured", 400, 448, 3456, 32_000, 44_544],
    ["at the end: the last row ends where the list does", 952, 1000, 4600, 75_400, 0],
    ["at the end, rows shorter than measured", 952, 1000, 3456, 76_544, 0],
    ["near the end, drawn rows taller than all that is left", 900, 948, 16_000, 72_000, 0],
  ])("%s (rows %i to %i, %i px drawn): %i px above, %i px below", (_, start, end, drawn, top, bottom) => {
    const above = paddingAbove(1000, { start, end }, 80, drawn);
    expect([above, paddingBelow(1000, { start, end }, 80, above, drawn)]).toEqual([top, bottom]);
    // Wherever the drawn rows leave room, the list keeps its one height.
    if (bottom > 0 || end === 1000) expect(above + drawn + bottom).toBe(80_000);
  });

  it.each([
    ["a short list drawn whole", 12, 0, 12, 900],
    ["an empty list", 0, 0, 0, 0],
  ])("%s has no padding", (_, total, start, end, drawn) => {
    const above = paddingAbove(total, { start, end }, 80, drawn);
    expect([above, paddingBelow(total, { start, end }, 80, above, drawn)]).toEqual([0, 0]);
  });
});

describe("the row at a scroll offset", () => {
  // Rows 100 to 148 drawn from 8,000 px, alternately 70 and 110 px tall;
  // 852 rows below in 75,000 px of padding.
  const tops = Array.from({ length: 48 }, (_, i) => 8000 + Math.floor(i / 2) * 180 + (i % 2) * 70);
  const layout: ListLayout = { total: 1000, start: 100, end: 148, top: 8000, drawn: 24 * 180, bottom: 75_000 };
  const topOf = (i: number) => tops[i];

  it.each([
    ["above the list", -300, 0, 0],
    ["the first row", 0, 0, 0],
    ["in the padding above, spread at 80 px a row", 4039, 50, 4000],
    ["the padding's last row", 7999, 99, 7920],
    ["the first drawn row, at its top", 8000, 100, 8000],
    ["inside a tall drawn row", 8100, 101, 8070],
    ["the last drawn row", 12_319, 147, 12_210],
    ["just below the drawn rows", 12_320, 148, 12_320],
    ["in the padding below, its rows spread evenly", 12_320 + 75_000 / 2, 148 + 426, 12_320 + 426 * (75_000 / 852)],
    ["past the list's end", 200_000, 999, 12_320 + 851 * (75_000 / 852)],
  ])("%s (offset %f): row %i, its top at %f", (_, offset, row, top) => {
    const found = rowAt(layout, offset, topOf);
    expect(found.row).toBe(row);
    expect(found.top).toBeCloseTo(top, 6);
  });

  it("at the end of the list, an offset past the last row is the last row", () => {
    const end: ListLayout = { total: 148, start: 100, end: 148, top: 8000, drawn: 4320, bottom: 0 };
    expect(rowAt(end, 20_000, topOf)).toEqual({ row: 147, top: 12_210 });
  });

  it("an empty list has only row 0", () => {
    expect(rowAt({ total: 0, start: 0, end: 0, top: 0, drawn: 0, bottom: 0 }, 500, topOf)).toEqual({ row: 0, top: 0 });
  });
});

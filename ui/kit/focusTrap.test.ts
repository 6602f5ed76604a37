import { describe, expect, it } from "vitest";
import { trappedTabIndex } from "./focusTrap";

describe("trappedTabIndex", () => {
  it.each([
    // count, current, backwards, expected
    [3, 2, false, 0], // Tab on the last control wraps to the first
    [3, 0, true, 2], // Shift+Tab on the first wraps to the last
    [3, 1, false, null], // in the middle the browser moves on its own
    [3, 1, true, null],
    [3, -1, false, 0], // focus behind the dialog comes back in at the start
    [3, -1, true, 2], // or at the end when going backwards
    [1, 0, false, 0], // a single control keeps the focus
    [0, -1, false, null], // nothing to focus: leave it alone
  ])("%i controls, at %i, backwards %s → %s", (count, current, backwards, expected) => {
    expect(trappedTabIndex(count, current, backwards)).toBe(expected);
  });
});

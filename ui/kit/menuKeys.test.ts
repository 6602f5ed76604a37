import { describe, expect, it } from "vitest";
import { menuTargetIndex } from "./menuKeys";

describe("menuTargetIndex", () => {
  it.each<[string, number, number, number | null]>([
    // key, focused entry (-1: none), entries, where the focus goes
    ["ArrowDown", 0, 4, 1],
    ["ArrowDown", 3, 4, 0],
    ["ArrowDown", -1, 4, 0],
    ["ArrowUp", 2, 4, 1],
    ["ArrowUp", 0, 4, 3],
    ["ArrowUp", -1, 4, 3],
    ["Home", 2, 4, 0],
    ["End", 1, 4, 3],
    ["ArrowDown", 0, 1, 0],
    ["ArrowDown", -1, 0, null],
    ["Tab", 1, 4, null],
    ["a", 1, 4, null],
  ])("%s from %i of %i goes to %s", (key, current, count, expected) => {
    expect(menuTargetIndex(key, current, count)).toBe(expected);
  });
});

import { describe, expect, test } from "vitest";
import { compareVersions } from "./versions";

describe("compareVersions", () => {
  test.each([
    ["1.10", "1.9", 1],
    ["1.9", "1.10", -1],
    ["1.2", "1.2.0", 0],
    ["1.2.0", "1.2", 0],
    ["1.2.3-beta", "1.2.3", 0],
    ["1.a", "1.0", 0],
    ["1.x.5", "1.0.4", 1],
    ["0.9.1", "0.9.0", 1],
    ["2", "1.99.99", 1],
    ["", "0.0", 0],
    ["1.0.0.1", "1", 1],
    ["10.0", "9.9", 1],
  ] as const)("%s against %s is %i", (a, b, expected) => {
    expect(compareVersions(a, b)).toBe(expected);
  });
});

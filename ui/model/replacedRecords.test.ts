import { describe, expect, it } from "vitest";
import { knownReplacements, withReplaced } from "./replacedRecords";

const rec = (id: string, v = 0) => ({ id, v });

describe("replaced records", () => {
  const base = ["a", "b", "c", "d"].map((id) => rec(id));

  it("copies the list with the records put in place and leaves the original alone", () => {
    const next = withReplaced(base, new Map([[2, rec("c", 1)], [0, rec("a", 1)]]));
    expect(next.map((r) => r.v)).toEqual([1, 0, 1, 0]);
    expect(base.map((r) => r.v)).toEqual([0, 0, 0, 0]);
    expect(knownReplacements(base, next)).toEqual([0, 2]);
  });

  it("answers only against the very list a list was made from", () => {
    const next = withReplaced(base, new Map([[1, rec("b", 2)]]));
    const after = withReplaced(next, new Map([[3, rec("d", 1)]]));
    expect(knownReplacements(base.slice(), next)).toBeUndefined();
    expect(knownReplacements(base, after)).toBeUndefined();
    expect(knownReplacements(next, after)).toEqual([3]);
    expect(knownReplacements(next, base)).toBeUndefined();
  });

  it("knows an unchanged list as no replacement, and skips indexes outside the list or records put back as they were", () => {
    expect(knownReplacements(base, base)).toEqual([]);
    const next = withReplaced(base, new Map([[7, rec("x")], [-1, rec("y")], [3, base[3]]]));
    expect(next).toEqual(base);
    expect(knownReplacements(base, next)).toEqual([]);
  });
});

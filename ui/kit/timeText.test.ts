import { describe, expect, it } from "vitest";
import { readTimeText, splitDateTime } from "./timeText";

describe("readTimeText", () => {
  it.each([
    ["09:00", "09:00"],
    [" 9:05 ", "09:05"],
    ["9", "09:00"],
    ["905", "09:05"],
    ["2130", "21:30"],
    ["21.30", "21:30"],
    ["0:00", "00:00"],
    ["23:59", "23:59"],
    ["24:00", null],
    ["12:60", null],
    ["9:5", null],
    ["9am", null],
    ["", null],
    ["12:00:00", null],
  ])("%j is %j", (text, time) => {
    expect(readTimeText(text)).toBe(time);
  });
});

describe("splitDateTime", () => {
  it("takes a stored reminder apart and refuses other shapes", () => {
    expect(splitDateTime("2026-12-24T09:00")).toEqual({ date: "2026-12-24", time: "09:00" });
    expect(splitDateTime("2026-12-24 09:00")).toBeNull();
    expect(splitDateTime("2026-12-24T09:00:00")).toBeNull();
  });
});

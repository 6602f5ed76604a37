import { describe, expect, test } from "vitest";
import { memoryStore } from "../kit/memoryStore";
import { readThemeChoice, resolveTheme, THEME_KEY } from "./theme";

describe("theme choice", () => {
  test.each([
    ["", {}, "system"],
    ["", { [THEME_KEY]: "dark" }, "dark"],
    ["", { [THEME_KEY]: "system" }, "system"],
    ["", { [THEME_KEY]: "purple" }, "system"],
    ["?theme=light", { [THEME_KEY]: "dark" }, "light"],
    ["?view=board&theme=dark", {}, "dark"],
    ["?theme=system", { [THEME_KEY]: "light" }, "light"],
    ["?theme=sepia", {}, "system"],
  ])("address %j with store %j → %s", (search, stored, expected) => {
    expect(readThemeChoice(memoryStore(stored), search)).toBe(expected);
  });

  test("an unreadable store counts as absent", () => {
    expect(readThemeChoice(memoryStore({ [THEME_KEY]: "dark" }, true), "")).toBe("system");
  });

  test("system resolves by the colour-scheme query; explicit choices stand", () => {
    expect(resolveTheme("system", true)).toBe("dark");
    expect(resolveTheme("system", false)).toBe("light");
    expect(resolveTheme("light", true)).toBe("light");
    expect(resolveTheme("dark", false)).toBe("dark");
  });
});

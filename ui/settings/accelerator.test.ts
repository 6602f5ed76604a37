import { describe, expect, it } from "vitest";
import { acceleratorFromKeyEvent, acceleratorKeyName, formatAccelerator, isMacPlatform } from "./accelerator";

describe("acceleratorKeyName", () => {
  it.each([
    ["KeyA", "A"],
    ["KeyZ", "Z"],
    ["Digit0", "0"],
    ["Digit9", "9"],
    ["F1", "F1"],
    ["F12", "F12"],
    ["F24", "F24"],
    ["Space", "Space"],
    ["ArrowUp", "Up"],
    ["ArrowDown", "Down"],
    ["ArrowLeft", "Left"],
    ["ArrowRight", "Right"],
    ["F", null],
    ["F123", null],
    ["Fn", null],
    ["Keya", null],
    ["KeyAB", null],
    ["Digit10", null],
    ["Numpad1", null],
    ["Tab", null],
    ["Enter", null],
    ["Escape", null],
    ["ShiftLeft", null],
    ["", null],
  ])("%s -> %s", (code, expected) => {
    expect(acceleratorKeyName(code)).toBe(expected);
  });
});

const press = (code: string, mods: Partial<Record<"ctrlKey" | "metaKey" | "altKey" | "shiftKey", boolean>> = {}) => ({
  code,
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  shiftKey: false,
  ...mods,
});

describe("acceleratorFromKeyEvent", () => {
  it.each([
    [press("KeyK", { ctrlKey: true, shiftKey: true }), "CommandOrControl+Shift+K"],
    [press("KeyK", { ctrlKey: true, metaKey: true }), "CommandOrControl+K"],
    [press("KeyK", { metaKey: true }), "CommandOrControl+K"],
    [press("Digit5", { shiftKey: true, altKey: true, ctrlKey: true }), "CommandOrControl+Alt+Shift+5"],
    [press("F5", { altKey: true }), "Alt+F5"],
    [press("Space", { shiftKey: true, altKey: true }), "Alt+Shift+Space"],
    [press("ArrowLeft", { ctrlKey: true }), "CommandOrControl+Left"],
    [press("KeyK"), null],
    [press("Tab"), null],
    [press("Enter", { ctrlKey: true }), null],
    [press("ShiftLeft", { shiftKey: true }), null],
  ])("%o -> %s", (event, expected) => {
    expect(acceleratorFromKeyEvent(event)).toBe(expected);
  });
});

describe("formatAccelerator", () => {
  it.each([
    ["CommandOrControl+Shift+K", false, "Ctrl+Shift+K"],
    ["CommandOrControl+Shift+K", true, "⌘⇧K"],
    ["CommandOrControl+Alt+Shift+F5", false, "Ctrl+Alt+Shift+F5"],
    ["CommandOrControl+Alt+Space", true, "⌘⌥Space"],
    ["Alt+Up", false, "Alt+Up"],
  ])("%s (mac %s) -> %s", (accelerator, mac, expected) => {
    expect(formatAccelerator(accelerator, mac)).toBe(expected);
  });

  it.each([
    ["MacIntel", true],
    ["macOS", true],
    ["Linux x86_64", false],
  ])("platform %s is mac: %s", (platform, expected) => {
    expect(isMacPlatform(platform)).toBe(expected);
  });
});

import { describe, expect, it } from "vitest";
import { inactiveLine, needsDesktopBinding, setFailureLine } from "./shortcutStatus";

describe("the shortcut's status lines", () => {
  it.each([
    ["shortcut_in_use", "Not active — another app may be using this combination. Choose a different one."],
    [undefined, "Not active — another app may be using this combination. Choose a different one."],
    ["key_not_on_keyboard", "That key isn't on this keyboard. Choose a different one."],
    ["no_global_shortcuts", "Not active — this desktop doesn't let apps set a global shortcut."],
    ["pending", "Waiting for the desktop to confirm the shortcut…"],
    ["declined", "Not active — the desktop didn't accept this shortcut."],
    ["not_registered", "Not active. Press Change to set a combination again."],
  ])("a stored shortcut not active for %s", (reason, line) => {
    expect(inactiveLine(reason)).toBe(line);
  });

  it.each([
    ["shortcut_in_use", "That combination is already used by another app. Try a different one."],
    ["key_not_on_keyboard", "That key isn't on this keyboard. Try a different one."],
    ["no_global_shortcuts", "This desktop doesn't let apps set a global shortcut."],
    ["invalid_shortcut", "That shortcut isn't valid. Try a different combination."],
    ["Could not save a setting: disk I/O error", "That shortcut isn't valid. Try a different combination."],
  ])("a refused set with %s", (error, line) => {
    expect(setFailureLine(error)).toBe(line);
  });

  it("only a desktop without a way, or one that said no, needs its own key binding", () => {
    expect(["no_global_shortcuts", "declined"].every(needsDesktopBinding)).toBe(true);
    expect(["shortcut_in_use", "key_not_on_keyboard", "pending", null, undefined].some(needsDesktopBinding)).toBe(false);
  });
});

// Quick-capture accelerators: recorded from key events, shown in the page's own notation.

export const DEFAULT_ACCELERATOR = "CommandOrControl+Shift+K";

/** Modifier key codes that are ignored on their own while recording. */
export const MODIFIER_CODES = new Set([
  "ControlLeft",
  "ControlRight",
  "ShiftLeft",
  "ShiftRight",
  "AltLeft",
  "AltRight",
  "MetaLeft",
  "MetaRight",
]);

const ARROWS: Record<string, string> = {
  ArrowUp: "Up",
  ArrowDown: "Down",
  ArrowLeft: "Left",
  ArrowRight: "Right",
};

/** The accelerator key for a physical key code, or null when it can't be part of one. */
export function acceleratorKeyName(code: string): string | null {
  let match = /^Key([A-Z])$/.exec(code);
  if (match) return match[1];
  match = /^Digit([0-9])$/.exec(code);
  if (match) return match[1];
  if (/^F[0-9]{1,2}$/.test(code)) return code;
  if (code === "Space") return "Space";
  return ARROWS[code] ?? null;
}

export interface AcceleratorKeyEvent {
  code: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

/** The accelerator text a key press makes, or null without a usable key or any modifier. */
export function acceleratorFromKeyEvent(event: AcceleratorKeyEvent): string | null {
  const parts: string[] = [];
  if (event.ctrlKey || event.metaKey) parts.push("CommandOrControl");
  if (event.altKey) parts.push("Alt");
  if (event.shiftKey) parts.push("Shift");
  const key = acceleratorKeyName(event.code);
  if (key === null || parts.length === 0) return null;
  parts.push(key);
  return parts.join("+");
}

const PLAIN_NAMES: Record<string, string> = { CommandOrControl: "Ctrl", Shift: "Shift", Alt: "Alt" };
const MAC_NAMES: Record<string, string> = { CommandOrControl: "⌘", Shift: "⇧", Alt: "⌥" };

/** The display form of an accelerator: "Ctrl+Shift+K", or "⌘⇧K" on macOS. */
export function formatAccelerator(accelerator: string, mac = false): string {
  const names = mac ? MAC_NAMES : PLAIN_NAMES;
  return accelerator
    .split("+")
    .map((part) => names[part] ?? part)
    .join(mac ? "" : "+");
}

export function isMacPlatform(platform: string): boolean {
  return platform.toLowerCase().includes("mac");
}

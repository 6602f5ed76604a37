// What the page needs to know about the platform it runs on.

/** True on macOS, where shortcuts are written with ⌘. */
export function isMacPlatform(): boolean {
  if (typeof navigator === "undefined") return false;
  return /mac/i.test(navigator.platform || navigator.userAgent || "");
}

// The colour theme: a stored choice, an optional "theme" query parameter
// that forces one, and the system's colour scheme for "system".
import { type KeyValueStore, pageStore, queryParam, readKey, writeKey } from "../kit/storage";

export type ThemeChoice = "system" | "light" | "dark";
export type ResolvedTheme = "light" | "dark";

export const THEME_KEY = "tickwell-theme-v1";
const DARK_QUERY = "(prefers-color-scheme: dark)";

export function readThemeChoice(store: KeyValueStore | undefined = pageStore(), search?: string): ThemeChoice {
  const forced = search === undefined ? queryParam("theme") : queryParam("theme", search);
  if (forced === "light" || forced === "dark") return forced;
  const stored = readKey(THEME_KEY, store);
  if (stored === "light" || stored === "dark" || stored === "system") return stored;
  return "system";
}

function systemPrefersDark(): boolean {
  try {
    return typeof window !== "undefined" && typeof window.matchMedia === "function" && window.matchMedia(DARK_QUERY).matches;
  } catch {
    return false;
  }
}

export function resolveTheme(choice: ThemeChoice, prefersDark: boolean = systemPrefersDark()): ResolvedTheme {
  if (choice === "system") return prefersDark ? "dark" : "light";
  return choice;
}

export function applyTheme(choice: ThemeChoice, root: HTMLElement | undefined = globalThis.document?.documentElement): void {
  root?.setAttribute("data-theme", resolveTheme(choice));
}

export function setThemeChoice(choice: ThemeChoice, store: KeyValueStore | undefined = pageStore()): void {
  writeKey(THEME_KEY, choice, store);
  applyTheme(choice);
}

/** Applies the choice before the first render and follows the system while the choice is "system". */
export function initTheme(): void {
  applyTheme(readThemeChoice());
  try {
    const query = window.matchMedia(DARK_QUERY);
    query.addEventListener("change", () => {
      if (readThemeChoice() === "system") applyTheme("system");
    });
  } catch {
    // No colour-scheme queries here: the theme stays as applied.
  }
}

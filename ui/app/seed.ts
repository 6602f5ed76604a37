// The small workspace a first run starts from, and the page's workspace
// outside the desktop shell.
import type { AppData } from "../model/types";
import { localDate, nowIso } from "../model/values";
import { isMacPlatform } from "../kit/platform";

export const SEED_PROJECT_ID = "getting-started";

/** The default quick-capture combination as the seed names it. */
export function defaultShortcutText(mac: boolean): string {
  return mac ? "⌘⇧K" : "Ctrl+Shift+K";
}

/** Built fresh on every call; every timestamp is `now`, gs2 is due on `now`'s local day. */
export function seedWorkspace(now: Date = new Date(), mac: boolean = isMacPlatform()): AppData {
  const at = nowIso(now);
  const task = (id: string, title: string, note: string, dueDate: string, priority: "low" | "medium" | "high") => ({
    id,
    projectId: SEED_PROJECT_ID,
    title,
    note,
    dueDate,
    priority,
    completed: false,
    createdAt: at,
    remindAt: null,
    repeat: null,
  });
  return {
    projects: [
      {
        id: SEED_PROJECT_ID,
        name: "Getting started",
        description: "A few small tasks to learn Tickwell — delete this project whenever you're ready.",
        notes: "",
        color: "#ff6b4a",
        createdAt: at,
      },
    ],
    tasks: [
      task("gs1", "Cross off your first task — click the circle on the left", "", "", "medium"),
      task(
        "gs2",
        "Create a project of your own (press P)",
        "Projects keep every client or side-project in its own space.",
        localDate(0, now),
        "high",
      ),
      task(
        "gs3",
        `Press ${defaultShortcutText(mac)} anywhere to quick-capture a task`,
        "Works even when Tickwell is in the background.",
        "",
        "medium",
      ),
      task(
        "gs4",
        "Open Data & updates to see automatic backups",
        "Your work is snapshotted regularly — and everything stays on this device.",
        "",
        "low",
      ),
    ],
    notes: [],
  };
}

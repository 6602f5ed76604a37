// Earlier versions kept one free text per project; the page turns each into
// a dated note record the first time it loads such a workspace.
import type { AppData, Note } from "../model/types";
import { newId, nowIso } from "../model/values";

export function migrateProjectNotes(data: AppData, now: Date = new Date()): AppData {
  const existing: Note[] = Array.isArray(data.notes) ? data.notes : [];
  const withText = data.projects.filter((p) => typeof p.notes === "string" && p.notes.trim() !== "");
  if (withText.length === 0) return data.notes === existing ? data : { ...data, notes: existing };

  const at = nowIso(now);
  const moved: Note[] = withText.map((p) => ({
    id: newId("note", now.getTime()),
    projectId: p.id,
    title: "",
    body: p.notes.trim(),
    createdAt: p.createdAt || at,
    updatedAt: at,
  }));
  return {
    projects: data.projects.map((p) => (p.notes === "" ? p : { ...p, notes: "" })),
    tasks: data.tasks,
    notes: [...moved, ...existing],
  };
}

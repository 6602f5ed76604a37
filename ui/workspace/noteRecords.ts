// The root's note operations: the project notes block calls them with a
// note id; each returns a new workspace value.
import type { AppData, Note } from "./types";
import { newId, nowIso } from "./values";

/** A new empty note of `projectId` at the front of the notes; returns the workspace and the note's id. */
export function addNote(data: AppData, projectId: string, now: Date = new Date()): { data: AppData; id: string } {
  const at = nowIso(now);
  const note: Note = { id: newId("note", now.getTime()), projectId, title: "", body: "", createdAt: at, updatedAt: at };
  return { data: { ...data, notes: [note, ...data.notes] }, id: note.id };
}

export function updateNoteBody(data: AppData, id: string, body: string, now: Date = new Date()): AppData {
  if (!data.notes.some((n) => n.id === id)) return data;
  return { ...data, notes: data.notes.map((n) => (n.id === id ? { ...n, body, updatedAt: nowIso(now) } : n)) };
}

export function deleteNote(data: AppData, id: string): AppData {
  if (!data.notes.some((n) => n.id === id)) return data;
  return { ...data, notes: data.notes.filter((n) => n.id !== id) };
}

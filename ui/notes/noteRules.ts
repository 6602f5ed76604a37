// The notes block's rules that need no screen: the workspace operations on
// notes, what a commit does, the search, and the labels of counts and dates.

import type { AppData, Note } from "../model/types";
import { newId, nowIso } from "../model/values";

/** A new, empty note of `projectId`, created and updated now; notes made here carry no title. */
export function createNote(projectId: string, now: Date = new Date()): Note {
  const at = nowIso(now);
  return { id: newId("note", now.getTime()), projectId, title: "", body: "", createdAt: at, updatedAt: at };
}

/** Puts a note (from `createNote`) at the front of the workspace's notes. */
export function addNote(data: AppData, note: Note): AppData {
  return { ...data, notes: [note, ...data.notes] };
}

/** Sets a note's body and stamps `updatedAt`; an unknown id leaves the workspace as it is. */
export function updateNote(data: AppData, id: string, body: string, now: Date = new Date()): AppData {
  if (!data.notes.some((note) => note.id === id)) return data;
  const updatedAt = nowIso(now);
  return { ...data, notes: data.notes.map((note) => (note.id === id ? { ...note, body, updatedAt } : note)) };
}

export function deleteNote(data: AppData, id: string): AppData {
  if (!data.notes.some((note) => note.id === id)) return data;
  return { ...data, notes: data.notes.filter((note) => note.id !== id) };
}

/** A project's notes in the order of the workspace's list. */
export function notesOfProject(data: AppData, projectId: string): Note[] {
  return data.notes.filter((note) => note.projectId === projectId);
}

export interface CommitStep {
  id: string;
  body: string;
}

/**
 * What a commit writes: the pending body onto the note being edited, when
 * that note still exists and its body differs. Null means nothing happens,
 * so an unchanged note keeps its `updatedAt`.
 */
export function commitStep(editingId: string | null, pendingBody: string, notes: readonly Note[]): CommitStep | null {
  if (editingId === null) return null;
  const note = notes.find((n) => n.id === editingId);
  if (!note || note.body === pendingBody) return null;
  return { id: editingId, body: pendingBody };
}

/** The notes the full-screen search shows: all for a blank query, else those whose body holds it, any case. */
export function searchNotes(notes: readonly Note[], query: string): readonly Note[] {
  const needle = query.trim().toLowerCase();
  if (needle === "") return notes;
  return notes.filter((note) => note.body.toLowerCase().includes(needle));
}

/** "1 entry", "2 entries", "0 entries". */
export function entryCount(count: number): string {
  return `${count} ${count === 1 ? "entry" : "entries"}`;
}

/** The latest `updatedAt` of the notes (the greatest text), or null when none has one. */
export function latestUpdate(notes: readonly Note[]): string | null {
  let latest: string | null = null;
  for (const note of notes) {
    if (note.updatedAt && (latest === null || note.updatedAt > latest)) latest = note.updatedAt;
  }
  return latest;
}

/** "Jul 24, 2026" in English: numeric day, short month, numeric year; empty text for a timestamp that doesn't parse. */
export function noteDate(timestamp: string, locale?: string): string {
  const at = new Date(timestamp);
  if (timestamp === "" || Number.isNaN(at.getTime())) return "";
  return at.toLocaleDateString(locale, { day: "numeric", month: "short", year: "numeric" });
}

/** Whether the note was edited on a later UTC day than it was created (the dates' first ten characters). */
export function editedLater(note: Note): boolean {
  return note.updatedAt !== "" && note.updatedAt.slice(0, 10) !== note.createdAt.slice(0, 10);
}

import { expect, test } from "vitest";
import type { AppData } from "./types";
import { addNote, deleteNote, updateNoteBody } from "./noteRecords";

const base: AppData = {
  projects: [],
  tasks: [],
  notes: [{ id: "note-1", projectId: "p", title: "", body: "old", createdAt: "a", updatedAt: "a" }],
};

test("a new note goes to the front, empty, stamped now", () => {
  const now = new Date("2026-04-01T08:00:00.000Z");
  const { data, id } = addNote(base, "p2", now);
  expect(data.notes.map((n) => n.id)).toEqual([id, "note-1"]);
  expect(data.notes[0]).toMatchObject({ projectId: "p2", title: "", body: "", createdAt: now.toISOString(), updatedAt: now.toISOString() });
});

test("changing a body stamps updatedAt; unknown ids leave the value as it is", () => {
  const now = new Date("2026-04-02T08:00:00.000Z");
  expect(updateNoteBody(base, "note-1", "new", now).notes[0]).toMatchObject({ body: "new", createdAt: "a", updatedAt: now.toISOString() });
  expect(updateNoteBody(base, "nope", "x")).toBe(base);
  expect(deleteNote(base, "note-1").notes).toEqual([]);
  expect(deleteNote(base, "nope")).toBe(base);
});

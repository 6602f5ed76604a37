import { describe, expect, it } from "vitest";
import type { AppData, Note } from "../model/types";
import {
  addNote,
  commitStep,
  createNote,
  deleteNote,
  editedLater,
  entryCount,
  latestUpdate,
  noteDate,
  notesOfProject,
  searchNotes,
  updateNote,
} from "./noteRules";

function note(id: string, body: string, createdAt = "2026-07-01T10:00:00.000Z", updatedAt = createdAt, projectId = "p1"): Note {
  return { id, projectId, title: "", body, createdAt, updatedAt };
}

const workspace = (notes: Note[]): AppData => ({ projects: [], tasks: [], notes });

describe("workspace operations on notes", () => {
  const now = new Date("2026-07-24T08:30:00.123Z");

  it("creates an empty, untitled note of the project, stamped now", () => {
    const created = createNote("p1", now);
    expect(created).toEqual({
      id: created.id,
      projectId: "p1",
      title: "",
      body: "",
      createdAt: "2026-07-24T08:30:00.123Z",
      updatedAt: "2026-07-24T08:30:00.123Z",
    });
    expect(created.id).toMatch(/^note-1784881800123-[0-9a-z]{6}$/);
  });

  it("adds the new note at the front and returns its id", () => {
    const added = createNote("p2", now);
    const data = addNote(workspace([note("a", "x"), note("b", "y", undefined, undefined, "p2")]), added);
    expect(data.notes.map((n) => n.id)).toEqual([added.id, "a", "b"]);
    expect(notesOfProject(data, "p2").map((n) => n.id)).toEqual([added.id, "b"]);
  });

  it("updates the body and updatedAt of one note only", () => {
    const before = workspace([note("a", "x"), note("b", "y")]);
    const after = updateNote(before, "b", "new", now);
    expect(after.notes[1]).toEqual({ ...before.notes[1], body: "new", updatedAt: "2026-07-24T08:30:00.123Z" });
    expect(after.notes[0]).toBe(before.notes[0]);
    expect(updateNote(before, "gone", "new", now)).toBe(before);
  });

  it("deletes a note", () => {
    const before = workspace([note("a", "x"), note("b", "y")]);
    expect(deleteNote(before, "a").notes.map((n) => n.id)).toEqual(["b"]);
    expect(deleteNote(before, "gone")).toBe(before);
  });
});

describe("commitStep", () => {
  const notes = [note("a", "stored"), note("b", "")];
  it.each<[string, string | null, string, { id: string; body: string } | null]>([
    ["nothing is being edited", null, "text", null],
    ["the body is unchanged", "a", "stored", null],
    ["the note was deleted elsewhere", "gone", "text", null],
    ["the body changed", "a", "stored!", { id: "a", body: "stored!" }],
    ["a new note got its first text", "b", "first", { id: "b", body: "first" }],
    ["the text was emptied", "a", "", { id: "a", body: "" }],
  ])("when %s", (_case, editingId, pending, expected) => {
    expect(commitStep(editingId, pending, notes)).toEqual(expected);
  });
});

describe("searchNotes", () => {
  const notes = [note("a", "Meeting with **Ana**"), note("b", "Decision: ship it"), note("c", "")];
  it.each<[string, string[]]>([
    ["", ["a", "b", "c"]],
    ["   ", ["a", "b", "c"]],
    ["ana", ["a"]],
    ["  SHIP ", ["b"]],
    ["**ana", ["a"]],
    ["2026", []],
    ["nothing", []],
  ])("%j shows %j", (query, ids) => {
    expect(searchNotes(notes, query).map((n) => n.id)).toEqual(ids);
  });
});

describe("labels", () => {
  it.each([
    [0, "0 entries"],
    [1, "1 entry"],
    [2, "2 entries"],
  ])("entryCount(%i)", (n, label) => {
    expect(entryCount(n)).toBe(label);
  });

  it("takes the greatest updatedAt text, ignoring empty ones", () => {
    expect(
      latestUpdate([
        note("a", "", "2026-01-01T00:00:00.000Z", "2026-03-01T00:00:00.000Z"),
        note("b", "", "2026-01-01T00:00:00.000Z", "2026-05-02T00:00:00.000Z"),
        note("c", "", "2026-01-01T00:00:00.000Z", ""),
      ]),
    ).toBe("2026-05-02T00:00:00.000Z");
    expect(latestUpdate([note("c", "", "x", "")])).toBeNull();
    expect(latestUpdate([])).toBeNull();
  });

  it("writes dates with the short month, and nothing for a date that doesn't parse", () => {
    expect(noteDate("2026-07-24T12:00:00.000Z", "en-US")).toBe("Jul 24, 2026");
    expect(noteDate("not a date", "en-US")).toBe("");
    expect(noteDate("", "en-US")).toBe("");
  });

  it.each<[string, string, string, boolean]>([
    // Same local day (say UTC+2) but two UTC days: edited.
    ["late one UTC day, edited early the next", "2026-07-01T23:30:00.000Z", "2026-07-02T00:10:00.000Z", true],
    // Same UTC day even where local dates differ: not edited.
    ["same UTC day", "2026-07-01T00:10:00.000Z", "2026-07-01T23:50:00.000Z", false],
    ["never updated", "2026-07-01T00:10:00.000Z", "", false],
  ])("edited mark: %s", (_case, createdAt, updatedAt, edited) => {
    expect(editedLater(note("a", "", createdAt, updatedAt))).toBe(edited);
  });
});

// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from "vitest";
import type { AppData, Note, Project } from "../model/types";
import type { NoteEditorProps } from "./NoteEditor";
import { addNote, createNote, deleteNote, noteDate, notesOfProject, updateNote } from "./noteRules";
import { ProjectNotes } from "./ProjectNotes";

// The real editor is tested on its own; here a plain text area stands in for it.
vi.mock("./LazyNoteEditor", () => ({
  LazyNoteEditor: (props: NoteEditorProps) => (
    <textarea
      aria-label="Note"
      data-placeholder={props.placeholder}
      defaultValue={props.markdown}
      onChange={(event) => props.onChange(event.target.value)}
      onBlur={props.onBlur}
    />
  ),
}));

const projectA: Project = { id: "p-a", name: "Alpha", description: "", notes: "", color: "#ff6b4a", createdAt: "2026-01-01T00:00:00.000Z" };
const projectB: Project = { ...projectA, id: "p-b", name: "Beta" };

function note(id: string, body: string, projectId = "p-a", createdAt = "2026-07-20T10:00:00.000Z", updatedAt = createdAt): Note {
  return { id, projectId, title: "", body, createdAt, updatedAt };
}

/** A stand-in for the page's root: it owns the workspace and applies the block's calls to it. */
function Root({ initial, spy, projectId = "p-a" }: { initial: Note[]; spy: Spy; projectId?: string }) {
  const [data, setData] = useState<AppData>({ projects: [projectA, projectB], tasks: [], notes: initial });
  spy.data = data;
  const project = projectId === "p-a" ? projectA : projectB;
  return (
    <ProjectNotes
      project={project}
      notes={notesOfProject(data, project.id)}
      onAdd={() => {
        spy.add();
        const added = createNote(project.id);
        setData((current) => addNote(current, added));
        return added.id;
      }}
      onUpdate={(id, body) => {
        spy.update(id, body);
        setData((current) => updateNote(current, id, body));
      }}
      onDelete={(id) => {
        spy.remove(id);
        setData((current) => deleteNote(current, id));
      }}
      onOpenLink={spy.openLink}
    />
  );
}

interface Spy {
  data: AppData | null;
  add: Mock<() => void>;
  update: Mock<(id: string, body: string) => void>;
  remove: Mock<(id: string) => void>;
  openLink: Mock<(href: string) => void>;
}

function newSpy(): Spy {
  return { data: null, add: vi.fn(), update: vi.fn(), remove: vi.fn(), openLink: vi.fn() };
}

function mount(notes: Note[], projectId = "p-a") {
  const spy = newSpy();
  const view = render(<Root initial={notes} spy={spy} projectId={projectId} />);
  return { ...view, spy };
}

const typeInto = (value: string) => fireEvent.change(screen.getByLabelText("Note"), { target: { value } });
const advance = (ms: number) => act(() => vi.advanceTimersByTime(ms));

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("ProjectNotes", () => {
  it("offers only 'Add project notes' without notes; pressing it opens one empty entry in the editor", () => {
    const { spy, container } = mount([]);
    expect(container.querySelectorAll("button")).toHaveLength(1);
    fireEvent.click(screen.getByText("Add project notes"));
    expect(spy.add).toHaveBeenCalledTimes(1);
    expect(container.querySelectorAll(".note-entry")).toHaveLength(1);
    const editor = screen.getByLabelText("Note");
    expect(editor.getAttribute("data-placeholder")).toBe(
      "Write anything worth keeping — context, decisions, links. Use the buttons above to format.",
    );
    expect(container.querySelector(".note-entry.editing")).not.toBeNull();
    expect(screen.getByText("Done")).toBeTruthy();
    expect(spy.data?.notes[0]).toMatchObject({ projectId: "p-a", title: "", body: "" });
  });

  it.each<[Note[], string]>([
    [[note("n1", "a")], "1 entry"],
    [[note("n1", "a"), note("n2", "b")], "2 entries"],
  ])("counts the notes in the summary line", (notes, count) => {
    const { container } = mount(notes);
    expect(container.querySelector(".notes-summary")?.textContent).toContain(count);
  });

  it("names the latest update in the summary and expands on a click", () => {
    const { container } = mount([
      note("n1", "a", "p-a", "2026-07-01T10:00:00.000Z", "2026-07-24T12:00:00.000Z"),
      note("n2", "b", "p-a", "2026-07-02T10:00:00.000Z", "2026-07-03T12:00:00.000Z"),
    ]);
    expect(container.querySelector(".notes-summary")?.textContent).toBe(
      `Notes2 entries · last updated ${noteDate("2026-07-24T12:00:00.000Z")}`,
    );
    fireEvent.click(container.querySelector(".notes-summary")!);
    expect(container.querySelectorAll(".note-entry")).toHaveLength(2);
    expect(screen.getByTitle("Open full screen").textContent).toBe("Full screen");
    expect(screen.getByTitle("Collapse")).toBeTruthy();
  });

  it("shows the date chip, the 'edited' date only on a later UTC day, and the empty-note hint", () => {
    const { container } = mount([
      note("n1", "", "p-a", "2026-07-01T23:30:00.000Z", "2026-07-02T00:10:00.000Z"),
      note("n2", "text", "p-a", "2026-07-01T00:10:00.000Z", "2026-07-01T23:50:00.000Z"),
    ]);
    fireEvent.click(container.querySelector(".notes-summary")!);
    const [first, second] = [...container.querySelectorAll(".note-entry")];
    expect(first.querySelector(".note-chip")?.textContent).toBe(noteDate("2026-07-01T23:30:00.000Z"));
    expect(first.querySelector(".note-edited")?.textContent).toBe(`edited ${noteDate("2026-07-02T00:10:00.000Z")}`);
    expect(first.querySelector(".note-preview")?.textContent).toBe("Click to write…");
    expect(second.querySelector(".note-edited")).toBeNull();
  });

  it("commits 800 ms after the last change, once; a change within the 800 ms delays it", () => {
    const { container, spy } = mount([note("n1", "stored")]);
    fireEvent.click(container.querySelector(".notes-summary")!);
    fireEvent.click(container.querySelector(".note-preview")!);
    typeInto("stored 1");
    advance(500);
    typeInto("stored 12");
    advance(500);
    expect(spy.update).not.toHaveBeenCalled();
    advance(300);
    expect(spy.update).toHaveBeenCalledTimes(1);
    expect(spy.update).toHaveBeenCalledWith("n1", "stored 12");
    advance(2000);
    expect(spy.update).toHaveBeenCalledTimes(1);
  });

  it("opens a note with its 'Edit note' button, and 'Done' without a change leaves the note untouched", () => {
    const { container, spy } = mount([note("n1", "stored [a link](https://example.com)")]);
    fireEvent.click(container.querySelector(".notes-summary")!);
    // The preview holds links, so it is no button of its own.
    expect(container.querySelector(".note-preview")!.getAttribute("role")).toBeNull();
    expect(container.querySelector(".note-preview")!.hasAttribute("tabindex")).toBe(false);
    fireEvent.click(screen.getByRole("button", { name: "Edit note" }));
    expect(screen.getByLabelText("Note")).toBeTruthy();
    fireEvent.click(screen.getByText("Done"));
    advance(2000);
    expect(spy.update).not.toHaveBeenCalled();
    expect(container.querySelector(".note-entry.editing")).toBeNull();
  });

  it("commits at once when the editor loses the focus", () => {
    const { container, spy } = mount([note("n1", "stored")]);
    fireEvent.click(container.querySelector(".notes-summary")!);
    fireEvent.click(container.querySelector(".note-preview")!);
    typeInto("changed");
    fireEvent.blur(screen.getByLabelText("Note"));
    expect(spy.update).toHaveBeenCalledWith("n1", "changed");
    advance(2000);
    expect(spy.update).toHaveBeenCalledTimes(1);
  });

  it("a pasted lone surrogate reaches the note as U+FFFD, once", () => {
    const { container, spy } = mount([note("n1", "stored")]);
    fireEvent.click(container.querySelector(".notes-summary")!);
    fireEvent.click(container.querySelector(".note-preview")!);
    typeInto("cut \uD83D");
    advance(800);
    expect(spy.update).toHaveBeenCalledWith("n1", "cut \uFFFD");
    // The stored body now equals the pending one: a blur finds nothing to write.
    fireEvent.blur(screen.getByLabelText("Note"));
    expect(spy.update).toHaveBeenCalledTimes(1);
  });

  it("commits the pending text to the note of the project that was left", () => {
    const spy = newSpy();
    const notes = [note("n1", "alpha note"), note("n2", "beta note", "p-b")];
    const view = render(<Root initial={notes} spy={spy} projectId="p-a" />);
    fireEvent.click(view.container.querySelector(".notes-summary")!);
    fireEvent.click(view.container.querySelector(".note-preview")!);
    typeInto("alpha note, more");
    view.rerender(<Root initial={notes} spy={spy} projectId="p-b" />);
    expect(spy.update).toHaveBeenCalledWith("n1", "alpha note, more");
    expect(spy.data?.notes.find((n) => n.id === "n1")?.body).toBe("alpha note, more");
    // The new project's block starts collapsed.
    expect(view.container.querySelector(".notes-summary")?.textContent).toContain("1 entry");
  });

  it("deletes without a commit of the note being edited", () => {
    const { container, spy } = mount([note("n1", "one"), note("n2", "two")]);
    fireEvent.click(container.querySelector(".notes-summary")!);
    fireEvent.click(container.querySelectorAll(".note-preview")[0]);
    typeInto("one, edited");
    fireEvent.click(within(container.querySelectorAll(".note-entry")[0] as HTMLElement).getByTitle("Delete note"));
    advance(2000);
    expect(spy.remove).toHaveBeenCalledWith("n1");
    expect(spy.update).not.toHaveBeenCalled();
    expect(container.querySelectorAll(".note-entry")).toHaveLength(1);
  });

  describe("full screen", () => {
    function openFullScreen(notes: Note[]) {
      const mounted = mount(notes);
      fireEvent.click(mounted.container.querySelector(".notes-summary")!);
      fireEvent.click(screen.getByTitle("Open full screen"));
      return mounted;
    }

    it("shows the project's name, the index, entry anchors and a focused search", () => {
      openFullScreen([note("n1", "## Kick-off with *Ana*"), note("n2", "")]);
      const overlay = document.querySelector(".notes-fullscreen")!;
      expect(overlay.querySelector(".notes-title")?.textContent).toBe("Notes — Alpha");
      expect(overlay.querySelector(".notes-count")?.textContent).toBe("2 entries");
      expect(document.activeElement).toBe(screen.getByPlaceholderText("Search notes…"));
      expect([...overlay.querySelectorAll(".notes-index-item b")].map((b) => b.textContent)).toEqual([
        "Kick-off with Ana",
        "Empty note",
      ]);
      expect(document.getElementById("note-n1")?.querySelector(".note-entry")).not.toBeNull();
      expect(screen.getByTitle("Exit full screen (Esc)").textContent).toBe("Exit full screen");
      expect(screen.getByTitle("Close (Esc)")).toBeTruthy();
    });

    it("searches bodies; no match shows the query as typed while the index keeps every note", () => {
      openFullScreen([note("n1", "Budget talk"), note("n2", "Hiring plan")]);
      const search = screen.getByPlaceholderText("Search notes…");
      fireEvent.change(search, { target: { value: " BUDGET " } });
      expect(document.querySelectorAll(".notes-fullscreen .note-entry")).toHaveLength(1);
      fireEvent.change(search, { target: { value: "  nothing here " } });
      expect(document.querySelector(".notes-no-match")?.textContent).toBe("No notes match “  nothing here ”.");
      expect(document.querySelectorAll(".notes-index-item")).toHaveLength(2);
    });

    it("an index choice clears the search and scrolls the list smoothly to the entry", () => {
      openFullScreen([note("n1", "Budget talk"), note("n2", "Hiring plan")]);
      const scrollTo = vi.fn();
      const list = document.querySelector(".notes-fullscreen .notes-list") as HTMLElement;
      list.scrollTo = scrollTo as unknown as HTMLElement["scrollTo"];
      fireEvent.change(screen.getByPlaceholderText("Search notes…"), { target: { value: "budget" } });
      fireEvent.click(screen.getByText("Hiring plan"));
      expect((screen.getByPlaceholderText("Search notes…") as HTMLInputElement).value).toBe("");
      expect(document.getElementById("note-n2")).not.toBeNull();
      expect(scrollTo).toHaveBeenCalledWith({ top: expect.any(Number), behavior: "smooth" });
    });

    it("Escape anywhere leaves full screen for the panel, committing the open note", () => {
      const { spy, container } = openFullScreen([note("n1", "stored")]);
      fireEvent.click(document.querySelector(".notes-fullscreen .note-preview")!);
      typeInto("stored!");
      fireEvent.keyDown(window, { key: "Escape" });
      expect(document.querySelector(".notes-fullscreen")).toBeNull();
      expect(spy.update).toHaveBeenCalledWith("n1", "stored!");
      expect(container.querySelector(".notes-panel")).not.toBeNull();
    });

    it("deleting the last note returns the block to 'Add project notes'", () => {
      const { container } = openFullScreen([note("n1", "only")]);
      fireEvent.click(screen.getByTitle("Delete note"));
      expect(document.querySelector(".notes-fullscreen")).toBeNull();
      expect(container.textContent).toBe("Add project notes");
    });
  });

  it("opens a preview link through the opener instead of the editor", () => {
    const { container, spy } = mount([note("n1", "see [docs](https://example.com/docs)")]);
    fireEvent.click(container.querySelector(".notes-summary")!);
    fireEvent.click(container.querySelector(".note-preview a")!);
    expect(spy.openLink).toHaveBeenCalledWith("https://example.com/docs");
    expect(container.querySelector(".note-entry.editing")).toBeNull();
  });
});

// The notes block of a project's view: a summary line, a panel of entries, a
// full-screen mode with an index and a search. Entries show as formatted
// text and open in the note editor; edits are committed back through the
// callbacks 800 ms after the last change, on blur, and when the block goes.

import { ChevronDown, ChevronUp, Maximize2, Minimize2, Pencil, Plus, Search, StickyNote, Trash2, X } from "lucide-react";
import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type MouseEvent,
  type ReactNode,
} from "react";
import { createPortal } from "react-dom";
import "../styles/notes.css";
import type { Note, Project } from "../model/types";
import { wellFormed } from "../model/wellFormed";
import type { LinkOpener } from "./inline";
import { LazyNoteEditor } from "./LazyNoteEditor";
import { NotePreview } from "./NotePreview";
import { inertBackground } from "../kit/inertBackground";
import { commitStep, editedLater, entryCount, latestUpdate, noteDate, searchNotes } from "./noteRules";
import { summaryLine } from "./summary";

export const EDITOR_PLACEHOLDER =
  "Write anything worth keeping — context, decisions, links. Use the buttons above to format.";

/** How long after the last change a pending edit is committed. */
export const COMMIT_DELAY_MS = 800;

export interface ProjectNotesProps {
  /** The project shown. */
  project: Project;
  /** Its notes, in the order of the workspace's notes list. */
  notes: Note[];
  /** Adds an empty note of the project at the front of the workspace's notes; returns its id. */
  onAdd: () => string;
  /** Sets a note's body (and its `updatedAt`); may be called after the block has gone. */
  onUpdate: (id: string, body: string) => void;
  /** Removes a note. */
  onDelete: (id: string) => void;
  /** Opens a web or mail link of a note (the shell's opener). */
  onOpenLink: LinkOpener;
}

/** The notes block; a new project starts a new block, committing the old one's pending edit. */
export function ProjectNotes(props: ProjectNotesProps) {
  return <NotesBlock key={props.project.id} {...props} />;
}

interface Live {
  editingId: string | null;
  pendingBody: string;
  notes: readonly Note[];
  onUpdate: (id: string, body: string) => void;
}

function NotesBlock({ project, notes, onAdd, onUpdate, onDelete, onOpenLink }: ProjectNotesProps) {
  const [expanded, setExpanded] = useState(false);
  const [fullScreen, setFullScreen] = useState(false);
  const [editingId, setEditingId] = useState<string | null>(null);
  const [pendingBody, setPendingBody] = useState("");
  const [query, setQuery] = useState("");
  const [scrollTarget, setScrollTarget] = useState<string | null>(null);
  const list = useRef<HTMLDivElement>(null);

  // The newest values for commits started by a timer, a blur or the block's removal.
  const live = useRef<Live>({ editingId: null, pendingBody: "", notes, onUpdate });
  useLayoutEffect(() => {
    live.current.notes = notes;
    live.current.onUpdate = onUpdate;
  });

  const commit = useCallback(() => {
    const state = live.current;
    const step = commitStep(state.editingId, state.pendingBody, state.notes);
    if (!step) return;
    // Until the workspace comes back with the new body, count it as stored.
    state.notes = state.notes.map((n) => (n.id === step.id ? { ...n, body: step.body } : n));
    state.onUpdate(step.id, step.body);
  }, []);

  const setEditing = (id: string | null, body: string) => {
    live.current.editingId = id;
    live.current.pendingBody = body;
    setEditingId(id);
    setPendingBody(body);
  };

  const closeEditor = () => {
    commit();
    setEditing(null, "");
  };

  const openNote = (note: Note) => {
    commit();
    setEditing(note.id, note.body);
  };

  const add = () => {
    commit();
    const id = onAdd();
    setEditing(id, "");
    setExpanded(true);
  };

  const remove = (id: string) => {
    setEditing(null, "");
    onDelete(id);
    if (!notes.some((n) => n.id !== id)) {
      setExpanded(false);
      setFullScreen(false);
      setQuery("");
    }
  };

  const editorChanged = useCallback((editorMarkdown: string) => {
    // A paste can bring half a surrogate pair; the note keeps only valid text.
    const markdown = wellFormed(editorMarkdown);
    live.current.pendingBody = markdown;
    setPendingBody(markdown);
  }, []);

  // One timer, restarted by every change of the pending body or of the note edited.
  useEffect(() => {
    if (editingId === null) return;
    const timer = window.setTimeout(commit, COMMIT_DELAY_MS);
    return () => window.clearTimeout(timer);
  }, [editingId, pendingBody, commit]);

  // The last commit, when another project is shown or the view closes.
  useEffect(() => () => commit(), [commit]);

  const leaveFullScreen = () => {
    closeEditor();
    setFullScreen(false);
    setQuery("");
  };

  useEffect(() => {
    if (!fullScreen) return;
    const onKey = (event: globalThis.KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      commit();
      setEditing(null, "");
      setFullScreen(false);
      setQuery("");
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [fullScreen, commit]);

  // Full screen is modal: the page behind it is inert while it shows, and on
  // leaving it the focus goes back to the button that opened it.
  const fullScreenPane = useRef<HTMLDivElement>(null);
  const fullScreenButton = useRef<HTMLButtonElement>(null);
  const wasFullScreen = useRef(false);
  useEffect(() => {
    if (fullScreen) {
      wasFullScreen.current = true;
      return fullScreenPane.current ? inertBackground(fullScreenPane.current) : undefined;
    }
    if (wasFullScreen.current) {
      wasFullScreen.current = false;
      fullScreenButton.current?.focus();
    }
  }, [fullScreen]);

  // An index choice scrolls once its entry is drawn (the query was just cleared).
  useEffect(() => {
    if (scrollTarget === null) return;
    setScrollTarget(null);
    const container = list.current;
    const entry = document.getElementById(`note-${scrollTarget}`);
    if (!container || !entry) return;
    const top = entry.getBoundingClientRect().top - container.getBoundingClientRect().top + container.scrollTop;
    container.scrollTo({ top, behavior: "smooth" });
  }, [scrollTarget]);

  if (notes.length === 0) {
    return (
      <section className="project-notes">
        <button type="button" className="notes-add" onClick={add}>
          <StickyNote size={16} aria-hidden="true" />
          Add project notes
        </button>
      </section>
    );
  }

  const latest = latestUpdate(notes);

  if (!expanded) {
    return (
      <section className="project-notes">
        <button type="button" className="notes-summary" aria-expanded={false} onClick={() => setExpanded(true)}>
          <StickyNote size={16} aria-hidden="true" />
          <b>Notes</b>
          <span className="notes-count">
            {entryCount(notes.length)}
            {latest !== null && ` · last updated ${noteDate(latest)}`}
          </span>
          <ChevronDown className="notes-chevron" size={16} aria-hidden="true" />
        </button>
      </section>
    );
  }

  const shown = fullScreen ? searchNotes(notes, query) : notes;

  const entries = (
    <div className="notes-list" ref={list}>
      {shown.length === 0 ? (
        <p className="notes-no-match">No notes match “{query}”.</p>
      ) : (
        shown.map((note) => {
          const entry = (
            <NoteEntry
              key={note.id}
              note={note}
              editing={note.id === editingId}
              onOpen={() => openNote(note)}
              onDelete={() => remove(note.id)}
              onDone={closeEditor}
              onEditorChange={editorChanged}
              onEditorBlur={commit}
              onOpenLink={onOpenLink}
            />
          );
          return fullScreen ? (
            <div key={note.id} id={`note-${note.id}`} className="notes-anchor">
              {entry}
            </div>
          ) : (
            entry
          );
        })
      )}
    </div>
  );

  const head = (
    <div className="notes-head">
      <StickyNote size={16} aria-hidden="true" />
      {/* A heading, so that a note's own headings (from h3) sit under it. */}
      <h2 className="notes-title">{fullScreen ? `Notes — ${project.name}` : "Notes"}</h2>
      <span className="notes-count">{entryCount(notes.length)}</span>
      {fullScreen && (
        <label className="notes-search">
          <Search size={14} aria-hidden="true" />
          <input
            type="search"
            placeholder="Search notes…"
            aria-label="Search notes"
            value={query}
            autoFocus
            onChange={(event) => setQuery(event.target.value)}
          />
        </label>
      )}
      <button type="button" className="notes-action notes-push" onClick={add}>
        <Plus size={14} aria-hidden="true" />
        Add note
      </button>
      {fullScreen ? (
        <>
          <button type="button" className="notes-action" title="Exit full screen (Esc)" onClick={leaveFullScreen}>
            <Minimize2 size={14} aria-hidden="true" />
            Exit full screen
          </button>
          <button type="button" className="notes-icon" title="Close (Esc)" aria-label="Close (Esc)" onClick={leaveFullScreen}>
            <X size={16} aria-hidden="true" />
          </button>
        </>
      ) : (
        <>
          <button
            ref={fullScreenButton}
            type="button"
            className="notes-action"
            title="Open full screen"
            onClick={() => {
              closeEditor();
              setFullScreen(true);
              setQuery("");
            }}
          >
            <Maximize2 size={14} aria-hidden="true" />
            Full screen
          </button>
          <button
            type="button"
            className="notes-icon"
            title="Collapse"
            aria-label="Collapse"
            onClick={() => {
              closeEditor();
              setExpanded(false);
            }}
          >
            <ChevronUp size={16} aria-hidden="true" />
          </button>
        </>
      )}
    </div>
  );

  if (!fullScreen) {
    return (
      <section className="project-notes">
        <div className="notes-panel">
          {head}
          {entries}
        </div>
      </section>
    );
  }

  const index = (
    <nav className="notes-index" aria-label="Note index">
      {notes.map((note) => (
        <button
          key={note.id}
          type="button"
          className={note.id === editingId ? "notes-index-item on" : "notes-index-item"}
          aria-current={note.id === editingId ? "true" : undefined}
          onClick={() => {
            setQuery("");
            setScrollTarget(note.id);
          }}
        >
          <small>{noteDate(note.createdAt)}</small>
          <b>{summaryLine(note.body, 40) || "Empty note"}</b>
        </button>
      ))}
    </nav>
  );

  return createPortal(
    <div ref={fullScreenPane} className="notes-fullscreen" role="dialog" aria-modal="true" aria-label={`Notes — ${project.name}`}>
      <div className="notes-fullscreen-panel">
        {head}
        <div className="notes-columns">
          {index}
          {entries}
        </div>
      </div>
    </div>,
    document.body,
  );
}

interface NoteEntryProps {
  note: Note;
  editing: boolean;
  onOpen: () => void;
  onDelete: () => void;
  onDone: () => void;
  onEditorChange: (markdown: string) => void;
  onEditorBlur: () => void;
  onOpenLink: LinkOpener;
}

function NoteEntry({
  note,
  editing,
  onOpen,
  onDelete,
  onDone,
  onEditorChange,
  onEditorBlur,
  onOpenLink,
}: NoteEntryProps) {
  const openFromClick = (event: MouseEvent<HTMLDivElement>) => {
    // A link in the preview opens the link, not the editor.
    if (event.target instanceof Element && event.target.closest("a")) return;
    onOpen();
  };

  let body: ReactNode;
  if (editing) {
    body = (
      <>
        <LazyNoteEditor
          noteId={note.id}
          markdown={note.body}
          placeholder={EDITOR_PLACEHOLDER}
          onChange={onEditorChange}
          onBlur={onEditorBlur}
          onOpenLink={onOpenLink}
          autoFocus
        />
        <div className="note-done-row">
          <button type="button" className="note-done" onClick={onDone}>
            Done
          </button>
        </div>
      </>
    );
  } else {
    body = (
      // Not a button itself: the preview holds links, and a control inside a
      // control is lost to screen readers. The keyboard opens the editor with
      // the entry's "Edit note" button.
      <div className="note-preview" onClick={openFromClick}>
        {note.body.trim() === "" ? (
          <p className="note-write-hint">Click to write…</p>
        ) : (
          <NotePreview body={note.body} openLink={onOpenLink} />
        )}
      </div>
    );
  }

  return (
    <article className={editing ? "note-entry editing" : "note-entry"}>
      <header className="note-entry-head">
        <span className="note-chip">{noteDate(note.createdAt)}</span>
        {editedLater(note) && <span className="note-edited">edited {noteDate(note.updatedAt)}</span>}
        {!editing && (
          <button type="button" className="note-edit" title="Edit note" aria-label="Edit note" onClick={onOpen}>
            <Pencil size={14} aria-hidden="true" />
          </button>
        )}
        <button type="button" className="note-delete" title="Delete note" aria-label="Delete note" onClick={onDelete}>
          <Trash2 size={14} aria-hidden="true" />
        </button>
      </header>
      {body}
    </article>
  );
}

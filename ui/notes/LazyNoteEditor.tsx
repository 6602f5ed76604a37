// The note editor, fetched the first time a note is opened: its code (Lexical
// and all) is a chunk of its own, so the first screen never waits for it.

import { lazy, Suspense } from "react";
import type { NoteEditorProps } from "./NoteEditor";

const NoteEditor = lazy(() => import("./NoteEditor"));

export function LazyNoteEditor(props: NoteEditorProps) {
  return (
    <Suspense fallback={<div className="note-loading">Loading editor…</div>}>
      <NoteEditor {...props} />
    </Suspense>
  );
}

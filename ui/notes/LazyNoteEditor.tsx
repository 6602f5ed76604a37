// The note editor, fetched the first time a note is opened: its code (Lexical
// and all) is a chunk of its own, so the first screen never waits for it.
//
// Loaded by hand rather than with React.lazy and Suspense: React holds back a
// suspended boundary's content for up to 300 ms after its fallback shows,
// which was most of the first opening's time. Once loaded, later editors
// render at once.

import { useEffect, useState, type ComponentType } from "react";
import type { NoteEditorProps } from "./NoteEditor";

type Editor = ComponentType<NoteEditorProps>;

let loaded: Editor | null = null;
let loading: Promise<Editor> | null = null;

/** Fetches the editor's chunk once; every caller shares the one fetch. */
export function loadNoteEditor(): Promise<Editor> {
  loading ??= import("./NoteEditor").then((module) => (loaded = module.default));
  return loading;
}

export function LazyNoteEditor(props: NoteEditorProps) {
  const [editor, setEditor] = useState<Editor | null>(() => loaded);
  useEffect(() => {
    if (editor) return;
    let live = true;
    loadNoteEditor().then(
      (loadedEditor) => live && setEditor(() => loadedEditor),
      (error: unknown) => {
        // A failed fetch may succeed on the next opening.
        loading = null;
        console.error("note editor:", error);
      },
    );
    return () => {
      live = false;
    };
  }, [editor]);
  if (!editor) return <div className="note-loading">Loading editor…</div>;
  const NoteEditor = editor;
  return <NoteEditor {...props} />;
}

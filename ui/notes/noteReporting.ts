// Loading a note into the editor and reporting its Markdown after changes.
// The baseline is what the freshly loaded content writes as; while the
// content writes the same, the note's own stored text is reported, so that
// opening and closing a note never rewrites it in the editor's way.

import { HISTORY_MERGE_TAG, type LexicalEditor } from "lexical";
import { $readNoteMarkdown, $writeNoteMarkdown } from "./noteMarkdown";

/** Marks the update that loads a note; it is never reported. */
export const LOAD_TAG = "tickwell-note-load";

/**
 * Replaces the editor's content with `markdown` and, from then on, calls
 * `report` with the Markdown to keep after every change of the content
 * (selection changes alone are not reported). Returns the unsubscribe.
 */
export function registerNoteReporting(
  editor: LexicalEditor,
  markdown: string,
  report: (markdown: string) => void,
): () => void {
  // Merged into history, so undo never goes back past the loaded note.
  editor.update(() => $readNoteMarkdown(markdown), { discrete: true, tag: [LOAD_TAG, HISTORY_MERGE_TAG] });
  const baseline = editor.read($writeNoteMarkdown);
  // Plugins that register node transforms touch every node of their kinds
  // once, which is an update but no change: only a new text counts.
  let last = baseline;
  return editor.registerUpdateListener(({ editorState, dirtyElements, dirtyLeaves, tags }) => {
    if (tags.has(LOAD_TAG)) return;
    if (dirtyElements.size === 0 && dirtyLeaves.size === 0) return;
    const written = editorState.read($writeNoteMarkdown);
    if (written === last) return;
    last = written;
    report(written === baseline ? markdown : written);
  });
}

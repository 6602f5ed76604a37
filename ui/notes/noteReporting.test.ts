import { createHeadlessEditor } from "@lexical/headless";
import { createEmptyHistoryState, registerHistory } from "@lexical/history";
import { $getRoot, $getSelection, $isRangeSelection, $isTextNode, UNDO_COMMAND, type LexicalEditor } from "lexical";
import { describe, expect, it } from "vitest";
import { NOTE_NODES } from "./noteMarkdown";
import { registerNoteReporting } from "./noteReporting";

function open(markdown: string): { editor: LexicalEditor; reports: string[] } {
  const editor = createHeadlessEditor({
    namespace: "tickwell-note",
    nodes: NOTE_NODES,
    onError: (error) => {
      throw error;
    },
  });
  registerHistory(editor, createEmptyHistoryState(), 0);
  const reports: string[] = [];
  registerNoteReporting(editor, markdown, (md) => reports.push(md));
  return { editor, reports };
}

function edit(editor: LexicalEditor, change: () => void) {
  editor.update(change, { discrete: true });
}

const typeAtEnd = (text: string) => () => {
  $getRoot().selectEnd();
  const selection = $getSelection();
  if ($isRangeSelection(selection)) selection.insertText(text);
};

const deleteLastCharacter = () => {
  const last = $getRoot().getLastDescendant();
  if (!$isTextNode(last)) throw new Error("the note ends in no text");
  const size = last.getTextContentSize();
  last.select(size - 1, size).removeText();
};

// Two lines without an empty line between them: the editor itself would
// write them as two paragraphs one empty line apart.
const STORED = "first line\nsecond line\n+ plus bullet";

describe("reporting the note's Markdown", () => {
  it("reports nothing on loading", () => {
    const { reports } = open(STORED);
    expect(reports).toEqual([]);
  });

  it("reports nothing when only the selection moves", () => {
    const { editor, reports } = open(STORED);
    edit(editor, () => $getRoot().selectStart());
    edit(editor, () => $getRoot().selectEnd());
    expect(reports).toEqual([]);
  });

  it("reports nothing for an update that leaves the text as it was", () => {
    const { editor, reports } = open(STORED);
    edit(editor, () => $getRoot().getChildren().forEach((node) => node.markDirty()));
    expect(reports).toEqual([]);
  });

  it("reports the stored text after typing a character and deleting it", () => {
    const { editor, reports } = open(STORED);
    edit(editor, typeAtEnd("!"));
    edit(editor, deleteLastCharacter);
    expect(reports).toEqual(["first line\n\nsecond line\n\n+ plus bullet!", STORED]);
  });

  it("reports the stored text again when a change is undone", async () => {
    const { editor, reports } = open(STORED);
    edit(editor, typeAtEnd("?"));
    editor.dispatchCommand(UNDO_COMMAND, undefined);
    // Undo sets the earlier state, which the editor commits a moment later.
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(reports.at(-1)).toBe(STORED);
    expect(editor.read(() => $getRoot().getTextContent())).toContain("plus bullet");
  });

  it("cannot undo past the loaded note", async () => {
    const { editor, reports } = open(STORED);
    editor.dispatchCommand(UNDO_COMMAND, undefined);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(reports).toEqual([]);
    expect(editor.read(() => $getRoot().getTextContent())).toContain("first line");
  });

  it("writes an underscore inside a word escaped once the note changes", () => {
    const { editor, reports } = open("snake_case");
    edit(editor, typeAtEnd(" name"));
    expect(reports).toEqual(["snake\\_case name"]);
  });
});

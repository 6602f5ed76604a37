// @vitest-environment jsdom
import { createHeadlessEditor } from "@lexical/headless";
import { registerMarkdownShortcuts } from "@lexical/markdown";
import { $getRoot, $getSelection, $isRangeSelection, type LexicalEditor } from "lexical";
import { describe, expect, it } from "vitest";
import { $readNoteMarkdown, $writeNoteMarkdown, NOTE_NODES, NOTE_TRANSFORMERS } from "./noteMarkdown";

function editorWithShortcuts(markdown = ""): LexicalEditor {
  const editor = createHeadlessEditor({
    namespace: "tickwell-note",
    nodes: NOTE_NODES,
    onError: (error) => {
      throw error;
    },
  });
  registerMarkdownShortcuts(editor, NOTE_TRANSFORMERS);
  editor.update(
    () => {
      $readNoteMarkdown(markdown);
      $getRoot().selectEnd();
    },
    { discrete: true },
  );
  return editor;
}

/** Types one character at a time at the caret, as a keyboard would. */
function type(editor: LexicalEditor, text: string) {
  for (const ch of text) {
    editor.update(
      () => {
        const selection = $getSelection();
        if ($isRangeSelection(selection)) selection.insertText(ch);
      },
      { discrete: true },
    );
  }
}

function kinds(editor: LexicalEditor): string[] {
  return editor.read(() => $getRoot().getChildren().map((node) => node.getType() + ("getTag" in node ? `:${String((node as { getTag(): string }).getTag())}` : "")));
}

describe("Markdown typed into the editor", () => {
  it.each<[string, string, string]>([
    ["two number signs and a space make a level-2 heading", "## Plan", "## Plan"],
    ["a hyphen, a space, an empty box and a space make an unchecked item", "- [ ] milk", "- [ ] milk"],
    ["a box with x makes a checked item", "[x] done", "- [x] done"],
    ["a plus and a space make a plus bullet", "+ one", "+ one"],
    ["a number makes a numbered list from that number", "4. four", "4. four"],
    ["a greater-than sign makes a quote", "> said", "> said"],
    ["three backticks and a language make a code block", "```js let", "```js\nlet\n```"],
    ["three hyphens stay text", "---", "---"],
    ["stars around a word make it bold", "a **b** c", "a **b** c"],
    ["equals signs make a highlight", "==h== x", "==h== x"],
  ])("%s", (_name, typed, written) => {
    const editor = editorWithShortcuts();
    type(editor, typed);
    expect(editor.read($writeNoteMarkdown)).toBe(written);
  });

  it("a box typed into a bullet of a longer list splits that item out", () => {
    const editor = editorWithShortcuts("- a");
    editor.update(
      () => {
        const selection = $getSelection();
        if ($isRangeSelection(selection)) selection.insertParagraph();
      },
      { discrete: true },
    );
    type(editor, "[ ] b");
    expect(editor.read($writeNoteMarkdown)).toBe("- a\n\n- [ ] b");
    expect(kinds(editor)).toEqual(["list:ul", "list:ul"]);
  });
});

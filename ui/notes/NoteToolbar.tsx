// The note editor's toolbar: format buttons whose pressed state follows the
// selection, and the link field.

import { $createLinkNode, $isLinkNode, $toggleLink } from "@lexical/link";
import {
  $isListNode,
  INSERT_CHECK_LIST_COMMAND,
  INSERT_ORDERED_LIST_COMMAND,
  INSERT_UNORDERED_LIST_COMMAND,
  ListNode,
  REMOVE_LIST_COMMAND,
} from "@lexical/list";
import { useLexicalComposerContext } from "@lexical/react/LexicalComposerContext";
import { $createHeadingNode, $createQuoteNode, $isHeadingNode, $isQuoteNode } from "@lexical/rich-text";
import { $setBlocksType } from "@lexical/selection";
import { $findMatchingParent, $getNearestNodeOfType } from "@lexical/utils";
import {
  $createParagraphNode,
  $createTextNode,
  $getSelection,
  $isRangeSelection,
  $isTextNode,
  FORMAT_TEXT_COMMAND,
  type ElementNode,
  type LexicalEditor,
  type TextFormatType,
} from "lexical";
import { Bold, Code, Heading, Italic, Link, List, ListChecks, ListOrdered, Quote, type LucideIcon } from "lucide-react";
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { linkAddress } from "./linkAddress";

export interface ToolbarState {
  bold: boolean;
  italic: boolean;
  heading: boolean;
  bullet: boolean;
  number: boolean;
  check: boolean;
  quote: boolean;
  code: boolean;
  link: boolean;
}

const NOTHING_PRESSED: ToolbarState = {
  bold: false,
  italic: false,
  heading: false,
  bullet: false,
  number: false,
  check: false,
  quote: false,
  code: false,
  link: false,
};

/** The pressed states for the current selection; null when it is not a text selection. */
export function $toolbarState(): ToolbarState | null {
  const selection = $getSelection();
  if (!$isRangeSelection(selection)) return null;
  const start = (selection.isBackward() ? selection.focus : selection.anchor).getNode();
  const block = start.getKey() === "root" ? null : start.getTopLevelElement();
  const list = $getNearestNodeOfType(start, ListNode);
  const listType = $isListNode(list) ? list.getListType() : null;
  // A caret carries the format to type with; a range is formatted when all its text is.
  const texts = selection.isCollapsed() ? [] : selection.getNodes().filter($isTextNode);
  const formatted = (format: TextFormatType) =>
    texts.length === 0 ? selection.hasFormat(format) : texts.every((text) => text.hasFormat(format));
  return {
    bold: formatted("bold"),
    italic: formatted("italic"),
    heading: $isHeadingNode(block),
    bullet: listType === "bullet",
    number: listType === "number",
    check: listType === "check",
    quote: $isQuoteNode(block),
    code: formatted("code"),
    link: $findMatchingParent(start, $isLinkNode) !== null,
  };
}

function setBlocks(editor: LexicalEditor, make: () => ElementNode) {
  editor.update(() => {
    const selection = $getSelection();
    if ($isRangeSelection(selection)) $setBlocksType(selection, make);
  });
}

/** Links the selected text, readdresses the link holding the selection, or inserts the address as a link. */
function applyLink(editor: LexicalEditor, address: string) {
  editor.update(() => {
    const selection = $getSelection();
    if (!$isRangeSelection(selection)) return;
    const holder = $findMatchingParent(selection.anchor.getNode(), $isLinkNode);
    if (holder) holder.setURL(address);
    else if (!selection.isCollapsed()) $toggleLink(address);
    else selection.insertNodes([$createLinkNode(address).append($createTextNode(address))]);
  });
}

interface ToolProps {
  label: string;
  icon: LucideIcon;
  pressed: boolean;
  onPress: () => void;
}

function Tool({ label, icon: Icon, pressed, onPress }: ToolProps) {
  return (
    <button
      type="button"
      className={pressed ? "notes-tool on" : "notes-tool"}
      title={label}
      aria-label={label}
      aria-pressed={pressed}
      // A press with the mouse leaves the focus and the selection in the text.
      onMouseDown={(event) => event.preventDefault()}
      onClick={onPress}
    >
      <Icon size={16} aria-hidden="true" />
    </button>
  );
}

export function NoteToolbar() {
  const [editor] = useLexicalComposerContext();
  const [state, setState] = useState<ToolbarState>(NOTHING_PRESSED);
  const [linkOpen, setLinkOpen] = useState(false);
  const [linkText, setLinkText] = useState("");
  const linkInput = useRef<HTMLInputElement>(null);

  useEffect(() => {
    // Kept as they were when the selection is not a text selection.
    const refresh = () => {
      const next = editor.getEditorState().read($toolbarState);
      if (next) setState(next);
    };
    refresh();
    return editor.registerUpdateListener(({ editorState }) => {
      const next = editorState.read($toolbarState);
      if (next) setState(next);
    });
  }, [editor]);

  useEffect(() => {
    if (linkOpen) linkInput.current?.focus();
  }, [linkOpen]);

  const closeLink = () => {
    setLinkOpen(false);
    setLinkText("");
  };

  const onLinkKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") {
      event.preventDefault();
      const address = linkAddress(linkText);
      closeLink();
      if (address !== null) applyLink(editor, address);
      editor.focus();
    } else if (event.key === "Escape") {
      event.preventDefault();
      // The field's Escape is its own; it must not also close a full-screen view.
      event.stopPropagation();
      closeLink();
      editor.focus();
    }
  };

  const list = (pressed: boolean, insert: typeof INSERT_UNORDERED_LIST_COMMAND) => () => {
    if (pressed) editor.dispatchCommand(REMOVE_LIST_COMMAND, undefined);
    else editor.dispatchCommand(insert, undefined);
  };

  return (
    <div className="notes-toolbar" role="toolbar" aria-label="Formatting">
      <Tool label="Bold (Ctrl+B)" icon={Bold} pressed={state.bold} onPress={() => editor.dispatchCommand(FORMAT_TEXT_COMMAND, "bold")} />
      <Tool label="Italic (Ctrl+I)" icon={Italic} pressed={state.italic} onPress={() => editor.dispatchCommand(FORMAT_TEXT_COMMAND, "italic")} />
      <Tool
        label="Heading"
        icon={Heading}
        pressed={state.heading}
        onPress={() => setBlocks(editor, state.heading ? $createParagraphNode : () => $createHeadingNode("h2"))}
      />
      <Tool label="Bulleted list" icon={List} pressed={state.bullet} onPress={list(state.bullet, INSERT_UNORDERED_LIST_COMMAND)} />
      <Tool label="Numbered list" icon={ListOrdered} pressed={state.number} onPress={list(state.number, INSERT_ORDERED_LIST_COMMAND)} />
      <Tool label="Checklist" icon={ListChecks} pressed={state.check} onPress={list(state.check, INSERT_CHECK_LIST_COMMAND)} />
      <Tool
        label="Quote"
        icon={Quote}
        pressed={state.quote}
        onPress={() => setBlocks(editor, state.quote ? $createParagraphNode : $createQuoteNode)}
      />
      <Tool label="Code" icon={Code} pressed={state.code} onPress={() => editor.dispatchCommand(FORMAT_TEXT_COMMAND, "code")} />
      <Tool label="Link" icon={Link} pressed={state.link || linkOpen} onPress={() => (linkOpen ? closeLink() : setLinkOpen(true))} />
      {linkOpen && (
        <input
          ref={linkInput}
          className="notes-link-input"
          type="text"
          aria-label="Link address"
          placeholder="https://"
          value={linkText}
          onChange={(event) => setLinkText(event.target.value)}
          onKeyDown={onLinkKey}
        />
      )}
    </div>
  );
}

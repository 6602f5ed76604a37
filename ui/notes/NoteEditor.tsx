// The note editor: one project note as formatted text, kept as Markdown.
// Loaded on demand (see LazyNoteEditor); everything it needs from Lexical
// lives in this module's chunk.

import { CheckListPlugin } from "@lexical/react/LexicalCheckListPlugin";
import { LexicalComposer, type InitialConfigType } from "@lexical/react/LexicalComposer";
import { useLexicalComposerContext } from "@lexical/react/LexicalComposerContext";
import { ContentEditable } from "@lexical/react/LexicalContentEditable";
import { LexicalErrorBoundary } from "@lexical/react/LexicalErrorBoundary";
import { HistoryPlugin } from "@lexical/react/LexicalHistoryPlugin";
import { LinkPlugin } from "@lexical/react/LexicalLinkPlugin";
import { ListPlugin } from "@lexical/react/LexicalListPlugin";
import { MarkdownShortcutPlugin } from "@lexical/react/LexicalMarkdownShortcutPlugin";
import { RichTextPlugin } from "@lexical/react/LexicalRichTextPlugin";
import { $isListNode, ListNode } from "@lexical/list";
import { $getNodeByKey } from "lexical";
import { useEffect, useLayoutEffect, useRef, type FocusEvent, type MouseEvent } from "react";
import { NOTE_THEME } from "./editorTheme";
import { isFollowable } from "./inline";
import { NOTE_NODES, NOTE_TRANSFORMERS } from "./noteMarkdown";
import { registerNoteReporting } from "./noteReporting";
import { NoteToolbar } from "./NoteToolbar";

export interface NoteEditorProps {
  /** The note's identity; the content is loaded afresh whenever it changes. */
  noteId: string;
  /** The note's stored Markdown, read when the note is loaded. */
  markdown: string;
  /** Shown over the empty content area. */
  placeholder: string;
  /** The Markdown to keep, after every change of the content. */
  onChange: (markdown: string) => void;
  /** The keyboard focus left the content area. */
  onBlur: () => void;
  /** A web or mail link the user asked to open (Ctrl+click); the page hands it to the desktop. */
  onOpenLink: (href: string) => void;
  /** Take the keyboard focus once drawn. */
  autoFocus?: boolean;
}

function reportError(error: Error) {
  console.error("note editor:", error);
}

const INITIAL_CONFIG: InitialConfigType = {
  namespace: "tickwell-note",
  nodes: NOTE_NODES,
  theme: NOTE_THEME,
  onError: reportError,
};

/** Loads the note once, when the editor starts, and reports changes against it. */
// The editor draws a check list's items with the role "checkbox", which a
// list may not hold: such a list is a group of checkboxes instead.
function CheckListRolePlugin() {
  const [editor] = useLexicalComposerContext();
  useEffect(
    () =>
      editor.registerMutationListener(
        ListNode,
        (mutations) => {
          editor.getEditorState().read(() => {
            for (const [key, mutation] of mutations) {
              if (mutation === "destroyed") continue;
              const node = $getNodeByKey(key);
              const dom = editor.getElementByKey(key);
              if (!$isListNode(node) || !dom) continue;
              if (node.getListType() === "check") dom.setAttribute("role", "group");
              else dom.removeAttribute("role");
            }
          });
        },
        { skipInitialization: false },
      ),
    [editor],
  );
  return null;
}

function ReportingPlugin({ markdown, onChange }: Pick<NoteEditorProps, "markdown" | "onChange">) {
  const [editor] = useLexicalComposerContext();
  // A later `markdown` for the same note (the block's own commits) must not reload it.
  const loaded = useRef(markdown);
  const report = useRef(onChange);
  useLayoutEffect(() => {
    report.current = onChange;
  });
  useLayoutEffect(() => registerNoteReporting(editor, loaded.current, (md) => report.current(md)), [editor]);
  return null;
}

/** An editor opens to be written in: it takes the keyboard focus once it is drawn. */
function FocusPlugin() {
  const [editor] = useLexicalComposerContext();
  // The content area is focused as a click would focus it, leaving the
  // selection to the editor's own focus handling.
  useEffect(() => {
    editor.getRootElement()?.focus({ preventScroll: true });
  }, [editor]);
  return null;
}

function NoteEditorFor({ markdown, placeholder, onChange, onBlur, onOpenLink, autoFocus }: NoteEditorProps) {
  const focusLeft = (event: FocusEvent<HTMLDivElement>) => {
    if (!event.currentTarget.contains(event.relatedTarget as Node | null)) onBlur();
  };

  // The web view never follows a link out of the editor by itself; a
  // Ctrl+click on a web or mail link goes to the opener.
  const linkClick = (event: MouseEvent<HTMLDivElement>) => {
    const anchor = event.target instanceof Element ? event.target.closest("a") : null;
    if (!anchor || !event.currentTarget.contains(anchor)) return;
    event.preventDefault();
    const href = anchor.getAttribute("href") ?? "";
    if (event.type === "click" && (event.ctrlKey || event.metaKey) && isFollowable(href)) onOpenLink(href);
  };

  return (
    <LexicalComposer initialConfig={INITIAL_CONFIG}>
      <div className="note-editor">
        <NoteToolbar />
        <div className="note-wysiwyg" onBlur={focusLeft} onClick={linkClick} onAuxClick={linkClick}>
          <RichTextPlugin
            contentEditable={
              <ContentEditable
                className="note-input"
                aria-label="Note"
                aria-placeholder={placeholder}
                placeholder={<div className="note-placeholder">{placeholder}</div>}
              />
            }
            ErrorBoundary={LexicalErrorBoundary}
          />
        </div>
        <HistoryPlugin />
        <ListPlugin />
        <CheckListPlugin />
        <CheckListRolePlugin />
        <LinkPlugin validateUrl={isFollowable} />
        <MarkdownShortcutPlugin transformers={NOTE_TRANSFORMERS} />
        <ReportingPlugin markdown={markdown} onChange={onChange} />
        {autoFocus && <FocusPlugin />}
      </div>
    </LexicalComposer>
  );
}

/** One editor per note: another `noteId` starts a fresh editor, history and all. */
export default function NoteEditor(props: NoteEditorProps) {
  return <NoteEditorFor key={props.noteId} {...props} />;
}

// How the note editor reads and writes Markdown. Lexical's stock
// transformers do most of the inline work; the block forms whose reading or
// writing notes need in a particular way (lists and their markers, start
// numbers and four-space nesting, code fences, the escapes of plain text)
// are our own transformers on the same interface.

import { $createCodeNode, $isCodeNode, CodeNode } from "@lexical/code";
import { LinkNode } from "@lexical/link";
import {
  $createListItemNode,
  $createListNode,
  $isListItemNode,
  $isListNode,
  ListItemNode,
  ListNode,
  type ListType,
} from "@lexical/list";
import {
  $convertFromMarkdownString,
  $convertToMarkdownString,
  BOLD_ITALIC_STAR,
  BOLD_ITALIC_UNDERSCORE,
  BOLD_STAR,
  BOLD_UNDERSCORE,
  HEADING,
  HIGHLIGHT,
  INLINE_CODE,
  ITALIC_STAR,
  ITALIC_UNDERSCORE,
  LINK,
  QUOTE,
  STRIKETHROUGH,
  type ElementTransformer,
  type MultilineElementTransformer,
  type TextMatchTransformer,
  type Transformer,
} from "@lexical/markdown";
import { $isHeadingNode, $isQuoteNode, HeadingNode, QuoteNode } from "@lexical/rich-text";
import {
  $createLineBreakNode,
  $createParagraphNode,
  $createTextNode,
  $getRoot,
  $getState,
  $isParagraphNode,
  $isTextNode,
  $setState,
  createState,
  type ElementNode,
  type Klass,
  type LexicalNode,
} from "lexical";

/** Every node kind a note can hold. */
export const NOTE_NODES: Klass<LexicalNode>[] = [HeadingNode, QuoteNode, ListNode, ListItemNode, LinkNode, CodeNode];

// The bullet a list was read with, so that "+" and "*" lists keep theirs.
const listMarker = createState("tickwell-list-marker", {
  parse: (value): string => (value === "*" || value === "+" ? value : "-"),
});

// The backtick run a code block was read with.
const codeFence = createState("tickwell-code-fence", {
  parse: (value) => (typeof value === "string" && /^`{3,}$/.test(value) ? value : "```"),
});

// ---------------------------------------------------------------- lists

const INDENT_WIDTH = 4;

/** One level per tab and per four spaces. */
export function indentLevel(whitespace: string): number {
  let tabs = 0;
  let spaces = 0;
  for (const ch of whitespace) {
    if (ch === "\t") tabs += 1;
    else if (ch === " ") spaces += 1;
  }
  return tabs + Math.floor(spaces / INDENT_WIDTH);
}

interface ListLine {
  indent: number;
  marker: string;
  start: number;
  checked: boolean | undefined;
}

/**
 * Puts a freshly indented item into a list of its own kind: indenting copies
 * the kind of the list above, so a "- a" under "1. x" would otherwise become
 * a numbered item.
 */
function $retypeNested(item: ListItemNode, listType: ListType, line: ListLine): void {
  const nested = item.getParent();
  if (!$isListNode(nested) || nested.getListType() === listType) return;
  const wrapper = nested.getParent();
  if (!$isListItemNode(wrapper)) return;
  const isFirst = item.getPreviousSibling() === null;
  const retyped = $createListNode(listType, line.start);
  $setState(retyped, listMarker, line.marker);
  retyped.append(item);
  const retypedWrapper = $createListItemNode();
  retypedWrapper.append(retyped);
  if (isFirst) wrapper.insertBefore(retypedWrapper);
  else wrapper.insertAfter(retypedWrapper);
  if (nested.getChildrenSize() === 0) wrapper.remove();
}

function $placeListItem(
  block: ElementNode,
  children: LexicalNode[],
  listType: ListType,
  line: ListLine,
  isImport: boolean,
): boolean {
  if ($isHeadingNode(block) || (!isImport && $isQuoteNode(block))) return false;
  const item = $createListItemNode(line.checked);
  const previous = block.getPreviousSibling();
  // A line joins the list just above it when it is of the same kind, or when
  // it is indented and so belongs inside that list's last item.
  if ($isListNode(previous) && (previous.getListType() === listType || line.indent > 0)) {
    previous.append(item);
    block.remove();
  } else {
    const list = $createListNode(listType, line.start);
    $setState(list, listMarker, line.marker);
    list.append(item);
    block.replace(list);
  }
  item.append(...children);
  if (line.indent > 0) {
    item.setIndent(line.indent);
    $retypeNested(item, listType, line);
    const list = item.getParent();
    if ($isListNode(list) && item.getPreviousSibling() === null) {
      // The first item of a nested list sets its start and marker.
      if (listType === "number") list.setStart(line.start);
      $setState(list, listMarker, line.marker);
    }
  }
  if (!isImport) item.select(0, 0);
  return true;
}

/** Writes a list, its nested lists four spaces further in per level. */
function $listMarkdown(list: ListNode, exportChildren: (node: ElementNode) => string, depth: number): string {
  const lines: string[] = [];
  const listType = list.getListType();
  const marker = $getState(list, listMarker);
  let index = 0;
  for (const item of list.getChildren()) {
    if (!$isListItemNode(item)) continue;
    const first = item.getFirstChild();
    if (item.getChildrenSize() === 1 && $isListNode(first)) {
      const nested = $listMarkdown(first, exportChildren, depth + 1);
      if (nested !== "") lines.push(nested);
      continue;
    }
    const prefix =
      listType === "number"
        ? `${list.getStart() + index}. `
        : listType === "check"
          ? `${marker} [${item.getChecked() ? "x" : " "}] `
          : `${marker} `;
    let text = exportChildren(item);
    // "1. " at the start of a bullet's text must stay text when read again.
    if (listType !== "number") text = text.replace(/^(\d+)(\.\s)/, "$1\\$2");
    lines.push(" ".repeat(depth * INDENT_WIDTH) + prefix + text);
    index += 1;
  }
  return lines.join("\n");
}

function listExport(node: LexicalNode, exportChildren: (node: ElementNode) => string): string | null {
  return $isListNode(node) ? $listMarkdown(node, exportChildren, 0) : null;
}

const CHECK_LIST: ElementTransformer = {
  dependencies: [ListNode, ListItemNode],
  export: listExport,
  regExp: /^([ \t]*)(?:([-*+]) )?\[([ xX]?)\] /,
  replace: (block, children, match, isImport) =>
    $placeListItem(
      block,
      children,
      "check",
      { indent: indentLevel(match[1]), marker: match[2] ?? "-", start: 1, checked: /^x$/i.test(match[3]) },
      isImport,
    ),
  triggerOnEnter: false,
  type: "element",
};

const BULLET_LIST: ElementTransformer = {
  dependencies: [ListNode, ListItemNode],
  export: listExport,
  regExp: /^([ \t]*)([-*+]) /,
  replace: (block, children, match, isImport) =>
    $placeListItem(
      block,
      children,
      "bullet",
      { indent: indentLevel(match[1]), marker: match[2], start: 1, checked: undefined },
      isImport,
    ),
  type: "element",
};

const NUMBERED_LIST: ElementTransformer = {
  dependencies: [ListNode, ListItemNode],
  export: listExport,
  regExp: /^([ \t]*)(\d+)\. /,
  replace: (block, children, match, isImport) =>
    $placeListItem(
      block,
      children,
      "number",
      { indent: indentLevel(match[1]), marker: "-", start: Number(match[2]), checked: undefined },
      isImport,
    ),
  type: "element",
};

/**
 * Typing "[ ] " or "[x] " at the start of a bullet item turns it into a
 * check-list item, so "- [ ] " typed into an empty line makes one: the "- "
 * has already made a bullet by the time the brackets arrive.
 */
const CHECK_BOX_IN_BULLET: TextMatchTransformer = {
  dependencies: [ListNode, ListItemNode],
  regExp: /^\[([ xX]?)\] $/,
  trigger: " ",
  replace: (text, match) => {
    const item = text.getParent();
    if (!$isListItemNode(item) || text.getPreviousSibling() !== null) return;
    const list = item.getParent();
    if (!$isListNode(list) || list.getListType() !== "bullet") return;
    text.remove();
    item.setChecked(/^x$/i.test(match[1]));
    const marker = $getState(list, listMarker);
    if (list.getChildrenSize() === 1) {
      list.setListType("check");
    } else {
      const after = item.getNextSiblings();
      const checks = $createListNode("check");
      $setState(checks, listMarker, marker);
      list.insertAfter(checks);
      checks.append(item);
      if (after.length > 0) {
        const rest = $createListNode("bullet");
        $setState(rest, listMarker, marker);
        checks.insertAfter(rest);
        rest.append(...after);
      }
      if (list.getChildrenSize() === 0) list.remove();
    }
    item.select(0, 0);
  },
  type: "text-match",
};

// ---------------------------------------------------------------- code blocks

/** The fence for `code`: the one it was read with, longer when the code holds that. */
export function fenceFor(code: string, readWith: string): string {
  if (!code.includes(readWith)) return readWith;
  const runs = code.match(/`{3,}/g) ?? [];
  const longest = Math.max(...runs.map((run) => run.length));
  return "`".repeat(longest + 1);
}

function $appendCodeText(block: CodeNode, code: string): void {
  code.split("\n").forEach((line, i) => {
    if (i > 0) block.append($createLineBreakNode());
    if (line !== "") block.append($createTextNode(line));
  });
}

const CODE_BLOCK: MultilineElementTransformer = {
  dependencies: [CodeNode],
  export: (node) => {
    if (!$isCodeNode(node)) return null;
    const code = node.getTextContent();
    const fence = fenceFor(code, $getState(node, codeFence));
    return `${fence}${node.getLanguage() ?? ""}\n${code}\n${fence}`;
  },
  // A line of three or more backticks and an optional language word.
  regExpStart: /^(`{3,})([^\s`]*)[ \t]*$/,
  regExpEnd: { optional: true, regExp: /^`{3,}[ \t]*$/ },
  handleImportAfterStartMatch: ({ lines, rootNode, startLineIndex, startMatch }) => {
    const fence = startMatch[1];
    // Closed by a line of at least as many backticks, or by the end of the note.
    const closing = new RegExp(`^\`{${fence.length},}[ \\t]*$`);
    let end = startLineIndex + 1;
    while (end < lines.length && !closing.test(lines[end])) end += 1;
    const block = $createCodeNode(startMatch[2] || undefined);
    $setState(block, codeFence, fence);
    $appendCodeText(block, lines.slice(startLineIndex + 1, end).join("\n"));
    rootNode.append(block);
    return [true, Math.min(end, lines.length - 1)];
  },
  // Reached only by the typed shortcut: "```lang " turns the line into a code block.
  replace: (block, children, startMatch, _endMatch, _lines, isImport) => {
    if (!children || (!isImport && $isQuoteNode(block))) return false;
    const code = $createCodeNode(startMatch[2] || undefined);
    code.append(...children);
    block.replace(code);
    if (!isImport) code.select(0, 0);
    return true;
  },
  type: "multiline-element",
};

// ---------------------------------------------------------------- plain text

/** Backslash before each of * _ ` ~ \ — the characters that would read as marks. */
export function escapePlainText(text: string): string {
  return text.replace(/[*_`~\\]/g, "\\$&");
}

// Stands in for a text's content while Lexical places the format marks around it.
const CONTENT_SLOT = "\uE000";

/**
 * Writes the text of every unformatted or formatted (but not code) text node
 * with our escapes. Lexical decides where the marks of bold, italic and the
 * rest open and close across neighbouring nodes; we give it a stand-in for
 * the content and put the escaped text in its place.
 */
const PLAIN_TEXT: TextMatchTransformer = {
  dependencies: [],
  // Writing only: never matches while reading or typing.
  regExp: /(?!)/,
  export: (node, _exportChildren, exportFormat) => {
    if (!$isTextNode(node) || node.hasFormat("code")) return null;
    const [, lead, content, trail] = /^(\s*)(.*?)(\s*)$/s.exec(node.getTextContent()) ?? [];
    if (!content) return null;
    const framed = exportFormat(node, lead + CONTENT_SLOT + trail);
    const at = framed.indexOf(CONTENT_SLOT);
    return framed.slice(0, at) + escapePlainText(content) + framed.slice(at + CONTENT_SLOT.length);
  },
  type: "text-match",
};

// ---------------------------------------------------------------- the set

/** Read, typed and written; the order decides which form wins where several match. */
export const NOTE_TRANSFORMERS: Transformer[] = [
  HEADING,
  QUOTE,
  CHECK_LIST,
  BULLET_LIST,
  NUMBERED_LIST,
  CODE_BLOCK,
  INLINE_CODE,
  BOLD_ITALIC_STAR,
  BOLD_ITALIC_UNDERSCORE,
  BOLD_STAR,
  BOLD_UNDERSCORE,
  HIGHLIGHT,
  ITALIC_STAR,
  ITALIC_UNDERSCORE,
  STRIKETHROUGH,
  LINK,
  CHECK_BOX_IN_BULLET,
  PLAIN_TEXT,
];

/**
 * Replaces the editor's content with `markdown`: one block per line, empty
 * lines dropped, consecutive quote lines one quote, list lines one list.
 */
export function $readNoteMarkdown(markdown: string): void {
  const root = $getRoot();
  // Lines are kept apart (no lazy joining into the block above); empty ones
  // arrive as empty paragraphs and are dropped here.
  $convertFromMarkdownString(markdown.replace(/\r\n/g, "\n"), NOTE_TRANSFORMERS, root, true);
  for (const child of root.getChildren()) {
    if ($isParagraphNode(child) && child.getTextContent().trim() === "") child.remove();
  }
  if (root.getChildrenSize() === 0) root.append($createParagraphNode());
}

/** The content as Markdown: blocks one empty line apart, list items on consecutive lines. */
export function $writeNoteMarkdown(): string {
  return $convertToMarkdownString(NOTE_TRANSFORMERS);
}

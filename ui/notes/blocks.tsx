// The block half of the note preview: a whole body to a list of elements.
// Each line stands alone (paragraphs are not joined) and indentation is
// ignored, so nested lists come out flat. Reading the body into blocks and
// drawing them are apart, so that a long note can be drawn a part at a time
// (NotePreview) with the very elements that `renderBlocks` gives.

import type { ReactElement, ReactNode } from "react";
import { renderInline, type LinkOpener } from "./inline";

// "s": a stray CR or line separator inside a line is text like any other.
const CHECKLIST_ITEM = /^[-*]\s+\[([ xX])\]\s+(\S.*)$/s;
const BULLET_ITEM = /^[-*]\s+(\S.*)$/s;
const NUMBERED_ITEM = /^\d+[.)]\s+(\S.*)$/s;
const RULE = /^-{3,}$/;
const HEADING = /^(#{1,3})\s+(\S.*)$/s;
const QUOTE = /^>\s?(.*)$/s;
// A fence as the note editor writes it: three or more backticks and an optional language word.
const FENCE_OPEN = /^(`{3,})[^\s`]*$/;

// One to three number signs draw as h3 to h5: a note sits under the page's own headings.
const HEADING_TAGS = ["h3", "h4", "h5"] as const;

export interface ListItem {
  text: string;
  /** A checklist item draws a box; a bullet item in the same list doesn't. */
  box: boolean;
  checked: boolean;
}

/** One block of a body, as read; its text is drawn later, inline forms and all. */
export type Block =
  | { kind: "list"; ordered: boolean; items: ListItem[] }
  | { kind: "rule" }
  | { kind: "heading"; level: 1 | 2 | 3; text: string }
  | { kind: "quote"; text: string }
  | { kind: "paragraph"; text: string }
  /** A fenced code block: its lines as written, indentation kept. */
  | { kind: "code"; lines: string[] };

export type ListBlock = Extract<Block, { kind: "list" }>;

/**
 * Reads a body's lines into blocks on demand, from the start: `readTo(n)`
 * reads on until n lines are read. Blocks already read never change, but the
 * last list may still gain items. Each line is read once, however the reading
 * is cut up.
 */
export interface BlockReader {
  /** The blocks of the lines read so far, in order. */
  readonly blocks: Block[];
  /** Whether every line has been read. */
  done(): boolean;
  readTo(lines: number): void;
}

export function blockReader(body: string): BlockReader {
  const text = body.replace(/\r\n/g, "\n");
  const blocks: Block[] = [];
  let list: ListBlock | null = null;
  // Inside a fenced code block: the block and the pattern of the line that closes it.
  let code: { block: Extract<Block, { kind: "code" }>; closing: RegExp } | null = null;
  let at = 0; // where the next line starts; past the end when every line is read
  let read = 0;

  const addItem = (ordered: boolean, item: ListItem) => {
    if (list && list.ordered !== ordered) list = null;
    if (!list) {
      list = { kind: "list", ordered, items: [] };
      blocks.push(list);
    }
    list.items.push(item);
  };

  const readLine = (raw: string) => {
    const line = raw.trim();
    if (code) {
      // Closed by a fence at least as long as the opening one, or by the note's end.
      if (code.closing.test(line)) code = null;
      else code.block.lines.push(raw);
      return;
    }
    let m: RegExpMatchArray | null;
    if ((m = line.match(FENCE_OPEN))) {
      list = null;
      const block = { kind: "code" as const, lines: [] };
      blocks.push(block);
      code = { block, closing: new RegExp(`^\`{${m[1].length},}$`) };
      return;
    }
    if ((m = line.match(CHECKLIST_ITEM))) return addItem(false, { text: m[2], box: true, checked: m[1] !== " " });
    if ((m = line.match(BULLET_ITEM))) return addItem(false, { text: m[1], box: false, checked: false });
    if ((m = line.match(NUMBERED_ITEM))) return addItem(true, { text: m[1], box: false, checked: false });

    list = null;
    if (line === "") return;
    if (RULE.test(line)) blocks.push({ kind: "rule" });
    else if ((m = line.match(HEADING))) blocks.push({ kind: "heading", level: m[1].length as 1 | 2 | 3, text: m[2] });
    else if ((m = line.match(QUOTE))) blocks.push({ kind: "quote", text: m[1] });
    else blocks.push({ kind: "paragraph", text: line });
  };

  return {
    blocks,
    done: () => at > text.length,
    readTo(lines) {
      for (; read < lines && at <= text.length; read += 1) {
        const end = text.indexOf("\n", at);
        const stop = end < 0 ? text.length : end;
        readLine(text.slice(at, stop));
        at = stop + 1;
      }
    },
  };
}

/** Reads a whole note body into its blocks, in order. */
export function readBlocks(body: string): Block[] {
  const reader = blockReader(body);
  reader.readTo(Infinity);
  return reader.blocks;
}

/** One list item; `index` is its place in the list and its key. */
export function drawItem(item: ListItem, index: number, openLink: LinkOpener): ReactElement {
  return (
    <li key={index} className={item.checked ? "md-done" : undefined}>
      {item.box && <span className="md-box">{item.checked ? "✓" : ""}</span>}
      {renderInline(item.text, openLink)}
    </li>
  );
}

/** The list element around `items`: ol for an ordered list, "md-checklist" when any item has a box. */
export function drawList(list: ListBlock, key: number, items: ReactNode): ReactElement {
  const className = list.items.some((item) => item.box) ? "md-checklist" : undefined;
  return list.ordered ? (
    <ol key={key} className={className}>
      {items}
    </ol>
  ) : (
    <ul key={key} className={className}>
      {items}
    </ul>
  );
}

/** One block, whole; `key` is its place among the blocks. */
export function drawBlock(block: Block, key: number, openLink: LinkOpener): ReactElement {
  switch (block.kind) {
    case "list":
      return drawList(block, key, block.items.map((item, i) => drawItem(item, i, openLink)));
    case "rule":
      return <hr key={key} />;
    case "heading": {
      const Tag = HEADING_TAGS[block.level - 1];
      return <Tag key={key}>{renderInline(block.text, openLink)}</Tag>;
    }
    case "quote":
      return <blockquote key={key}>{renderInline(block.text, openLink)}</blockquote>;
    case "paragraph":
      return <p key={key}>{renderInline(block.text, openLink)}</p>;
    case "code":
      // Shown as written: no inline forms, no highlighting.
      return (
        <pre key={key}>
          <code>{block.lines.join("\n")}</code>
        </pre>
      );
  }
}

/** Draws a note body as block elements, in order. */
export function renderBlocks(body: string, openLink: LinkOpener): ReactElement[] {
  return readBlocks(body).map((block, i) => drawBlock(block, i, openLink));
}

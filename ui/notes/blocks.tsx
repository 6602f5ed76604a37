// The block half of the note preview: a whole body to a list of elements.
// Each line stands alone (paragraphs are not joined) and indentation is
// ignored, so nested lists come out flat.

import type { ReactElement } from "react";
import { renderInline, type LinkOpener } from "./inline";

// "s": a stray CR or line separator inside a line is text like any other.
const CHECKLIST_ITEM = /^[-*]\s+\[([ xX])\]\s+(\S.*)$/s;
const BULLET_ITEM = /^[-*]\s+(\S.*)$/s;
const NUMBERED_ITEM = /^\d+[.)]\s+(\S.*)$/s;
const RULE = /^-{3,}$/;
const HEADING = /^(#{1,3})\s+(\S.*)$/s;
const QUOTE = /^>\s?(.*)$/s;

// One to three number signs draw as h3 to h5: a note sits under the page's own headings.
const HEADING_TAGS = ["h3", "h4", "h5"] as const;

interface ListItem {
  text: string;
  /** A checklist item draws a box; a bullet item in the same list doesn't. */
  box: boolean;
  checked: boolean;
}

interface ListInProgress {
  ordered: boolean;
  items: ListItem[];
}

/** Draws a note body as block elements, in order. */
export function renderBlocks(body: string, openLink: LinkOpener): ReactElement[] {
  const blocks: ReactElement[] = [];
  let list: ListInProgress | null = null;
  const inline = (text: string) => renderInline(text, openLink);

  const finishList = () => {
    if (!list) return;
    const key = blocks.length;
    const checklist = list.items.some((item) => item.box);
    const items = list.items.map((item, i) => (
      <li key={i} className={item.checked ? "md-done" : undefined}>
        {item.box && <span className="md-box">{item.checked ? "✓" : ""}</span>}
        {inline(item.text)}
      </li>
    ));
    const className = checklist ? "md-checklist" : undefined;
    blocks.push(
      list.ordered ? (
        <ol key={key} className={className}>
          {items}
        </ol>
      ) : (
        <ul key={key} className={className}>
          {items}
        </ul>
      ),
    );
    list = null;
  };

  const addItem = (ordered: boolean, item: ListItem) => {
    if (list && list.ordered !== ordered) finishList();
    list ??= { ordered, items: [] };
    list.items.push(item);
  };

  for (const raw of body.replace(/\r\n/g, "\n").split("\n")) {
    const line = raw.trim();
    let m: RegExpMatchArray | null;
    if ((m = line.match(CHECKLIST_ITEM))) {
      addItem(false, { text: m[2], box: true, checked: m[1] !== " " });
      continue;
    }
    if ((m = line.match(BULLET_ITEM))) {
      addItem(false, { text: m[1], box: false, checked: false });
      continue;
    }
    if ((m = line.match(NUMBERED_ITEM))) {
      addItem(true, { text: m[1], box: false, checked: false });
      continue;
    }

    finishList();
    const key = blocks.length;
    if (line === "") continue;
    if (RULE.test(line)) blocks.push(<hr key={key} />);
    else if ((m = line.match(HEADING))) {
      const Tag = HEADING_TAGS[m[1].length - 1];
      blocks.push(<Tag key={key}>{inline(m[2])}</Tag>);
    } else if ((m = line.match(QUOTE))) blocks.push(<blockquote key={key}>{inline(m[1])}</blockquote>);
    else blocks.push(<p key={key}>{inline(line)}</p>);
  }
  finishList();
  return blocks;
}

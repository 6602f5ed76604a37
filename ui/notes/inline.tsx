// The inline half of the note preview: one line of Markdown to runs, and runs
// to React elements. Text only ever becomes text nodes; the one element that
// leads anywhere, a link, is made only for web and mail addresses and is
// opened through the caller, never by navigating the page.

import { Fragment, type MouseEvent, type ReactNode } from "react";

/** A piece of one line with its styling. */
export interface Run {
  text: string;
  code: boolean;
  bold: boolean;
  italic: boolean;
  strikethrough: boolean;
  /** The target of a link; only ever a web or mail address. */
  link: string | null;
}

/** Opens a link that the user followed; the page routes it to the shell's opener. */
export type LinkOpener = (href: string) => void;

/** A backslash and one escapable character; shared with the summary. */
export const ESCAPE = /\\([\\`*_~[\]()#+\-.!>])/g;

// Alternatives in priority order: at one position the first that matches wins,
// and the scan resumes after it, so forms never overlap or nest.
const INLINE_FORM = new RegExp(
  [
    ESCAPE.source, // 1: escaped character
    "`([^`]+)`", // 2: code
    "\\*\\*\\*([^*]+)\\*\\*\\*", // 3: bold italic
    "\\*\\*([^*]+)\\*\\*", // 4: bold
    "\\*([^*]+)\\*", // 5: italic
    "~~([^~]+)~~", // 6: strikethrough
    "\\[([^\\]]+)\\]\\(([^)\\s]+)\\)", // 7, 8: link label and target
  ].join("|"),
  "g",
);

// Anything else (javascript:, data:, relative paths) stays literal text.
const FOLLOWABLE = /^(https?|mailto):/i;

/** Whether a link target may become a link. */
export function isFollowable(target: string): boolean {
  return FOLLOWABLE.test(target);
}

function run(text: string, style: Partial<Omit<Run, "text">> = {}): Run {
  return { text, code: false, bold: false, italic: false, strikethrough: false, link: null, ...style };
}

/** Splits one line into its runs, in order. Underscores never mark emphasis. */
export function tokenizeInline(line: string): Run[] {
  const runs: Run[] = [];
  let last = 0;
  for (const m of line.matchAll(INLINE_FORM)) {
    if (m.index > last) runs.push(run(line.slice(last, m.index)));
    last = m.index + m[0].length;
    if (m[1] !== undefined) runs.push(run(m[1]));
    else if (m[2] !== undefined) runs.push(run(m[2], { code: true }));
    else if (m[3] !== undefined) runs.push(run(m[3], { bold: true, italic: true }));
    else if (m[4] !== undefined) runs.push(run(m[4], { bold: true }));
    else if (m[5] !== undefined) runs.push(run(m[5], { italic: true }));
    else if (m[6] !== undefined) runs.push(run(m[6], { strikethrough: true }));
    else if (isFollowable(m[8])) runs.push(run(m[7], { link: m[8] }));
    else runs.push(run(m[0]));
  }
  if (last < line.length) runs.push(run(line.slice(last)));
  return runs;
}

function isPlain(r: Run): boolean {
  return r.link === null && !r.code && !r.bold && !r.italic && !r.strikethrough;
}

function styled(r: Run): ReactNode {
  let node: ReactNode = r.text;
  if (r.code) node = <code>{node}</code>;
  if (r.italic) node = <em>{node}</em>;
  if (r.bold) node = <strong>{node}</strong>;
  if (r.strikethrough) node = <del>{node}</del>;
  return node;
}

function linkTo(href: string, label: string, openLink: LinkOpener, key: number): ReactNode {
  const follow = (event: MouseEvent<HTMLAnchorElement>) => {
    // The web view must never leave the page; the opener hands it to the desktop.
    event.preventDefault();
    openLink(href);
  };
  return (
    <a key={key} href={href} target="_blank" rel="noopener noreferrer" onClick={follow}>
      {renderInline(label, openLink)}
    </a>
  );
}

/** Draws one line: text and elements, adjacent plain runs joined into one text. */
export function renderInline(line: string, openLink: LinkOpener): ReactNode[] {
  const out: ReactNode[] = [];
  let text = "";
  tokenizeInline(line).forEach((r, i) => {
    if (isPlain(r)) {
      text += r.text;
      return;
    }
    if (text !== "") out.push(text);
    text = "";
    out.push(r.link !== null ? linkTo(r.link, r.text, openLink, i) : <Fragment key={i}>{styled(r)}</Fragment>);
  });
  if (text !== "") out.push(text);
  return out;
}

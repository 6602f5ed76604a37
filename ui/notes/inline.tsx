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

const ESCAPABLE = new Set("\\`*_~[]()#+-.!>");
const ESCAPE = /\\(.)/gs;

/** Replaces every escape (a backslash and an escapable character) by the character. */
export function unescapeMarks(text: string): string {
  return text.replace(ESCAPE, (escape: string, ch: string) => (ESCAPABLE.has(ch) ? ch : escape));
}

const WHITE_SPACE = /\s/;

// Anything else (javascript:, data:, relative paths) stays literal text.
const FOLLOWABLE = /^(https?|mailto):/i;

/** Whether a link target may become a link. */
export function isFollowable(target: string): boolean {
  return FOLLOWABLE.test(target);
}

function run(text: string, style: Partial<Omit<Run, "text">> = {}): Run {
  return { text, code: false, bold: false, italic: false, strikethrough: false, link: null, ...style };
}

/**
 * For each position p, the first position at or after p whose character is a
 * hit, or the line's length when there is none. Looking delimiters up here
 * instead of searching from every candidate start keeps a line full of
 * unclosed brackets linear rather than quadratic.
 */
function nextHits(line: string, hit: (ch: string) => boolean): Int32Array {
  const next = new Int32Array(line.length + 1);
  next[line.length] = line.length;
  for (let p = line.length - 1; p >= 0; p -= 1) next[p] = hit(line[p]) ? p : next[p + 1];
  return next;
}

interface Form {
  run: Run;
  /** Where the scan resumes. */
  end: number;
}

const EMPHASIS: readonly [string, Partial<Run>][] = [
  ["***", { bold: true, italic: true }],
  ["**", { bold: true }],
  ["*", { italic: true }],
];

/**
 * Splits one line into its runs, in order. The scan takes the leftmost place
 * where a form begins (escape, code, bold italic, bold, italic,
 * strikethrough, link; the first of these wins at one place) and resumes
 * after it, so forms never overlap or nest. Underscores never mark emphasis.
 */
export function tokenizeInline(line: string): Run[] {
  const n = line.length;
  const tables = new Map<string, Int32Array>();
  // Built on first use: most lines hold few of these delimiters.
  const nextOf = (key: "`" | "*" | "~" | "]" | ")", from: number): number => {
    if (from >= n) return n;
    let table = tables.get(key);
    if (!table) {
      // A link target ends at a closing parenthesis and may hold no white space.
      table = nextHits(line, key === ")" ? (ch) => ch === ")" || WHITE_SPACE.test(ch) : (ch) => ch === key);
      tables.set(key, table);
    }
    return table[from];
  };

  // A delimited form: `open` at i, one or more characters up to the next
  // `stop`, and there `open` again.
  const enclosed = (i: number, open: string, stop: "`" | "*" | "~", style: Partial<Run>): Form | null => {
    if (!line.startsWith(open, i)) return null;
    const close = nextOf(stop, i + open.length);
    if (close === i + open.length || !line.startsWith(open, close)) return null;
    return { run: run(line.slice(i + open.length, close), style), end: close + open.length };
  };

  const link = (i: number): Form | null => {
    const close = nextOf("]", i + 1);
    if (close === i + 1 || close >= n || line[close + 1] !== "(") return null;
    const start = close + 2;
    const end = nextOf(")", start);
    if (end === start || line[end] !== ")") return null;
    const target = line.slice(start, end);
    const form = isFollowable(target) ? run(line.slice(i + 1, close), { link: target }) : run(line.slice(i, end + 1));
    return { run: form, end: end + 1 };
  };

  const formAt = (i: number): Form | null => {
    switch (line[i]) {
      case "\\":
        return i + 1 < n && ESCAPABLE.has(line[i + 1]) ? { run: run(line[i + 1]), end: i + 2 } : null;
      case "`":
        return enclosed(i, "`", "`", { code: true });
      case "*":
        for (const [marks, style] of EMPHASIS) {
          const form = enclosed(i, marks, "*", style);
          if (form) return form;
        }
        return null;
      case "~":
        return enclosed(i, "~~", "~", { strikethrough: true });
      case "[":
        return link(i);
      default:
        return null;
    }
  };

  const runs: Run[] = [];
  let plainFrom = 0;
  for (let i = 0; i < n; ) {
    const form = formAt(i);
    if (!form) {
      i += 1;
      continue;
    }
    if (i > plainFrom) runs.push(run(line.slice(plainFrom, i)));
    runs.push(form.run);
    i = form.end;
    plainFrom = i;
  }
  if (plainFrom < n) runs.push(run(line.slice(plainFrom)));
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

// One line of plain text that names a note: its first line with any content,
// without block marks and emphasis characters, cut to a limit.

import { unescapeMarks } from "./inline";

// Each removed at most once, in this order, from the start of the trimmed line.
const LEADING_MARKS = [
  /^#{1,3}\s+/, // heading
  /^[-*]\s+\[[ xX]\]\s+/, // checklist box
  /^[-*]\s+/, // bullet
  /^\d+[.)]\s+/, // number
  /^>\s?/, // quotation
];

function plainLine(line: string): string {
  let text = line.trim();
  for (const mark of LEADING_MARKS) text = text.replace(mark, "");
  return unescapeMarks(text).replace(/[*`~]/g, "").trim();
}

/** The note's summary, cut to `limit` characters followed by "…"; empty when the body has no text. */
export function summaryLine(body: string, limit = 90): string {
  for (const line of body.replace(/\r\n/g, "\n").split("\n")) {
    const text = plainLine(line);
    if (text === "") continue;
    // Counted in characters, not UTF-16 units, so an emoji is never cut in half.
    const chars = Array.from(text);
    return chars.length > limit ? `${chars.slice(0, limit).join("")}…` : text;
  }
  return "";
}

// Times of day as people type them: "9", "9:05", "09:05", "905", "0905" or
// "21.30", each read as a 24-hour time "HH:MM". Blanks around are ignored;
// anything else is refused rather than guessed.

/** "HH:MM" for a typed time, or null when the text is no time of day. */
export function readTimeText(text: string): string | null {
  const m = /^(\d{1,2})(?:[:.]?(\d{2}))?$/.exec(text.trim());
  if (!m) return null;
  const hours = Number(m[1]);
  const minutes = m[2] === undefined ? 0 : Number(m[2]);
  if (hours > 23 || minutes > 59) return null;
  return `${String(hours).padStart(2, "0")}:${String(minutes).padStart(2, "0")}`;
}

/** The date and time parts of "YYYY-MM-DDTHH:MM"; null when the text has another shape. */
export function splitDateTime(value: string): { date: string; time: string } | null {
  const m = /^(\d{4}-\d{2}-\d{2})T(\d{2}:\d{2})$/.exec(value);
  return m ? { date: m[1], time: m[2] } : null;
}

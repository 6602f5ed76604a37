// A date field of our own: the engine's date control takes no typed keys and
// shows today when it is empty. This one takes the typed forms of
// dueDateText.ts, shows the date in the user's locale, and has a calendar
// popup for arrows and Page keys.
//
// What is typed is read as the user types, so the value is current when Enter
// submits the surrounding form. A text that is no date, when the user leaves
// the field or presses Enter, puts back the value from before the typing and
// says so in the field's note; it is never guessed at.
import { type FocusEvent, type KeyboardEvent, useEffect, useId, useRef, useState } from "react";
import { addDays, addMonths, type DayDate, formatDay, parseDay, readDueText, weekday } from "./dueDateText";
import { useToday } from "./useToday";
import { enterSettles } from "./enterSettles";
import { Calendar, ChevronLeft, ChevronRight, X } from "./icons";
import "../styles/datefield.css";

interface Props {
  /** "YYYY-MM-DD", or empty for no date. */
  value: string;
  onChange: (value: string) => void;
  /** The field's accessible name, when no visible caption names it. */
  label?: string;
  /** The id of a visible caption that names the field. */
  labelledBy?: string;
  placeholder?: string;
  /** Extra class names for the wrapper (the composer's compact look). */
  className?: string;
  /** Today's date; the page's own clock when not given. */
  today?: string;
  /** The locale of the shown dates; the user's when not given. */
  locale?: string;
}

function noonOf(d: DayDate): Date {
  return new Date(d.year, d.month - 1, d.day, 12);
}

// Making a date format is costly, and the fields are drawn as a dialog opens:
// each format is made once per locale.
const formats = new Map<string, Intl.DateTimeFormat>();

function dateFormat(kind: string, options: Intl.DateTimeFormatOptions, locale?: string): Intl.DateTimeFormat {
  const key = `${kind} ${locale ?? ""}`;
  let format = formats.get(key);
  if (!format) {
    format = new Intl.DateTimeFormat(locale, options);
    formats.set(key, format);
  }
  return format;
}

/** The value as the user's locale writes it, or the text as stored when it is no real date. */
export function shownDate(value: string, locale?: string): string {
  const day = parseDay(value);
  if (!day) return value;
  return dateFormat("shown", { weekday: "short", year: "numeric", month: "short", day: "numeric" }, locale).format(
    noonOf(day),
  );
}

function longDate(d: DayDate, locale?: string): string {
  return dateFormat("long", { weekday: "long", year: "numeric", month: "long", day: "numeric" }, locale).format(noonOf(d));
}

function sameDay(a: DayDate | null, b: DayDate | null): boolean {
  return a !== null && b !== null && a.year === b.year && a.month === b.month && a.day === b.day;
}

/** The weeks of the cursor's month, Monday first; null for the days of other months. */
function monthWeeks(cursor: DayDate): Array<Array<DayDate | null>> {
  const first = { ...cursor, day: 1 };
  const lead = (weekday(first) + 6) % 7;
  const cells: Array<DayDate | null> = Array.from({ length: lead }, () => null);
  for (let d: DayDate | null = first; d && d.month === cursor.month; d = addDays(d, 1)) cells.push(d);
  while (cells.length % 7 !== 0) cells.push(null);
  const weeks = [];
  for (let i = 0; i < cells.length; i += 7) weeks.push(cells.slice(i, i + 7));
  return weeks;
}

function weekdayNames(locale?: string): Array<{ short: string; long: string }> {
  // 2024-01-01 was a Monday.
  return Array.from({ length: 7 }, (_, i) => {
    const date = new Date(2024, 0, 1 + i, 12);
    return {
      short: dateFormat("weekday", { weekday: "short" }, locale).format(date),
      long: dateFormat("long weekday", { weekday: "long" }, locale).format(date),
    };
  });
}

export function DateField({ value, onChange, label, labelledBy, placeholder = "No due date", className, locale, ...rest }: Props) {
  const clock = useToday();
  const today = rest.today ?? clock;
  const id = useId();
  const [text, setText] = useState<string | null>(null); // null: not being typed, show the value
  const [before, setBefore] = useState(value);
  const [note, setNote] = useState("");
  const [cursor, setCursor] = useState<DayDate | null>(null); // the popup's day; null while closed
  const wrapper = useRef<HTMLDivElement>(null);
  const input = useRef<HTMLInputElement>(null);
  const grid = useRef<HTMLTableElement>(null);

  const open = cursor !== null;
  const selected = parseDay(value);

  // The popup's focused day follows the cursor.
  useEffect(() => {
    if (!cursor) return;
    grid.current?.querySelector<HTMLElement>('td[tabindex="0"]')?.focus();
  }, [cursor]);
  useEffect(() => {
    if (open) wrapper.current?.querySelector(".date-popup")?.scrollIntoView?.({ block: "nearest" });
  }, [open]);

  const type = (next: string) => {
    if (text === null) setBefore(value);
    setText(next);
    setNote("");
    const reading = readDueText(next, today);
    if (reading !== null && reading !== value) onChange(reading);
  };

  /** Ends typing: true when the text named a date (or nothing), false when the old value was put back. */
  const settle = (): boolean => {
    if (text === null) return true;
    setText(null);
    if (readDueText(text, today) !== null) return true;
    if (value !== before) onChange(before);
    setNote(`“${text.trim()}” is not a date Tickwell can read; ${before === "" ? "still no date" : `kept ${shownDate(before, locale)}`}.`);
    return false;
  };

  const clear = () => {
    setText(null);
    setNote("");
    if (value !== "") onChange("");
  };

  const openPopup = () => {
    settle();
    setCursor(parseDay(readDueText(text ?? "", today) || value) ?? parseDay(today));
  };

  const closePopup = (focusInput: boolean) => {
    setCursor(null);
    if (focusInput) input.current?.focus();
  };

  const pick = (d: DayDate) => {
    setText(null);
    setNote("");
    onChange(formatDay(d));
    closePopup(true);
  };

  const onInputKey = (e: KeyboardEvent<HTMLInputElement>) => {
    if (enterSettles(e, settle)) return;
    if (e.key === "Delete") {
      e.preventDefault();
      clear();
    } else if (e.key === "ArrowDown") {
      e.preventDefault();
      openPopup();
    }
  };

  const onGridKey = (e: KeyboardEvent<HTMLElement>) => {
    if (!cursor) return;
    const move = (next: DayDate | null) => {
      e.preventDefault();
      if (next) setCursor(next);
    };
    const monday = addDays(cursor, -((weekday(cursor) + 6) % 7)) ?? cursor;
    switch (e.key) {
      case "ArrowLeft":
        return move(addDays(cursor, -1));
      case "ArrowRight":
        return move(addDays(cursor, 1));
      case "ArrowUp":
        return move(addDays(cursor, -7));
      case "ArrowDown":
        return move(addDays(cursor, 7));
      case "PageUp":
        return move(addMonths(cursor, e.shiftKey ? -12 : -1));
      case "PageDown":
        return move(addMonths(cursor, e.shiftKey ? 12 : 1));
      case "Home":
        return move(monday);
      case "End":
        return move(addDays(monday, 6));
      case "Enter":
      case " ":
        e.preventDefault();
        e.stopPropagation();
        return pick(cursor);
    }
  };

  // Escape anywhere in the popup closes it back to the field, and only it:
  // the page's own Escape (which closes dialogs and the composer) never hears it.
  const onPopupKey = (e: KeyboardEvent<HTMLElement>) => {
    if (e.key !== "Escape") return;
    e.preventDefault();
    e.stopPropagation();
    closePopup(true);
  };

  // Typing ends when the text box loses the focus, also to the field's own buttons.
  const onBlur = (e: FocusEvent<HTMLDivElement>) => {
    if (e.target === input.current) settle();
    const next = e.relatedTarget;
    if (next instanceof Node && wrapper.current?.contains(next)) return;
    if (open) setCursor(null);
  };

  const hintId = `${id}-hint`;
  const noteId = `${id}-note`;
  const titleId = `${id}-month`;
  const todayDay = parseDay(today);

  return (
    <div ref={wrapper} className={className ? `date-field ${className}` : "date-field"} onBlur={onBlur}>
      <div className="date-box">
        <input
          ref={input}
          type="text"
          className="date-input"
          autoComplete="off"
          spellCheck={false}
          aria-label={labelledBy ? undefined : label}
          aria-labelledby={labelledBy}
          aria-describedby={`${hintId} ${noteId}`}
          aria-invalid={note !== "" ? true : undefined}
          placeholder={placeholder}
          value={text ?? (value === "" ? "" : shownDate(value, locale))}
          onFocus={(e) => {
            if (text === null) e.currentTarget.select();
          }}
          onChange={(e) => type(e.target.value)}
          onKeyDown={onInputKey}
        />
        {value !== "" && (
          <button
            type="button"
            className="date-clear"
            aria-label="Clear date"
            title="Clear date"
            onClick={() => {
              clear();
              input.current?.focus();
            }}
          >
            <X size={13} />
          </button>
        )}
        <button
          type="button"
          className="date-open"
          aria-label="Choose date"
          title="Choose date"
          aria-haspopup="dialog"
          aria-expanded={open}
          onClick={() => (open ? closePopup(true) : openPopup())}
        >
          <Calendar size={14} />
        </button>
      </div>
      <span id={hintId} className="date-hint">
        Type a date such as 12/24, 24.12., fri, tomorrow or +3d, or press Down for a calendar.
      </span>
      <span id={noteId} className="date-note" aria-live="polite">
        {note}
      </span>
      {cursor && (
        <div className="date-popup" role="dialog" aria-labelledby={titleId} onKeyDown={onPopupKey}>
          <div className="date-popup-head">
            <button type="button" className="icon" aria-label="Previous month" onClick={() => setCursor(addMonths(cursor, -1) ?? cursor)}>
              <ChevronLeft size={16} />
            </button>
            <span id={titleId} className="date-popup-title" aria-live="polite">
              {dateFormat("month", { month: "long", year: "numeric" }, locale).format(noonOf(cursor))}
            </span>
            <button type="button" className="icon" aria-label="Next month" onClick={() => setCursor(addMonths(cursor, 1) ?? cursor)}>
              <ChevronRight size={16} />
            </button>
          </div>
          <table ref={grid} role="grid" aria-labelledby={titleId} onKeyDown={onGridKey}>
            <thead>
              <tr>
                {weekdayNames(locale).map((n) => (
                  <th key={n.long} scope="col" abbr={n.long}>
                    {n.short}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {monthWeeks(cursor).map((week, w) => (
                <tr key={w}>
                  {week.map((d, i) =>
                    d ? (
                      <td
                        key={i}
                        tabIndex={sameDay(d, cursor) ? 0 : -1}
                        aria-selected={sameDay(d, selected)}
                        aria-current={sameDay(d, todayDay) ? "date" : undefined}
                        aria-label={longDate(d, locale)}
                        className={sameDay(d, cursor) ? "cursor" : undefined}
                        onClick={() => pick(d)}
                      >
                        {d.day}
                      </td>
                    ) : (
                      <td key={i} aria-hidden="true" />
                    ),
                  )}
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </div>
  );
}

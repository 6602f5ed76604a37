// A time-of-day field: a text box that takes the typed forms of timeText.ts.
// The engine's own time control is left alone for the same reason as its date
// control: it takes no typed keys here. A text that is no time, when the user
// leaves the box or presses Enter, puts back the time from before and says so.
import { type KeyboardEvent, useId, useState } from "react";
import { readTimeText } from "./timeText";
import { enterSettles } from "./enterSettles";

interface Props {
  /** "HH:MM". */
  value: string;
  onChange: (value: string) => void;
  /** The field's accessible name, when no visible caption names it. */
  label?: string;
  /** The id of a visible caption that names the field. */
  labelledBy?: string;
  disabled?: boolean;
}

export function TimeField({ value, onChange, label, labelledBy, disabled }: Props) {
  const id = useId();
  const [text, setText] = useState<string | null>(null); // null: not being typed, show the value
  const [note, setNote] = useState("");

  const type = (next: string) => {
    setText(next);
    setNote("");
    const time = readTimeText(next);
    if (time !== null && time !== value) onChange(time);
  };

  /** Ends typing: true when the text named a time, false when it was refused. */
  const settle = (): boolean => {
    if (text === null) return true;
    setText(null);
    if (readTimeText(text) !== null) return true;
    setNote(`“${text.trim()}” is not a time Tickwell can read; kept ${value}.`);
    return false;
  };

  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => void enterSettles(e, settle);

  const noteId = `${id}-note`;
  return (
    <span className="time-field">
      <input
        type="text"
        className="time-input"
        inputMode="numeric"
        autoComplete="off"
        spellCheck={false}
        aria-label={labelledBy ? undefined : label}
        aria-labelledby={labelledBy}
        aria-describedby={noteId}
        aria-invalid={note !== "" ? true : undefined}
        placeholder="HH:MM"
        disabled={disabled}
        value={text ?? value}
        onFocus={(e) => {
          if (text === null) e.currentTarget.select();
        }}
        onChange={(e) => type(e.target.value)}
        onKeyDown={onKeyDown}
        onBlur={settle}
      />
      <span id={noteId} className="date-note" aria-live="polite">
        {note}
      </span>
    </span>
  );
}

// The repeat picker: "Doesn't repeat", the named rules, or "Custom…", which
// shows a text box taking the typed forms of repeatRule.ts ("every 2 weeks").
// As in the date field, what is typed is read as the user types; a text that
// is no rule, when the user leaves the box or presses Enter, puts back the
// rule from before and says so in the field's note.
import { type KeyboardEvent, useId, useState } from "react";
import { NAMED_RULES, readRepeatText } from "./repeatRule";
import { enterSettles } from "./enterSettles";

interface Props {
  /** The stored rule, or "" for none. */
  value: string;
  onChange: (value: string) => void;
  /** The picker's accessible name, when no visible caption names it. */
  label?: string;
  /** The id of a visible caption that names the picker. */
  labelledBy?: string;
}

const CUSTOM = "custom";

const isNamed = (rule: string) => NAMED_RULES.some((r) => r.rule === rule);

export function RepeatField({ value, onChange, label, labelledBy }: Props) {
  const id = useId();
  // The text box shows for any rule the picker doesn't name, and once "Custom…" is picked.
  const [customPicked, setCustomPicked] = useState(false);
  const [text, setText] = useState<string | null>(null); // null: not being typed, show the value
  const [before, setBefore] = useState(value);
  const [note, setNote] = useState("");

  const custom = customPicked || (value !== "" && !isNamed(value));

  const pick = (choice: string) => {
    setText(null);
    setNote("");
    // The box appears right after the picker and takes no focus by itself:
    // arrow keys walking through the options must stay in the picker.
    if (choice === CUSTOM) {
      setCustomPicked(true);
      return;
    }
    setCustomPicked(false);
    if (choice !== value) onChange(choice);
  };

  const type = (next: string) => {
    if (text === null) setBefore(value);
    setText(next);
    setNote("");
    const rule = readRepeatText(next);
    if (rule !== null && rule !== value) onChange(rule);
  };

  /** Ends typing: true when the text named a rule (or nothing), false when the old rule was put back. */
  const settle = (): boolean => {
    if (text === null) return true;
    setText(null);
    if (readRepeatText(text) !== null) return true;
    if (value !== before) onChange(before);
    setNote(
      `“${text.trim()}” is not a repeat rule Tickwell can read; try “every 2 weeks” or “weekdays”. ${before === "" ? "Still doesn't repeat." : `Kept “${before}”.`}`,
    );
    return false;
  };

  const onBoxKey = (e: KeyboardEvent<HTMLInputElement>) => void enterSettles(e, settle);

  const noteId = `${id}-note`;
  return (
    <span className="repeat-field">
      <select
        aria-label={labelledBy ? undefined : label}
        aria-labelledby={labelledBy}
        value={custom ? CUSTOM : value}
        onChange={(e) => pick(e.target.value)}
      >
        <option value="">Doesn't repeat</option>
        {NAMED_RULES.map((r) => (
          <option key={r.rule} value={r.rule}>
            {r.label}
          </option>
        ))}
        <option value={CUSTOM}>Custom…</option>
      </select>
      {custom && (
        <input
          type="text"
          className="repeat-input"
          autoComplete="off"
          spellCheck={false}
          aria-label="Custom repeat rule"
          aria-describedby={noteId}
          aria-invalid={note !== "" ? true : undefined}
          placeholder="every 2 weeks"
          value={text ?? value}
          onFocus={(e) => {
            if (text === null) e.currentTarget.select();
          }}
          onChange={(e) => type(e.target.value)}
          onKeyDown={onBoxKey}
          onBlur={settle}
        />
      )}
      <span id={noteId} className="date-note" aria-live="polite">
        {note}
      </span>
    </span>
  );
}

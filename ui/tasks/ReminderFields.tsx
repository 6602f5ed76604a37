// The editor's "Remind me": off by default; turned on, 09:00 on the due date
// (today without one), with a date and a time field; turned off, cleared.
import { useId } from "react";
import { DateField } from "../kit/DateField";
import { TimeField } from "../kit/TimeField";
import { useToday } from "../kit/useToday";
import { changedReminder, defaultRemindAt, reminderParts } from "./reminder";

interface Props {
  remindAt: string | null;
  dueDate: string;
  onChange: (remindAt: string | null) => void;
}

export function ReminderFields({ remindAt, dueDate, onChange }: Props) {
  const today = useToday();
  const id = useId();
  const parts = remindAt === null ? null : reminderParts(remindAt, dueDate, today);
  const change = (part: { date?: string; time?: string }) =>
    onChange(changedReminder(remindAt ?? "", part, dueDate, today));
  return (
    <div className="field reminder">
      <label className="check-row">
        <input
          type="checkbox"
          checked={remindAt !== null}
          onChange={(e) => onChange(e.target.checked ? defaultRemindAt(dueDate, today) : null)}
        />
        Remind me
      </label>
      {parts && (
        <div className="split reminder-when">
          <div className="field">
            <span className="field-caption" id={`${id}-date`}>
              Reminder date
            </span>
            <DateField labelledBy={`${id}-date`} placeholder="No date" value={parts.date} onChange={(date) => change({ date })} />
          </div>
          <div className="field">
            <span className="field-caption" id={`${id}-time`}>
              Reminder time
            </span>
            <TimeField labelledBy={`${id}-time`} value={parts.time} onChange={(time) => change({ time })} />
          </div>
        </div>
      )}
    </div>
  );
}

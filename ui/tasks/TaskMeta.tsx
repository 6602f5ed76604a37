// The meta line of a task. Row and card buttons take their accessible name
// from their content, so each part carries, hidden from the eye, the comma
// and the words that make it read apart: "Getting started, due Today, high priority".
import type { Task } from "../model/types";
import { dueLabel, isOverdue } from "./dates";
import { repeatLabel } from "../kit/repeatRule";
import { Calendar, Flag, Repeat } from "../kit/icons";

/** Text for screen readers only. */
export function Spoken({ children }: { children: string }) {
  return <span className="spoken-only">{children}</span>;
}

/** The due date of a task as the list and the board show it. */
export function DueMeta({ task, now }: { task: Task; now: Date }) {
  if (task.dueDate === "") return null;
  const overdue = isOverdue(task, now);
  return (
    <span className={overdue ? "due overdue" : "due"}>
      <Calendar size={13} />
      {overdue && (
        <>
          <Spoken>,</Spoken> Overdue<span aria-hidden="true"> · </span>
        </>
      )}
      <Spoken>, due</Spoken> {dueLabel(task.dueDate, now)}
    </span>
  );
}

export function PriorityMeta({ priority }: { priority: string }) {
  return (
    <span className={`priority ${priority}`}>
      <Flag size={13} />
      <Spoken>,</Spoken> {priority} <Spoken>priority</Spoken>
    </span>
  );
}

/** The repeat mark: an icon named by the rule in plain words, "Repeats every 2 weeks". */
export function RepeatMeta({ rule }: { rule: string }) {
  const label = repeatLabel(rule);
  return (
    <span className="repeats" title={label}>
      <Spoken>,</Spoken>{" "}
      <span role="img" aria-label={label}>
        <Repeat size={13} />
      </span>
    </span>
  );
}

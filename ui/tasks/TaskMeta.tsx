import type { Task } from "../model/types";
import { dueLabel, isOverdue } from "./dates";
import { Calendar, Flag } from "../kit/icons";

/** The due date of a task as the list and the board show it. */
export function DueMeta({ task, now }: { task: Task; now: Date }) {
  if (task.dueDate === "") return null;
  const overdue = isOverdue(task, now);
  return (
    <span className={overdue ? "due overdue" : "due"}>
      <Calendar size={13} />
      {overdue ? "Overdue · " : ""}
      {dueLabel(task.dueDate, now)}
    </span>
  );
}

export function PriorityMeta({ priority }: { priority: string }) {
  return (
    <span className={`priority ${priority}`}>
      <Flag size={13} />
      {priority}
    </span>
  );
}

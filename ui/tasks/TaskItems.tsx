// One task as a list row and as a board card. Both are memoised: a change to
// one task redraws only that task's element.
import { type CSSProperties, memo } from "react";
import type { Project, Task } from "../model/types";
import type { DragHandlers } from "./useTaskDrag";
import type { DropSide } from "./taskList";
import { DueMeta, PriorityMeta, RepeatMeta, Spoken } from "./TaskMeta";
import { checkLabel } from "./taskNames";
import { Check, CircleCheck, Pencil } from "../kit/icons";

export interface TaskItemProps {
  task: Task;
  /** The task's project, when it exists. */
  project: Project | undefined;
  /** List rows name the project only when all tasks are in scope. */
  showProject: boolean;
  /** Today's date, which decides the labels and "Overdue". */
  today: string;
  donePop: boolean;
  /** Drag handlers in manual order; none makes the element fixed. */
  drag: DragHandlers | undefined;
  dragging: boolean;
  dropSide: DropSide | null;
  onToggle: (id: string) => void;
  onOpen: (id: string) => void;
}

function classes(base: string, p: TaskItemProps): string {
  let name = base;
  if (p.task.completed) name += " done";
  if (p.task.completed && p.donePop) name += " popping";
  if (p.drag) name += " draggable";
  if (p.dragging) name += " dragging";
  if (p.dropSide) name += ` drop-${p.dropSide}`;
  return name;
}

/** Noon of today's date: the labels only need the day. */
function dayOf(today: string): Date {
  const [y, m, d] = today.split("-").map(Number);
  return new Date(y, m - 1, d, 12);
}

function DonePop() {
  return (
    <span className="done-pop" aria-hidden="true">
      <CircleCheck size={13} />
      Done
    </span>
  );
}

/** The round check button of a row or card; `label` says what pressing it does. */
function CheckButton({ task, drag, onToggle, label }: TaskItemProps & { label: string }) {
  return (
    <button
      type="button"
      className="check"
      aria-label={label}
      aria-pressed={task.completed}
      draggable={drag ? true : undefined}
      onClick={() => onToggle(task.id)}
    >
      {task.completed && <Check size={13} strokeWidth={3.2} />}
    </button>
  );
}

export const TaskRow = memo(function TaskRow(p: TaskItemProps) {
  const { task, drag } = p;
  const now = dayOf(p.today);
  return (
    <div className={classes("task", p)} data-task-id={task.id} draggable={drag ? true : undefined} {...drag}>
      <CheckButton {...p} label={checkLabel(task)} />
      <button
        type="button"
        className="task-body"
        draggable={drag ? true : undefined}
        onClick={() => p.onOpen(task.id)}
      >
        <strong className="task-title">{task.title}</strong>
        <span className="meta">
          {p.showProject && p.project && (
            <span className="chip">
              <span className="swatch" style={{ background: p.project.color }} />
              <Spoken>,</Spoken> {p.project.name}
            </span>
          )}
          <DueMeta task={task} now={now} />
          <PriorityMeta priority={task.priority} />
          {task.repeat !== null && <RepeatMeta rule={task.repeat} />}
        </span>
      </button>
      <button type="button" className="edit" aria-label={`Edit ${task.title}`} onClick={() => p.onOpen(task.id)}>
        <Pencil size={15} />
      </button>
      {p.donePop && <DonePop />}
    </div>
  );
});

export const TaskCard = memo(function TaskCard(p: TaskItemProps) {
  const { task, drag } = p;
  const now = dayOf(p.today);
  const style = { "--note": p.project ? p.project.color : "var(--faint)" } as CSSProperties;
  const showMeta = task.dueDate !== "" || task.priority !== "medium" || task.repeat !== null;
  return (
    <article className={classes("note", p)} style={style} data-task-id={task.id} draggable={drag ? true : undefined} {...drag}>
      <CheckButton {...p} label={task.completed ? `Reopen ${task.title}` : `Cross off ${task.title}`} />
      <button
        type="button"
        className="note-body"
        draggable={drag ? true : undefined}
        onClick={() => p.onOpen(task.id)}
      >
        <strong className="note-title">{task.title}</strong>
        {task.note !== "" && <p>{task.note}</p>}
        {showMeta && (
          <span className="meta">
            <DueMeta task={task} now={now} />
            {task.priority !== "medium" && <PriorityMeta priority={task.priority} />}
            {task.repeat !== null && <RepeatMeta rule={task.repeat} />}
          </span>
        )}
      </button>
      {p.donePop && <DonePop />}
    </article>
  );
});

// The composer: a small form at the top of the task panel that adds a task.
// Its draft lives in the root, so closing it keeps what was typed.
import type { KeyboardEvent } from "react";
import type { Priority, Project } from "../model/types";
import { type ComposerDraft, hasTitle, pickerProject, showsProjectPicker } from "./composerRules";
import { DateField } from "../kit/DateField";
import { RepeatField } from "../kit/RepeatField";
import { Calendar, Flag, Folder, Repeat } from "../kit/icons";

interface Props {
  draft: ComposerDraft;
  scope: string;
  projects: Project[];
  onDraft: (change: (draft: ComposerDraft) => ComposerDraft) => void;
  onSubmit: () => void;
  onCancel: () => void;
}

export function Composer({ draft, scope, projects, onDraft, onSubmit, onCancel }: Props) {
  const set = <K extends keyof ComposerDraft>(key: K, value: ComposerDraft[K]) =>
    onDraft((d) => ({ ...d, [key]: value }));

  // Enter in any of its fields submits, pickers and the date field included.
  const onKeyDown = (e: KeyboardEvent<HTMLFormElement>) => {
    if (e.key !== "Enter" || e.nativeEvent.isComposing) return;
    if (e.target instanceof HTMLButtonElement) return;
    e.preventDefault();
    onSubmit();
  };

  return (
    <form
      className="composer"
      onKeyDown={onKeyDown}
      onSubmit={(e) => {
        e.preventDefault();
        onSubmit();
      }}
    >
      <span className="fake-check" aria-hidden="true" />
      <div className="composer-fields">
        <input
          type="text"
          autoFocus
          placeholder="What needs to get done?"
          aria-label="Task title"
          value={draft.title}
          onChange={(e) => set("title", e.target.value)}
        />
        <input
          type="text"
          className="note-input"
          placeholder="Add a note — optional"
          aria-label="Note"
          value={draft.note}
          onChange={(e) => set("note", e.target.value)}
        />
        <div className="options">
          {showsProjectPicker(scope, projects) && (
            <label className="option">
              <Folder size={13} />
              <select
                aria-label="Project"
                value={pickerProject(projects, draft.projectChoice)?.id}
                onChange={(e) => set("projectChoice", e.target.value)}
              >
                {projects.map((p) => (
                  <option key={p.id} value={p.id}>
                    {p.name}
                  </option>
                ))}
              </select>
            </label>
          )}
          <div className="option">
            <Calendar size={13} aria-hidden="true" />
            <DateField label="Due date" value={draft.dueDate} onChange={(value) => set("dueDate", value)} />
          </div>
          <div className="option">
            <Repeat size={13} aria-hidden="true" />
            <RepeatField label="Repeat" value={draft.repeat} onChange={(value) => set("repeat", value)} />
          </div>
          <label className="option">
            <Flag size={13} />
            <select
              aria-label="Priority"
              value={draft.priority}
              onChange={(e) => set("priority", e.target.value as Priority)}
            >
              <option value="low">Low priority</option>
              <option value="medium">Medium priority</option>
              <option value="high">High priority</option>
            </select>
          </label>
        </div>
      </div>
      <div className="composer-actions">
        <button type="button" className="plain" onClick={onCancel}>
          Cancel
        </button>
        <button type="submit" className="primary small" disabled={!hasTitle(draft.title)}>
          Add task
        </button>
      </div>
    </form>
  );
}

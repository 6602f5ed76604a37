// The task editor: a dialog over the page that changes or deletes one task.
// It edits a copy (`taskDraft`); saving writes only its fields back.
import { useRef } from "react";
import type { Priority, Project, Task } from "../model/types";
import { editorProject } from "./composerRules";
import { Dialog, Field } from "../kit/Dialog";
import { DateField } from "../kit/DateField";
import { RepeatField } from "../kit/RepeatField";
import { ReminderFields } from "./ReminderFields";
import { Trash2 } from "../kit/icons";

interface Props {
  draft: Task;
  projects: Project[];
  onDraft: (change: (draft: Task) => Task) => void;
  onSave: () => void;
  onDelete: () => void;
  onClose: () => void;
}

export function TaskEditor({ draft, projects, onDraft, onSave, onDelete, onClose }: Props) {
  const titleField = useRef<HTMLInputElement>(null);
  const set = <K extends keyof Task>(key: K, value: Task[K]) => onDraft((d) => ({ ...d, [key]: value }));
  return (
    <Dialog
      eyebrow="Task details"
      title="Keep the next step clear"
      titleId="task-editor-title"
      initialFocus={titleField}
      onSubmit={onSave}
      onClose={onClose}
    >
      <Field caption="Task">
        <input ref={titleField} type="text" value={draft.title} onChange={(e) => set("title", e.target.value)} />
      </Field>
      <Field caption="Notes" optional>
        <textarea
          placeholder="Add helpful context..."
          value={draft.note}
          onChange={(e) => set("note", e.target.value)}
        />
      </Field>
      <div className="split">
        {/* Not a label: the date field holds buttons and a popup besides its text box. */}
        <div className="field">
          <span className="field-caption" id="task-editor-due">
            Due date
          </span>
          <DateField labelledBy="task-editor-due" value={draft.dueDate} onChange={(value) => set("dueDate", value)} />
        </div>
        <Field caption="Priority">
          <select value={draft.priority} onChange={(e) => set("priority", e.target.value as Priority)}>
            <option value="low">Low</option>
            <option value="medium">Medium</option>
            <option value="high">High</option>
          </select>
        </Field>
      </div>
      <div className="field">
        <span className="field-caption" id="task-editor-repeat">
          Repeat
        </span>
        <RepeatField
          labelledBy="task-editor-repeat"
          value={draft.repeat ?? ""}
          onChange={(value) => set("repeat", value === "" ? null : value)}
        />
      </div>
      <ReminderFields
        remindAt={draft.remindAt}
        dueDate={draft.dueDate}
        onChange={(value) => set("remindAt", value)}
      />
      <Field caption="Project">
        <select
          value={editorProject(projects, draft.projectId)?.id}
          onChange={(e) => set("projectId", e.target.value)}
        >
          {projects.map((p) => (
            <option key={p.id} value={p.id}>
              {p.name}
            </option>
          ))}
        </select>
      </Field>
      <div className="modal-actions spread">
        <button type="button" className="danger" onClick={onDelete}>
          <Trash2 size={15} />
          Delete
        </button>
        <div className="modal-actions-group">
          <button type="button" className="plain" onClick={onClose}>
            Cancel
          </button>
          <button type="submit" className="primary">
            Save changes
          </button>
        </div>
      </div>
    </Dialog>
  );
}

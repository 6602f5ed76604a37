// The project dialog: creates a project or edits the selected one.
import { useRef } from "react";
import { canSubmitProject, PROJECT_PALETTE, type ProjectForm } from "./projectOps";
import { Dialog, Field } from "../kit/Dialog";
import { Check } from "../kit/icons";

interface Props {
  creating: boolean;
  form: ProjectForm;
  onForm: (change: (form: ProjectForm) => ProjectForm) => void;
  onSubmit: () => void;
  onClose: () => void;
}

export function ProjectDialog({ creating, form, onForm, onSubmit, onClose }: Props) {
  const nameField = useRef<HTMLInputElement>(null);
  const set = <K extends keyof ProjectForm>(key: K, value: ProjectForm[K]) => onForm((f) => ({ ...f, [key]: value }));
  return (
    <Dialog
      eyebrow={creating ? "New project" : "Edit project"}
      title={creating ? "Create a home for your tasks" : "Update this project"}
      titleId="project-dialog-title"
      initialFocus={nameField}
      onSubmit={onSubmit}
      onClose={onClose}
    >
      <Field caption="Project name">
        <input
          ref={nameField}
          type="text"
          placeholder="e.g. Client launch"
          value={form.name}
          onChange={(e) => set("name", e.target.value)}
        />
      </Field>
      <Field caption="Description" optional>
        <textarea
          placeholder="What is this project about?"
          value={form.description}
          onChange={(e) => set("description", e.target.value)}
        />
      </Field>
      <div className="field">
        <span className="field-caption">Color</span>
        <div className="colors" role="radiogroup" aria-label="Color">
          {PROJECT_PALETTE.map((color) => {
            const selected = color === form.color.toLowerCase();
            return (
              <button
                key={color}
                type="button"
                role="radio"
                aria-checked={selected}
                aria-label={color}
                className={selected ? "selected" : undefined}
                style={{ background: color }}
                onClick={() => set("color", color)}
              >
                {selected && <Check size={15} strokeWidth={3} />}
              </button>
            );
          })}
        </div>
      </div>
      <div className="modal-actions">
        <button type="button" className="plain" onClick={onClose}>
          Cancel
        </button>
        <button type="submit" className="primary" disabled={!canSubmitProject(form)}>
          {creating ? "Create project" : "Save changes"}
        </button>
      </div>
    </Dialog>
  );
}

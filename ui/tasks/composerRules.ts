// The composer's and the task editor's rules, apart from their components:
// which project a new task goes to, how it is built, and how an edit lands on
// the workspace. Pure; the clock and the id maker come in as parameters.

import type { AppData, Priority, Project, Task } from "../model/types";
import { type IdMaker, newId, nowIso } from "../model/values";
import { wellFormedRecord } from "../model/wellFormed";

/** The composer's fields. It outlives the composer, so cancelling keeps what was typed. */
export interface ComposerDraft {
  title: string;
  note: string;
  /** "YYYY-MM-DD", or "" for none. */
  dueDate: string;
  priority: Priority;
  /** The stored repeat rule, or "" for none. */
  repeat: string;
  /** The project picked in the composer's picker, or "" for none picked yet. */
  projectChoice: string;
}

export const EMPTY_COMPOSER_DRAFT: ComposerDraft = {
  title: "",
  note: "",
  dueDate: "",
  priority: "medium",
  repeat: "",
  projectChoice: "",
};

/** A title counts only with something besides blanks; "Add task" is disabled otherwise. */
export function hasTitle(title: string): boolean {
  return title.trim() !== "";
}

/** The composer shows a project picker only over all tasks, and only when there is a project to pick. */
export function showsProjectPicker(scope: string, projects: readonly Project[]): boolean {
  return scope === "all" && projects.length > 0;
}

/** The project the composer's picker shows: the one picked while it exists, else the first. */
export function pickerProject(projects: readonly Project[], projectChoice: string): Project | undefined {
  return projects.find((p) => p.id === projectChoice) ?? projects[0];
}

/**
 * The project id a new task goes to: the picker's project over all tasks, else
 * the selected scope (kept even when that project has gone, so the task shows
 * as unfiled rather than landing somewhere the user didn't choose). Undefined
 * when the workspace has no project: the composer then hands over to the
 * project dialog.
 */
export function composerTarget(scope: string, projects: readonly Project[], projectChoice: string): string | undefined {
  return scope === "all" ? pickerProject(projects, projectChoice)?.id : scope;
}

/** A new open task from the composer's draft: title and note trimmed, due date, priority and rule as they are. */
export function taskFromDraft(
  draft: ComposerDraft,
  projectId: string,
  now: Date = new Date(),
  makeId: IdMaker = newId,
): Task {
  return wellFormedRecord({
    id: makeId("task", now.getTime()),
    projectId,
    title: draft.title.trim(),
    note: draft.note.trim(),
    dueDate: draft.dueDate,
    priority: draft.priority,
    completed: false,
    createdAt: nowIso(now),
    remindAt: null,
    repeat: draft.repeat === "" ? null : draft.repeat,
  });
}

/** The draft after a task was added from it; the project picked stays picked. */
export function clearedDraft(draft: ComposerDraft): ComposerDraft {
  return { ...EMPTY_COMPOSER_DRAFT, projectChoice: draft.projectChoice };
}

export type ComposerSubmit =
  /** Blank title: nothing happens. */
  | { kind: "blank" }
  /** No project exists: set `addTaskAfterProject` and open the project dialog in create mode; the composer stays open. */
  | { kind: "needs-project" }
  /** Replace the workspace and the draft, and close the composer. */
  | { kind: "added"; data: AppData; draft: ComposerDraft; task: Task };

/** Submitting the composer. The new task goes to the front of the tasks. */
export function submitComposer(
  data: AppData,
  scope: string,
  draft: ComposerDraft,
  now: Date = new Date(),
  makeId: IdMaker = newId,
): ComposerSubmit {
  if (!hasTitle(draft.title)) return { kind: "blank" };
  const projectId = composerTarget(scope, data.projects, draft.projectChoice);
  if (projectId === undefined) return { kind: "needs-project" };
  const task = taskFromDraft(draft, projectId, now, makeId);
  return { kind: "added", data: { ...data, tasks: [task, ...data.tasks] }, draft: clearedDraft(draft), task };
}

/** The fields the task editor shows; only these are written back on save. */
export type EditorFields = Pick<Task, "title" | "note" | "dueDate" | "priority" | "projectId" | "repeat" | "remindAt">;

export type EditorSave =
  /** Blank title: nothing changes and the dialog stays open. */
  | { kind: "blank" }
  /** The task was deleted meanwhile (an inbox request): it stays deleted; close the editor. */
  | { kind: "gone" }
  /** Replace the workspace and close the editor. */
  | { kind: "saved"; data: AppData };

/**
 * Saving the editor onto the task as it is now, not as it was when the editor
 * opened: an inbox request may have completed or changed it meanwhile, and
 * writing back the whole copy would silently undo that.
 */
export function saveEditorDraft(data: AppData, draft: Pick<Task, "id"> & EditorFields): EditorSave {
  if (!hasTitle(draft.title)) return { kind: "blank" };
  const index = data.tasks.findIndex((t) => t.id === draft.id);
  if (index < 0) return { kind: "gone" };
  const current = data.tasks[index];
  const saved: Task = wellFormedRecord({
    ...current,
    title: draft.title.trim(),
    note: draft.note,
    dueDate: draft.dueDate,
    priority: draft.priority,
    projectId: draft.projectId,
    repeat: draft.repeat,
    remindAt: draft.remindAt,
  });
  return { kind: "saved", data: { ...data, tasks: data.tasks.map((t, i) => (i === index ? saved : t)) } };
}

/**
 * The project the editor's "Project" picker shows: the task's own, or the
 * first when the task's project has gone. Saving without touching the picker
 * keeps the missing id, so nothing moves without the user asking.
 */
export function editorProject(projects: readonly Project[], projectId: string): Project | undefined {
  return projects.find((p) => p.id === projectId) ?? projects[0];
}

/** The delete prompt, quoting the stored title (not the edited one); undefined when the task has gone. */
export function deleteTaskPrompt(data: AppData, taskId: string): string | undefined {
  const task = data.tasks.find((t) => t.id === taskId);
  return task && `Delete “${task.title}”?`;
}

export function deleteTask(data: AppData, taskId: string): AppData {
  return { ...data, tasks: data.tasks.filter((t) => t.id !== taskId) };
}

// Creating, editing, duplicating and deleting projects as workspace values.
// Pure; the clock and the id maker come in as parameters.

// hosts: a new project takes in the task the composer was waiting to add
import { hasTitle, taskFromDraft, type ComposerDraft } from "../tasks/composerRules";
import type { AppData, Note, Project, Task } from "../model/types";
import { type IdMaker, newId, nowIso } from "../model/values";
import { wellFormedRecord } from "../model/wellFormed";

/** The project colours, in the order new projects take them. */
export const PROJECT_PALETTE = ["#ff6b4a", "#7c6df2", "#32a981", "#eda63f", "#3e8ed0", "#d85f87"] as const;

export interface ProjectForm {
  name: string;
  description: string;
  color: string;
}

/** The form for a new project: empty, with the next palette colour (cycling after six). */
export function newProjectForm(projects: readonly Project[]): ProjectForm {
  return { name: "", description: "", color: PROJECT_PALETTE[projects.length % PROJECT_PALETTE.length] };
}

/** The form for editing a project. An imported colour outside the palette is kept as it is. */
export function projectFormOf(project: Project): ProjectForm {
  return { name: project.name, description: project.description, color: project.color };
}

/** "Create project" and "Save changes" are disabled while the name is blank. */
export function canSubmitProject(form: ProjectForm): boolean {
  return hasTitle(form.name);
}

export interface CreatedProject {
  data: AppData;
  /** Select it: set `scope` to its id (the status filter and search stay). */
  project: Project;
  /** The composer's pending task, added with the project; reset the draft and close the composer when set. */
  task: Task | null;
}

/**
 * Creates a project at the end of the projects. `pendingDraft` is the
 * composer's draft when `addTaskAfterProject` is set: its task is added to
 * the new project unless its title is blank. Null when the name is blank.
 */
export function createProject(
  data: AppData,
  form: ProjectForm,
  pendingDraft: ComposerDraft | null,
  now: Date = new Date(),
  makeId: IdMaker = newId,
): CreatedProject | null {
  if (!canSubmitProject(form)) return null;
  const project: Project = wellFormedRecord({
    id: makeId("project", now.getTime()),
    name: form.name.trim(),
    description: form.description.trim(),
    notes: "",
    color: form.color,
    createdAt: nowIso(now),
  });
  const task = pendingDraft && hasTitle(pendingDraft.title) ? taskFromDraft(pendingDraft, project.id, now, makeId) : null;
  return {
    data: { ...data, projects: [...data.projects, project], tasks: task ? [task, ...data.tasks] : data.tasks },
    project,
    task,
  };
}

/** Replaces a project's name, description (both trimmed) and colour. Null when the name is blank. */
export function editProject(data: AppData, projectId: string, form: ProjectForm): AppData | null {
  if (!canSubmitProject(form)) return null;
  return {
    ...data,
    projects: data.projects.map((p) =>
      p.id === projectId
        ? wellFormedRecord({ ...p, name: form.name.trim(), description: form.description.trim(), color: form.color })
        : p,
    ),
  };
}

export interface DuplicatedProject {
  data: AppData;
  /** Navigate to it with the status filter "all". */
  copy: Project;
}

/**
 * Copies a project with its open tasks (fresh ids, open, created now) and its
 * notes (fresh ids, dates kept). The copies go to the ends of their lists, so
 * the duplicate's tasks stand last in the manual order. Null when the project
 * doesn't exist.
 */
export function duplicateProject(
  data: AppData,
  projectId: string,
  now: Date = new Date(),
  makeId: IdMaker = newId,
): DuplicatedProject | null {
  const source = data.projects.find((p) => p.id === projectId);
  if (!source) return null;
  const ms = now.getTime();
  const at = nowIso(now);
  const copy: Project = { ...source, id: makeId("project", ms), name: `${source.name} copy`, notes: "", createdAt: at };

  const tasks = data.tasks
    .filter((t) => t.projectId === projectId && !t.completed)
    .map((t): Task => ({
      id: makeId("task", ms),
      projectId: copy.id,
      title: t.title,
      note: t.note,
      dueDate: t.dueDate,
      priority: t.priority,
      completed: false,
      createdAt: at,
      remindAt: t.remindAt,
      repeat: t.repeat,
    }));
  const notes = data.notes
    .filter((n) => n.projectId === projectId)
    .map((n): Note => ({ ...n, id: makeId("note", ms), projectId: copy.id }));

  return {
    data: {
      ...data,
      projects: [...data.projects, copy],
      tasks: [...data.tasks, ...tasks],
      notes: [...data.notes, ...notes],
    },
    copy,
  };
}

/** The confirmation asked before deleting; it names the tasks, though the notes go too. */
export function deleteProjectPrompt(project: Project): string {
  return `Delete “${project.name}” and all its tasks?`;
}

/** Removes a project with every task and note filed under it; then navigate to all tasks. */
export function deleteProject(data: AppData, projectId: string): AppData {
  return {
    ...data,
    projects: data.projects.filter((p) => p.id !== projectId),
    tasks: data.tasks.filter((t) => t.projectId !== projectId),
    notes: data.notes.filter((n) => n.projectId !== projectId),
  };
}

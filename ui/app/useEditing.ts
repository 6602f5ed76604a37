// The root's editing state and operations: the composer and its draft, the
// task editor, the project dialog with its form, and the project menu's
// duplicate and delete. Components receive these; the rules live in
// composerRules.ts and projectOps.ts.
import { useCallback, useMemo, useRef, useState } from "react";
import type { AppData, Task } from "../model/types";
import {
  clearedDraft,
  type ComposerDraft,
  deleteTask,
  deleteTaskPrompt,
  EMPTY_COMPOSER_DRAFT,
  type EditorSave,
  saveEditorDraft,
  submitComposer,
  type ComposerSubmit,
} from "../tasks/composerRules";
import {
  type CreatedProject,
  createProject,
  deleteProject,
  deleteProjectPrompt,
  duplicateProject,
  type DuplicatedProject,
  editProject,
  newProjectForm,
  type ProjectForm,
  projectFormOf,
} from "../projects/projectOps";
import type { Scope, StatusFilter } from "../tasks/taskList";
import type { UserUpdate as Update } from "./useUndo";
import { projectDeleted, TASK_DELETED } from "./undoNotices";

/** Closed, "create", or the id of the project being edited. */
export type ProjectDialogState = null | "create" | { editing: string };

interface Navigation {
  scope: Scope;
  setScope: (scope: Scope) => void;
  navigate: (scope: Scope, filter?: StatusFilter) => void;
  closeProjectMenu: () => void;
}

export function useEditing(update: Update, current: () => AppData, nav: Navigation) {
  const [composerOpen, setComposerOpen] = useState(false);
  const [composerDraft, setComposerDraft] = useState<ComposerDraft>(EMPTY_COMPOSER_DRAFT);
  const [taskDraft, setTaskDraft] = useState<Task | null>(null);
  const [projectDialog, setProjectDialog] = useState<ProjectDialogState>(null);
  const [projectForm, setProjectForm] = useState<ProjectForm>(() => newProjectForm([]));
  const [addTaskAfterProject, setAddTaskAfterProject] = useState(false);

  // Handlers read the newest values through refs, so they keep one identity.
  const latest = useRef({ composerDraft, taskDraft, projectDialog, projectForm, addTaskAfterProject, nav });
  latest.current = { composerDraft, taskDraft, projectDialog, projectForm, addTaskAfterProject, nav };

  // --- composer ---
  const openComposer = useCallback(() => setComposerOpen(true), []);
  const closeComposer = useCallback(() => setComposerOpen(false), []);

  const openProjectCreate = useCallback(() => {
    setProjectForm(newProjectForm(current().projects));
    setProjectDialog("create");
    latest.current.nav.closeProjectMenu();
  }, [current]);

  const submitComposerDraft = useCallback(() => {
    const { composerDraft: draft, nav: n } = latest.current;
    let outcome = { kind: "blank" } as ComposerSubmit;
    update((data) => {
      outcome = submitComposer(data, n.scope, draft);
      return outcome.kind === "added" ? outcome.data : data;
    });
    if (outcome.kind === "added") {
      setComposerDraft(outcome.draft);
      setComposerOpen(false);
    } else if (outcome.kind === "needs-project") {
      setAddTaskAfterProject(true);
      openProjectCreate();
    }
  }, [update, openProjectCreate]);

  // --- task editor ---
  const openTask = useCallback(
    (id: string) => {
      const task = current().tasks.find((t) => t.id === id);
      if (task) setTaskDraft({ ...task });
    },
    [current],
  );
  const closeTask = useCallback(() => setTaskDraft(null), []);

  const saveTask = useCallback(() => {
    const draft = latest.current.taskDraft;
    if (!draft) return;
    let outcome = { kind: "blank" } as EditorSave;
    update((data) => {
      outcome = saveEditorDraft(data, draft);
      return outcome.kind === "saved" ? outcome.data : data;
    });
    // A task deleted meanwhile stays deleted; the editor closes either way.
    if (outcome.kind !== "blank") setTaskDraft(null);
  }, [update]);

  const deleteEditedTask = useCallback(() => {
    const draft = latest.current.taskDraft;
    if (!draft) return;
    const prompt = deleteTaskPrompt(current(), draft.id);
    if (prompt === undefined || !window.confirm(prompt)) return;
    update((data) => deleteTask(data, draft.id), { notice: TASK_DELETED });
    setTaskDraft(null);
  }, [update, current]);

  // --- project dialog ---
  const openProjectEdit = useCallback(
    (projectId: string) => {
      latest.current.nav.closeProjectMenu();
      const project = current().projects.find((p) => p.id === projectId);
      if (!project) return;
      setProjectForm(projectFormOf(project));
      setProjectDialog({ editing: projectId });
    },
    [current],
  );

  const closeProjectDialog = useCallback(() => {
    setProjectDialog(null);
    setAddTaskAfterProject(false);
  }, []);

  const submitProject = useCallback(() => {
    const { projectDialog: mode, projectForm: form, addTaskAfterProject: pending, composerDraft: draft, nav: n } =
      latest.current;
    if (mode === null) return;
    if (mode === "create") {
      let made = null as CreatedProject | null;
      update((data) => {
        made = createProject(data, form, pending ? draft : null);
        return made ? made.data : data;
      });
      if (!made) return;
      const { project, task } = made;
      n.setScope(project.id);
      if (task) {
        setComposerDraft(clearedDraft);
        setComposerOpen(false);
      }
    } else {
      let edited = false;
      update((data) => {
        const next = editProject(data, mode.editing, form);
        edited = next !== null;
        return next ?? data;
      });
      if (!edited) return;
    }
    closeProjectDialog();
  }, [update, closeProjectDialog]);

  // --- project menu ---
  const duplicateSelected = useCallback(
    (projectId: string) => {
      const { nav: n } = latest.current;
      n.closeProjectMenu();
      let made = null as DuplicatedProject | null;
      update((data) => {
        made = duplicateProject(data, projectId);
        return made ? made.data : data;
      });
      if (made) n.navigate(made.copy.id, "all");
    },
    [update],
  );

  const deleteSelected = useCallback(
    (projectId: string) => {
      const project = current().projects.find((p) => p.id === projectId);
      if (!project || !window.confirm(deleteProjectPrompt(project))) return;
      const tasks = current().tasks.filter((t) => t.projectId === projectId).length;
      update((data) => deleteProject(data, projectId), { notice: projectDeleted(project.name, tasks) });
      latest.current.nav.navigate("all", "all");
    },
    [update, current],
  );

  /** Escape with a dialog open: the project dialog and the task editor close, and the pending add is forgotten. */
  const closeEditingDialogs = useCallback(() => {
    setTaskDraft(null);
    closeProjectDialog();
  }, [closeProjectDialog]);

  return useMemo(
    () => ({
      composerOpen,
      composerDraft,
      taskDraft,
      projectDialog,
      projectForm,
      setComposerDraft,
      setTaskDraft,
      setProjectForm,
      openComposer,
      closeComposer,
      submitComposerDraft,
      openTask,
      closeTask,
      saveTask,
      deleteEditedTask,
      openProjectCreate,
      openProjectEdit,
      closeProjectDialog,
      submitProject,
      duplicateSelected,
      deleteSelected,
      closeEditingDialogs,
    }),
    [
      composerOpen,
      composerDraft,
      taskDraft,
      projectDialog,
      projectForm,
      openComposer,
      closeComposer,
      submitComposerDraft,
      openTask,
      closeTask,
      saveTask,
      deleteEditedTask,
      openProjectCreate,
      openProjectEdit,
      closeProjectDialog,
      submitProject,
      duplicateSelected,
      deleteSelected,
      closeEditingDialogs,
    ],
  );
}

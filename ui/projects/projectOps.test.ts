import { describe, expect, it } from "vitest";
// hosts: a new project takes in the task the composer was waiting to add
import { EMPTY_COMPOSER_DRAFT } from "../tasks/composerRules";
import {
  PROJECT_PALETTE,
  canSubmitProject,
  createProject,
  deleteProject,
  deleteProjectPrompt,
  duplicateProject,
  editProject,
  newProjectForm,
  projectFormOf,
} from "./projectOps";
import type { AppData, Note, Project, Task } from "../model/types";

const NOW = new Date("2026-07-08T09:10:11.012Z");
const AT = "2026-07-08T09:10:11.012Z";
const EARLIER = "2026-01-01T00:00:00.000Z";

function countingIds() {
  let n = 0;
  return (kind: string) => `${kind}-${++n}`;
}

function project(id: string, name: string, color = "#7c6df2"): Project {
  return { id, name, description: `About ${name}`, notes: "", color, createdAt: EARLIER };
}

function task(id: string, projectId: string, extra: Partial<Task> = {}): Task {
  return {
    id,
    projectId,
    title: `Task ${id}`,
    note: `Note ${id}`,
    dueDate: "2026-08-01",
    priority: "high",
    completed: false,
    createdAt: EARLIER,
    completedAt: null,
    remindAt: null,
    repeat: null,
    ...extra,
  };
}

function note(id: string, projectId: string): Note {
  return { id, projectId, title: "", body: `Body ${id}`, createdAt: EARLIER, updatedAt: "2026-02-02T00:00:00.000Z" };
}

const site = project("p-site", "Site");
const home = project("p-home", "Home");
const workspace: AppData = {
  projects: [site, home],
  tasks: [
    task("a", "p-site"),
    task("h", "p-home"),
    task("b", "p-site", { completed: true, completedAt: EARLIER }),
    task("c", "p-site", { priority: "low", dueDate: "" }),
  ],
  notes: [note("n1", "p-site"), note("n2", "p-home")],
};

describe("the project form", () => {
  it.each([
    [0, "#ff6b4a"],
    [2, "#32a981"],
    [5, "#d85f87"],
    [6, "#ff6b4a"],
    [7, "#7c6df2"],
  ])("with %i projects a new project starts with %s", (count, color) => {
    const projects = Array.from({ length: count }, (_, i) => project(`p${i}`, `P${i}`));
    expect(newProjectForm(projects)).toEqual({ name: "", description: "", color });
  });

  it("edits a project's own values, an imported colour outside the palette included", () => {
    const imported = project("p-x", "Imported", "#123456");
    expect(projectFormOf(imported)).toEqual({ name: "Imported", description: "About Imported", color: "#123456" });
    expect(PROJECT_PALETTE).not.toContain("#123456");
  });

  it.each([
    ["", false],
    ["   ", false],
    [" Launch ", true],
  ])("a name %j can be submitted: %s", (name, ok) => {
    expect(canSubmitProject({ name, description: "", color: "#ff6b4a" })).toBe(ok);
  });
});

describe("createProject", () => {
  const form = { name: "  Launch  ", description: "  The big one ", color: "#eda63f" };
  const launch: Project = {
    id: "project-1",
    name: "Launch",
    description: "The big one",
    notes: "",
    color: "#eda63f",
    createdAt: AT,
  };

  it("appends the project, trimmed, without touching the tasks", () => {
    const result = createProject(workspace, form, null, NOW, countingIds());
    expect(result).toStrictEqual({
      data: { ...workspace, projects: [site, home, launch] },
      project: launch,
      task: null,
    });
  });

  it("adds the composer's pending task to the new project at the front of the tasks", () => {
    const pending = { ...EMPTY_COMPOSER_DRAFT, title: " Call the printer ", note: " a4 ", dueDate: "2026-07-09", priority: "low" as const };
    const result = createProject({ ...workspace, projects: [] }, form, pending, NOW, countingIds());
    const added: Task = {
      id: "task-2",
      projectId: "project-1",
      title: "Call the printer",
      note: "a4",
      dueDate: "2026-07-09",
      priority: "low",
      completed: false,
      createdAt: AT,
      remindAt: null,
      repeat: null,
    };
    expect(result?.task).toStrictEqual(added);
    expect(result?.data.tasks).toStrictEqual([added, ...workspace.tasks]);
    expect(result?.data.projects).toStrictEqual([launch]);
  });

  it.each([
    ["a blank pending title adds no task", { ...EMPTY_COMPOSER_DRAFT, title: "  " }],
    ["no pending add adds no task", null],
  ])("%s", (_name, pending) => {
    const result = createProject(workspace, form, pending, NOW, countingIds());
    expect(result?.task).toBeNull();
    expect(result?.data.tasks).toBe(workspace.tasks);
  });

  it("refuses a blank name", () => {
    expect(createProject(workspace, { ...form, name: " " }, null, NOW)).toBeNull();
  });
});

describe("editProject", () => {
  it("replaces name, description and colour and keeps the rest", () => {
    const data = editProject(workspace, "p-home", { name: " House ", description: " ", color: "#3e8ed0" });
    expect(data?.projects).toStrictEqual([site, { ...home, name: "House", description: "", color: "#3e8ed0" }]);
    expect(data?.tasks).toBe(workspace.tasks);
  });

  it("refuses a blank name", () => {
    expect(editProject(workspace, "p-home", { name: "", description: "", color: "#3e8ed0" })).toBeNull();
  });
});

describe("duplicateProject", () => {
  it("copies the project, its open tasks and its notes to the ends of their lists", () => {
    const result = duplicateProject(workspace, "p-site", NOW, countingIds());
    const copy: Project = { ...site, id: "project-1", name: "Site copy", createdAt: AT };
    const copied = (id: string, from: Task): Task => ({
      id,
      projectId: "project-1",
      title: from.title,
      note: from.note,
      dueDate: from.dueDate,
      priority: from.priority,
      completed: false,
      createdAt: AT,
      remindAt: from.remindAt,
      repeat: from.repeat,
    });
    expect(result).toStrictEqual({
      copy,
      data: {
        projects: [site, home, copy],
        tasks: [...workspace.tasks, copied("task-2", workspace.tasks[0]), copied("task-3", workspace.tasks[3])],
        notes: [...workspace.notes, { ...note("n1", "p-site"), id: "note-4", projectId: "project-1" }],
      },
    });
  });

  it("does nothing for a project that doesn't exist", () => {
    expect(duplicateProject(workspace, "p-gone", NOW)).toBeNull();
  });
});

describe("deleteProject", () => {
  it("asks about the project by name", () => {
    expect(deleteProjectPrompt(site)).toBe("Delete “Site” and all its tasks?");
  });

  it("removes the project with its tasks and its notes", () => {
    expect(deleteProject(workspace, "p-site")).toStrictEqual({
      projects: [home],
      tasks: [workspace.tasks[1]],
      notes: [workspace.notes[1]],
    });
  });
});

import { describe, expect, it } from "vitest";
import {
  EMPTY_COMPOSER_DRAFT,
  composerTarget,
  deleteTask,
  deleteTaskPrompt,
  editorProject,
  hasTitle,
  pickerProject,
  saveEditorDraft,
  showsProjectPicker,
  submitComposer,
  type ComposerDraft,
} from "./composerRules";
import type { AppData, Project, Task } from "../model/types";

const NOW = new Date("2026-05-06T07:08:09.010Z");
const AT = "2026-05-06T07:08:09.010Z";
const EARLIER = "2026-01-01T00:00:00.000Z";
const fixedId = (kind: string) => `${kind}-new`;

function project(id: string, name: string): Project {
  return { id, name, description: "", notes: "", color: "#ff6b4a", createdAt: EARLIER };
}

const first = project("p1", "First");
const second = project("p2", "Second");

const task: Task = {
  id: "t1",
  projectId: "p1",
  title: "Draft the brief",
  note: "",
  dueDate: "",
  priority: "low",
  completed: false,
  createdAt: EARLIER,
  completedAt: null,
  remindAt: null,
  repeat: null,
};
const other: Task = { ...task, id: "t2", title: "Other" };

const workspace: AppData = { projects: [first, second], tasks: [task, other], notes: [] };

function draft(fields: Partial<ComposerDraft>): ComposerDraft {
  return { ...EMPTY_COMPOSER_DRAFT, ...fields };
}

describe("the composer's target project", () => {
  it.each<[string, string, Project[], string, string | undefined, boolean]>([
    // name, scope, projects, projectChoice, target, picker shown
    ["all tasks, nothing picked: the first project", "all", [first, second], "", "p1", true],
    ["all tasks, a project picked", "all", [first, second], "p2", "p2", true],
    ["all tasks, the picked project deleted since", "all", [first, second], "p-gone", "p1", true],
    ["a project selected: that project, and no picker", "p2", [first, second], "p1", "p2", false],
    ["a selected project that has gone stays the target", "p-gone", [first], "", "p-gone", false],
    ["no project at all: none, hand over to the project dialog", "all", [], "p1", undefined, false],
  ])("%s", (_name, scope, projects, choice, target, picker) => {
    expect(composerTarget(scope, projects, choice)).toBe(target);
    expect(showsProjectPicker(scope, projects)).toBe(picker);
    if (picker) expect(pickerProject(projects, choice)?.id).toBe(target);
  });
});

describe("submitComposer", () => {
  it("puts a new open task at the front and clears the draft but not the project picked", () => {
    const typed = draft({ title: "  Book flights ", note: " window seat ", dueDate: "2026-05-10", priority: "high", repeat: "every 2 weeks", projectChoice: "p2" });
    const result = submitComposer(workspace, "all", typed, NOW, fixedId);
    expect(result).toStrictEqual({
      kind: "added",
      task: {
        id: "task-new",
        projectId: "p2",
        title: "Book flights",
        note: "window seat",
        dueDate: "2026-05-10",
        priority: "high",
        completed: false,
        createdAt: AT,
        remindAt: null,
        repeat: "every 2 weeks",
      },
      data: { ...workspace, tasks: [expect.objectContaining({ id: "task-new" }), task, other] },
      draft: { title: "", note: "", dueDate: "", priority: "medium", repeat: "", projectChoice: "p2" },
    });
  });

  it("makes a task without a rule when none is picked", () => {
    const result = submitComposer(workspace, "p1", draft({ title: "Once" }), NOW, fixedId);
    expect(result.kind === "added" && [result.task.repeat, result.task.remindAt]).toEqual([null, null]);
  });

  it.each<[string, AppData, string, ComposerDraft, string]>([
    ["a blank title does nothing", workspace, "all", draft({ title: " \t " }), "blank"],
    ["a blank title does nothing even without a project", { ...workspace, projects: [] }, "all", draft({ title: "" }), "blank"],
    ["no project hands over to the project dialog", { ...workspace, projects: [] }, "all", draft({ title: "Call" }), "needs-project"],
  ])("%s", (_name, data, scope, typed, kind) => {
    expect(submitComposer(data, scope, typed, NOW, fixedId)).toEqual({ kind });
  });

  it("needs a title with something besides blanks", () => {
    expect([" ", "", "\n", " a "].map(hasTitle)).toEqual([false, false, false, true]);
  });
});

describe("saveEditorDraft", () => {
  const edited = {
    ...task,
    title: "  Final brief ",
    note: " keep ",
    dueDate: "2026-06-01",
    priority: "high" as const,
    projectId: "p2",
    repeat: "monthly",
    remindAt: "2026-06-01T09:00",
  };
  const written = { dueDate: "2026-06-01", priority: "high", projectId: "p2", repeat: "monthly", remindAt: "2026-06-01T09:00" };

  it("writes the editor's fields onto the task, title trimmed and note as typed, in place", () => {
    const result = saveEditorDraft(workspace, edited);
    expect(result).toEqual({
      kind: "saved",
      data: {
        ...workspace,
        tasks: [{ ...task, title: "Final brief", note: " keep ", ...written }, other],
      },
    });
  });

  it("keeps what an inbox request did to the task while the editor was open", () => {
    const completedMeanwhile: Task = { ...task, completed: true, completedAt: AT };
    const now: AppData = { ...workspace, tasks: [other, completedMeanwhile] };
    const result = saveEditorDraft(now, edited);
    expect(result.kind === "saved" && result.data.tasks[1]).toStrictEqual({
      ...completedMeanwhile,
      title: "Final brief",
      note: " keep ",
      ...written,
    });
  });

  it("clears the rule and the reminder when the editor turned them off", () => {
    const set: AppData = { ...workspace, tasks: [{ ...task, repeat: "daily", remindAt: "2026-06-01T09:00" }, other] };
    const result = saveEditorDraft(set, { ...task, repeat: null, remindAt: null });
    expect(result.kind === "saved" && result.data.tasks[0]).toStrictEqual({ ...task, repeat: null, remindAt: null });
  });

  it.each<[string, AppData, typeof edited, string]>([
    ["a blank title changes nothing and keeps the dialog open", workspace, { ...edited, title: "  " }, "blank"],
    ["a task deleted meanwhile stays deleted and the editor closes", { ...workspace, tasks: [other] }, edited, "gone"],
  ])("%s", (_name, data, fields, kind) => {
    expect(saveEditorDraft(data, fields)).toEqual({ kind });
  });

  it("shows the task's project in the picker, or the first one when it has gone", () => {
    expect(editorProject([first, second], "p2")).toBe(second);
    expect(editorProject([first, second], "p-gone")).toBe(first);
    expect(editorProject([], "p-gone")).toBeUndefined();
  });
});

describe("deleting from the editor", () => {
  it("quotes the stored title, and has nothing to ask about a task that has gone", () => {
    expect(deleteTaskPrompt(workspace, "t1")).toBe("Delete “Draft the brief”?");
    expect(deleteTaskPrompt(workspace, "t-gone")).toBeUndefined();
  });

  it("removes only that task", () => {
    expect(deleteTask(workspace, "t1")).toEqual({ ...workspace, tasks: [other] });
  });
});

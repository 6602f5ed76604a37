// Applies the requests that other programs drop into the inbox folder. The core
// has already read, checked and moved the files; the page only changes its
// workspace here. Pure: the clock and the id maker come in as parameters.

import type { AppData, InboxEntry, Priority, Project, Task } from "../model/types";
import { type IdMaker, newId, nowIso, requestTaskId } from "../model/values";
import { wellFormedRecord } from "../model/wellFormed";
import { crossOffAt } from "../tasks/repeating";

/** Console line written once per streak of failed drains, followed by the failure. */
export const DRAIN_FAILURE_LOG = "Could not drain the task inbox:";

/** Console line written, with their number, when more request files than before can't be read. */
export const REFUSED_LOG = "Inbox request files that can't be read, still waiting:";

/** Console line written before the messages of requests that couldn't be applied. */
export const UNAPPLIED_LOG = "Inbox requests that couldn't be applied:";

export interface InboxBatchResult {
  /**
   * The workspace after the batch. It is the very value passed in only when the
   * workspace has no project; any other non-empty batch gives a new value, so a
   * save follows even when no request changed anything.
   */
  data: AppData;
  /** What couldn't be applied, in the order it arose; to be logged and signalled by the dot. */
  messages: string[];
}

const PRIORITIES: readonly Priority[] = ["low", "medium", "high"];

/** "low", "medium" or "high" in any letter case with blanks around; anything else is none. */
export function parsePriority(text: string | null): Priority | undefined {
  if (text === null) return undefined;
  const word = text.trim().toLowerCase();
  return PRIORITIES.find((p) => p === word);
}

/**
 * The project that a request names, by name first and by id only when no name
 * matches, ignoring letter case and blanks around the request's text.
 */
export function findProject(projects: readonly Project[], text: string): Project | undefined {
  const wanted = text.trim().toLowerCase();
  if (wanted === "") return undefined;
  return (
    projects.find((p) => p.name.toLowerCase() === wanted) ?? projects.find((p) => p.id.toLowerCase() === wanted)
  );
}

/** The trimmed action, "create" when empty; compared later with its letter case as written. */
function actionOf(entry: InboxEntry): string {
  const action = entry.action.trim();
  return action === "" ? "create" : action;
}

/** How a dropped request is named in its message: its title when it has one, else its task id. */
function requestLabel(entry: InboxEntry): string {
  const title = (entry.title ?? "").trim();
  return title !== "" ? title : entry.id.trim();
}

/** A rule or reminder time as the core hands it over: "" clears it, absent or null is none. */
function storedOrNull(text: string | null | undefined): string | null {
  const trimmed = (text ?? "").trim();
  return trimmed === "" ? null : trimmed;
}

function withoutCompletedAt(task: Task): Task {
  const { completedAt: _dropped, ...rest } = task;
  return rest;
}

function replaceAt(tasks: readonly Task[], index: number, task: Task): Task[] {
  return tasks.map((t, i) => (i === index ? task : t));
}

/**
 * Applies a batch of inbox requests, in the order received, to `data`.
 * `now` is read once: every timestamp the batch writes is the same.
 */
export function applyInboxEntries(
  data: AppData,
  entries: readonly InboxEntry[],
  now: Date = new Date(),
  makeId: IdMaker = newId,
): InboxBatchResult {
  // The core has already moved these files to "processed", so a batch with
  // nowhere to go must still be reported, or the user's tasks vanish unseen.
  if (data.projects.length === 0) {
    return {
      data,
      messages: entries.map((entry) => `${actionOf(entry)} ${requestLabel(entry)}: no project to put it in`),
    };
  }

  const at = nowIso(now);
  const messages: string[] = [];
  let tasks = data.tasks;

  // Text from another program enters the workspace here.
  for (const entry of entries.map(wellFormedRecord)) {
    const action = actionOf(entry);

    if (action === "create") {
      // A keyed request makes the same id each time, so applying it again
      // (after a crash, before its save) finds its task and adds no second one.
      const id = entry.request === undefined ? makeId("task", now.getTime()) : requestTaskId(entry.request);
      if (entry.request !== undefined && tasks.some((t) => t.id === id)) continue;
      const project = findProject(data.projects, entry.project ?? "") ?? data.projects[0];
      const task: Task = {
        id,
        projectId: project.id,
        title: (entry.title ?? "").trim(),
        note: entry.note ?? "",
        dueDate: (entry.dueDate ?? "").trim(),
        priority: parsePriority(entry.priority) ?? "medium",
        completed: false,
        createdAt: at,
        remindAt: storedOrNull(entry.remindAt),
        repeat: storedOrNull(entry.repeat),
      };
      tasks = [task, ...tasks];
      continue;
    }

    const id = entry.id.trim();
    const index = tasks.findIndex((t) => t.id === id);
    if (index < 0) {
      messages.push(`${action} ${id}: no such task`);
      continue;
    }
    const task = tasks[index];
    let changed: Task | null = null;

    switch (action) {
      case "complete":
        // The same path as a click: a task that repeats gets its next occurrence.
        tasks = crossOffAt(tasks, index, now, makeId);
        break;
      case "reopen":
        if (task.completed) changed = { ...withoutCompletedAt(task), completed: false };
        break;
      case "delete":
        tasks = tasks.filter((_, i) => i !== index);
        break;
      case "update": {
        let projectId = task.projectId;
        if (entry.project !== null) {
          const project = findProject(data.projects, entry.project);
          if (!project) {
            messages.push(`update ${id}: no project "${entry.project}"`);
            break;
          }
          projectId = project.id;
        }
        changed = {
          ...task,
          projectId,
          title: entry.title === null ? task.title : entry.title.trim(),
          note: entry.note ?? task.note,
          dueDate: entry.dueDate === null ? task.dueDate : entry.dueDate.trim(),
          priority: parsePriority(entry.priority) ?? task.priority,
          remindAt: entry.remindAt == null ? task.remindAt : storedOrNull(entry.remindAt),
          repeat: entry.repeat == null ? task.repeat : storedOrNull(entry.repeat),
        };
        break;
      }
      default:
        // Unknown actions, "Complete" included, leave an existing task alone.
        break;
    }

    if (changed) tasks = replaceAt(tasks, index, changed);
  }

  return { data: { ...data, tasks }, messages };
}

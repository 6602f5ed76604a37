// Test support: what the core stores for a "save_changes" request, read
// straight from the command's meaning (remove, put in place or at the end,
// then each placement in order), with its refusals as thrown texts.
import type { AppData } from "../model/types";
import type { ChangeSet, ListChange } from "./changeSet";

export function applyList<T extends { id: string }>(stored: readonly T[], change: ListChange<T> | undefined): T[] {
  if (!change) return stored.slice();
  const put = change.put ?? [];
  const remove = new Set(change.remove ?? []);
  const putIds = put.map((r) => r.id);
  if (new Set(putIds).size !== putIds.length) throw new Error("the same id twice in put");
  if (putIds.some((id) => remove.has(id))) throw new Error("an id in both put and remove");
  const list = stored.filter((r) => !remove.has(r.id));
  for (const record of put) {
    const at = list.findIndex((r) => r.id === record.id);
    if (at >= 0) list[at] = record;
    else list.push(record);
  }
  for (const { id, after } of change.place ?? []) {
    const from = list.findIndex((r) => r.id === id);
    if (from < 0) throw new Error(`place names ${id}, not in the list`);
    const [moved] = list.splice(from, 1);
    const to = after === null ? 0 : list.findIndex((r) => r.id === after) + 1;
    if (to === 0 && after !== null) throw new Error(`place after ${after}, not in the list`);
    list.splice(to, 0, moved);
  }
  return list;
}

export function applyChange(stored: AppData, change: ChangeSet): AppData {
  const result = {
    projects: applyList(stored.projects, change.projects),
    tasks: applyList(stored.tasks, change.tasks),
    notes: applyList(stored.notes, change.notes),
  };
  const projects = new Set(result.projects.map((p) => p.id));
  for (const r of [...result.tasks, ...result.notes]) {
    if (!projects.has(r.projectId)) throw new Error(`${r.id} names no project`);
  }
  return result;
}

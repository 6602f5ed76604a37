// @vitest-environment jsdom
// The undo hook over a workspace held in a plain variable: steps by the
// user's hand, the notice's "Undo", a step that no longer applies, joined
// note commits, and the restore of a safety backup as a step of its own.
import { act, renderHook } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { createNoticeBoard } from "../kit/notices";
import type { AppData, Task } from "../model/types";
import { updateNote } from "../notes/noteRules";
import { deleteTask } from "../tasks/composerRules";
import { replaceTask, toggledTask } from "../tasks/taskList";
import { HISTORY_LIMIT } from "./undoHistory";
import { BACKUP_RESTORED, TASK_DELETED } from "./undoNotices";
import { type RestoreBackup, useUndo } from "./useUndo";

const NOW = new Date("2026-03-04T05:06:07.089Z");
const task = (id: string): Task => ({
  id,
  projectId: "p",
  title: id,
  note: "",
  dueDate: "",
  priority: "medium",
  completed: false,
  createdAt: "2025-01-01T00:00:00.000Z",
  remindAt: null,
  repeat: null,
});
const START: AppData = {
  projects: [{ id: "p", name: "Home", description: "", notes: "", color: "#ff6b4a", createdAt: "2025-01-01T00:00:00.000Z" }],
  tasks: [task("a"), task("b"), task("c")],
  notes: [{ id: "n", projectId: "p", title: "", body: "", createdAt: "x", updatedAt: "x" }],
};

function setup(restore: RestoreBackup = () => Promise.reject("no backups here")) {
  let data = START;
  const update = vi.fn((change: (d: AppData) => AppData) => {
    data = change(data);
    return data;
  });
  const board = createNoticeBoard();
  const hook = renderHook(() => useUndo(update, () => data, restore, board));
  return {
    board,
    data: () => data,
    /** A change from elsewhere, like an inbox request: not recorded. */
    elsewhere: (change: (d: AppData) => AppData) => (data = change(data)),
    undo: () => act(() => hook.result.current.undo()),
    redo: () => act(() => hook.result.current.redo()),
    user: (change: (d: AppData) => AppData, options?: Parameters<ReturnType<typeof useUndo>["userUpdate"]>[1]) =>
      act(() => void hook.result.current.userUpdate(change, options)),
    replaced: (text: string, backup?: string) => act(() => hook.result.current.replaced(text, backup)),
  };
}

/** Lets a restore's answer arrive. */
const flush = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));
const cross = (id: string) => (d: AppData) => replaceTask(d, id, (t) => toggledTask(t, NOW));

describe("useUndo", () => {
  it("undoes and redoes user steps in order; a new step empties the redo stack", () => {
    const u = setup();
    u.user(cross("a"));
    const crossed = u.data();
    u.user((d) => deleteTask(d, "b"));
    u.undo();
    expect(u.data()).toStrictEqual(crossed);
    u.undo();
    expect(u.data()).toStrictEqual(START);
    u.undo(); // nothing left: nothing happens
    expect(u.data()).toStrictEqual(START);
    u.redo();
    expect(u.data()).toStrictEqual(crossed);
    u.user(cross("c"));
    u.redo(); // the deletion can no longer be redone
    expect(u.data().tasks.map((t) => t.id)).toEqual(["a", "b", "c"]);
  });

  it("offers Undo in the notice, which takes back that step and goes", () => {
    const u = setup();
    u.user((d) => deleteTask(d, "b"), { notice: TASK_DELETED });
    const notice = u.board.current();
    expect(notice?.text).toBe(TASK_DELETED);
    expect(notice?.action?.label).toBe("Undo");
    act(() => notice?.action?.run());
    expect(u.data()).toStrictEqual(START);
    // A later step withdraws the offer, so it can't undo the wrong one.
    u.user((d) => deleteTask(d, "c"), { notice: TASK_DELETED });
    u.user(cross("a"));
    expect(u.board.current()).toBeNull();
  });

  it("skips a step whose task was deleted elsewhere, says so, and goes on with the one before", () => {
    const u = setup();
    u.user(cross("c"));
    u.user(cross("a"));
    u.elsewhere((d) => deleteTask(d, "a"));
    const before = u.data();
    u.undo();
    expect(u.data()).toBe(before);
    expect(u.board.current()?.text).toBe("Undo skipped: the task no longer exists");
    u.undo();
    expect(u.data().tasks).toStrictEqual([task("b"), task("c")]);
  });

  it("makes one step of a note's commits in a row, and keeps at most the limit", () => {
    const u = setup();
    for (const body of ["H", "He", "Hello"]) u.user((d) => updateNote(d, "n", body, NOW), { joinKey: "note:n" });
    u.undo();
    expect(u.data()).toStrictEqual(START);

    const v = setup();
    for (let i = 0; i < HISTORY_LIMIT + 5; i += 1) v.user(cross("a"));
    for (let i = 0; i < HISTORY_LIMIT + 5; i += 1) v.undo();
    // The five oldest toggles are forgotten: "a" stays crossed off (an odd count).
    expect(v.data().tasks[0].completed).toBe(true);
  });

  it("restores the safety backup from the notice after an import, as a step that undoes and redoes", async () => {
    const calls: string[] = [];
    let next = 0;
    const restore = vi.fn(async (path: string) => {
      calls.push(path);
      next += 1;
      return `safety-${next}.json`;
    });
    const u = setup(restore);
    u.user(cross("a"));
    u.replaced("Workspace imported", "safety-0.json");
    expect(u.board.current()?.text).toBe("Workspace imported");
    await act(async () => u.board.current()?.action?.run());
    expect(calls).toEqual(["safety-0.json"]);
    expect(u.board.current()?.text).toBe(BACKUP_RESTORED);

    // Undo takes the restore back with the backup the restore took; redo restores again.
    await act(async () => u.undo());
    await act(async () => u.redo());
    expect(calls).toEqual(["safety-0.json", "safety-1.json", "safety-2.json"]);
    // The steps before the import belong to the workspace it replaced.
    await act(async () => u.undo());
    await act(async () => u.undo());
    expect(calls).toHaveLength(4);
    expect(u.data().tasks[0].completed).toBe(true); // the crossing off before the import stays
  });

  it("keeps a backup step whose restore failed, so it can be tried again", async () => {
    let fail = false;
    const calls: string[] = [];
    const u = setup(async (path) => {
      calls.push(path);
      if (fail) throw "Could not read the file: gone";
      return `after-${path}`;
    });
    u.replaced("Workspace imported", "first.json");
    await act(async () => u.board.current()?.action?.run());
    await flush();
    fail = true;
    await act(async () => u.undo());
    await flush();
    expect(u.board.current()?.text).toBe("The backup couldn't be restored: Could not read the file: gone");
    fail = false;
    await act(async () => u.undo());
    await flush();
    expect(calls).toEqual(["first.json", "after-first.json", "after-first.json"]);
  });

  it("reports a restore that fails and keeps no step for it", async () => {
    const u = setup(() => Promise.reject("Could not read the file: gone"));
    u.replaced("Snapshot loaded", "safety-0.json");
    await act(async () => u.board.current()?.action?.run());
    expect(u.board.current()?.text).toBe("The backup couldn't be restored: Could not read the file: gone");
    const before = u.data();
    u.undo();
    expect(u.data()).toBe(before);
  });
});

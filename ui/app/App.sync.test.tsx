// @vitest-environment jsdom
// Changes from another device brought in without a click: when the core says
// the sync folder holds something, the page lets its own save finish, merges,
// shows the merged workspace and says what came in, with an Undo that
// restores the backup taken before the merge.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { AppData, SyncMergeAnswer } from "../model/types";
import { App } from "./App";
import { emitFakeEvent, fakeStore, installFakeHost } from "./fakeHost";

const HOME = { id: "p-home", name: "Home", description: "", notes: "", color: "#ff6b4a", createdAt: "2025-01-01T00:00:00.000Z" };
const task = (id: string, title: string) => ({
  id,
  projectId: "p-home",
  title,
  note: "",
  dueDate: "",
  priority: "medium" as const,
  completed: false,
  createdAt: "2025-01-02T00:00:00.000Z",
  remindAt: null,
  repeat: null,
});
const HERE: AppData = { projects: [HOME], tasks: [task("t1", "Water plants")], notes: [] };
const MERGED: AppData = { projects: [HOME], tasks: [task("t1", "Water plants"), task("t9", "Call the plumber")], notes: [] };
const none = { added: 0, changed: 0, removed: 0 };

afterEach(cleanup);

describe("automatic merge", () => {
  it("merges after the page's own save, shows the result and offers Undo", async () => {
    const store = fakeStore(structuredClone(HERE));
    const order: string[] = [];
    const restored: string[] = [];
    const answer: SyncMergeAnswer = {
      data: MERGED,
      device: "laptop",
      projects: none,
      tasks: { added: 1, changed: 0, removed: 0 },
      notes: none,
      taskConflicts: 0,
      noteConflicts: 0,
      conflictFiles: 0,
      safetyBackup: "/data/backups/tickwell-safety-7.json",
    };
    installFakeHost(
      {
        ...store.answers,
        get_storage_mode: () => Promise.resolve({ readOnly: false, reason: null }),
        save_changes: (args) => {
          order.push("save");
          return store.answers.save_changes(args);
        },
        save_data: (args) => {
          order.push("save whole");
          return store.answers.save_data(args);
        },
        merge_sync_snapshot: () => {
          order.push("merge");
          return Promise.resolve(structuredClone(answer));
        },
        import_backup: (args) => {
          restored.push((args as { path: string }).path);
          return Promise.resolve({ ...structuredClone(HERE), safetyBackup: "/data/backups/tickwell-safety-8.json" });
        },
      },
    );
    render(<App />);
    await vi.waitFor(() => expect(screen.getByText("Water plants")).toBeTruthy());

    // A change here, then the folder says another device wrote something.
    fireEvent.click(document.querySelector("button.check") as HTMLElement);
    await act(async () => emitFakeEvent("sync-waiting", null));
    await vi.waitFor(() => expect(screen.getByText("Call the plumber")).toBeTruthy());
    expect(order.indexOf("save")).toBeGreaterThanOrEqual(0);
    expect(order.indexOf("save")).toBeLessThan(order.indexOf("merge"));
    const sentence = "Merged from laptop: 1 task added.";
    expect(screen.getByText(sentence)).toBeTruthy();

    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Undo" })));
    await vi.waitFor(() => expect(restored).toEqual(["/data/backups/tickwell-safety-7.json"]));
    await vi.waitFor(() => expect(screen.queryByText("Call the plumber")).toBeNull());
  });
});

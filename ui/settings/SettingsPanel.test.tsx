// @vitest-environment jsdom
// The panel inside a fake shell: the import's dialogs and confirmation, the
// export's messages, the sync block's states and the hotkey recorder.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { TickwellHost } from "../bridge";
import type { AppData, SyncState } from "../model/types";
import { SettingsPanel } from "./SettingsPanel";

type Answer = unknown | ((args: Record<string, unknown>) => unknown);

interface FakeShell {
  calls: Array<{ command: string; args: Record<string, unknown> }>;
  answers: Record<string, Answer>;
}

const noSync: SyncState = { folder: null, lastSeen: 0, remoteSavedAt: null, remoteDevice: null };
const imported: AppData = { projects: [], tasks: [], notes: [] };

/** Commands answer from `answers`; a thrown Error there becomes the rejection. */
function installShell(answers: Record<string, Answer>): FakeShell {
  const shell: FakeShell = {
    calls: [],
    answers: {
      "app:version": "0.9.0",
      backups_directory: "/home/ada/.local/share/tickwell/backups",
      get_sync_state: noSync,
      get_quick_capture_shortcut: { accelerator: "CommandOrControl+Shift+Space", active: true },
      get_reminder_settings: { showReminders: true, dailySummary: false, summaryTime: "09:00", notificationsAvailable: true },
      set_reminder_settings: null,
      ...answers,
    },
  };
  const host: TickwellHost = {
    invoke: async (command, args = {}) => {
      shell.calls.push({ command, args });
      if (!(command in shell.answers)) throw `unexpected command ${command}`;
      const answer = shell.answers[command];
      const value = typeof answer === "function" ? (answer as (a: Record<string, unknown>) => unknown)(args) : answer;
      if (value instanceof Error) throw value.message;
      return value;
    },
    listen: () => Promise.resolve(() => {}),
  };
  Object.defineProperty(window, "__TICKWELL__", { value: host, configurable: true });
  return shell;
}

async function renderPanel(answers: Record<string, Answer> = {}, onMerged?: (data: AppData, sentence: string) => void) {
  const shell = installShell(answers);
  const onImported = vi.fn();
  const onClose = vi.fn();
  render(<SettingsPanel onClose={onClose} onImported={onImported} onMerged={onMerged} onOpenLink={vi.fn()} />);
  await act(async () => {});
  return { shell, onImported, onClose };
}

const button = (name: RegExp | string) => screen.getByRole("button", { name });
const commands = (shell: FakeShell) => shell.calls.map((c) => c.command);

afterEach(() => {
  cleanup();
  localStorage.clear();
});

describe("import", () => {
  it.each([
    { name: "the file dialog is cancelled", open: null, confirm: "Replace & import", reaches: "dialog:open" },
    { name: "the confirmation is cancelled", open: "/tmp/a.json", confirm: "Cancel", reaches: "dialog:message" },
    { name: "the confirmation is closed", open: "/tmp/a.json", confirm: null, reaches: "dialog:message" },
  ])("nothing is imported when $name", async ({ open, confirm, reaches }) => {
    const { shell, onImported } = await renderPanel({ "dialog:open": open, "dialog:message": confirm, import_backup: imported });
    await act(async () => fireEvent.click(button(/Import/)));
    expect(commands(shell)).toContain(reaches);
    expect(commands(shell)).not.toContain("import_backup");
    expect(onImported).not.toHaveBeenCalled();
    expect(screen.queryByText("That file isn't a valid Tickwell export.")).toBeNull();
  });

  it("asks in the backups folder, confirms with a warning, then hands the data over", async () => {
    const { shell, onImported } = await renderPanel({
      "dialog:open": "/tmp/a.json",
      "dialog:message": "Replace & import",
      import_backup: imported,
    });
    await act(async () => fireEvent.click(button(/Import/)));
    const open = shell.calls.find((c) => c.command === "dialog:open")!;
    expect(open.args).toMatchObject({ directory: false, defaultPath: "/home/ada/.local/share/tickwell/backups" });
    const message = shell.calls.find((c) => c.command === "dialog:message")!;
    expect(message.args).toMatchObject({ kind: "warning", buttons: ["Replace & import", "Cancel"] });
    expect(shell.calls.find((c) => c.command === "import_backup")!.args).toEqual({ path: "/tmp/a.json" });
    expect(onImported).toHaveBeenCalledWith(imported, "import");
  });

  it("shows the failure line when the file is not an export", async () => {
    const { onImported } = await renderPanel({
      "dialog:open": "/tmp/a.json",
      "dialog:message": "Replace & import",
      import_backup: new Error("Invalid data: missing projects"),
    });
    await act(async () => fireEvent.click(button(/Import/)));
    expect(screen.getByText("That file isn't a valid Tickwell export.")).toBeTruthy();
    expect(onImported).not.toHaveBeenCalled();
  });
});

describe("export", () => {
  it.each([
    { name: "a chosen file is written", save: "/tmp/out.json", write: null, line: "Your data was exported." },
    { name: "a failed write says so", save: "/tmp/out.json", write: new Error("denied"), line: "Export failed. Please try a different location." },
  ])("$name", async ({ save, write, line }) => {
    const { shell } = await renderPanel({ "dialog:save": save, export_backup: write });
    await act(async () => fireEvent.click(button(/Export data/)));
    expect(shell.calls.find((c) => c.command === "export_backup")!.args).toEqual({ path: save });
    expect(screen.getByText(line)).toBeTruthy();
  });

  it("a cancelled save dialog writes nothing and says nothing", async () => {
    const { shell } = await renderPanel({ "dialog:save": null });
    await act(async () => fireEvent.click(button(/Export data/)));
    expect(commands(shell)).not.toContain("export_backup");
    expect(screen.queryByText("Your data was exported.")).toBeNull();
  });
});

describe("sync", () => {
  const folder = "/home/ada/Sync";
  it.each([
    { name: "no folder", state: noSync, shows: "Choose folder…" },
    { name: "no snapshot yet", state: { ...noSync, folder }, shows: "No snapshot in that folder yet." },
    { name: "up to date", state: { folder, lastSeen: 100, remoteSavedAt: 100, remoteDevice: "laptop" }, shows: /Up to date/ },
    { name: "newer elsewhere", state: { folder, lastSeen: 100, remoteSavedAt: 101, remoteDevice: "laptop" }, shows: "Load snapshot" },
  ])("$name", async ({ state, shows }) => {
    await renderPanel({ get_sync_state: state });
    expect(screen.getByText(shows)).toBeTruthy();
  });

  const none = { added: 0, changed: 0, removed: 0 };
  const mergeAnswer = {
    data: imported,
    device: "laptop",
    projects: none,
    tasks: { added: 4, changed: 2, removed: 1 },
    notes: none,
    taskConflicts: 1,
    noteConflicts: 0,
    conflictFiles: 0,
    safetyBackup: "/backups/tickwell-safety-1.json",
  };

  it("loading a snapshot merges it, hands the result over and says what came in", async () => {
    const newer = { folder, lastSeen: 100, remoteSavedAt: 200, remoteDevice: "laptop", newToDevice: true };
    const onMerged = vi.fn();
    let merged = false;
    const first = await renderPanel(
      {
        get_sync_state: () => (merged ? { ...newer, newToDevice: false, lastSeen: 300, remoteSavedAt: 300 } : newer),
        merge_sync_snapshot: () => {
          merged = true;
          return mergeAnswer;
        },
      },
      onMerged,
    );
    await act(async () => fireEvent.click(button("Load snapshot")));
    const sentence =
      "Merged from laptop: 4 tasks added, 2 changed, 1 removed. 1 task was changed on both devices; both versions are kept.";
    expect(onMerged).toHaveBeenCalledWith(imported, sentence, "/backups/tickwell-safety-1.json");
    expect(first.onImported).not.toHaveBeenCalled();
    expect(screen.getByText(sentence)).toBeTruthy();
    expect(screen.getByText(/Up to date/)).toBeTruthy();
    cleanup();

    // Without a merge handler the page takes the result as an import.
    const plain = await renderPanel({ get_sync_state: newer, merge_sync_snapshot: mergeAnswer });
    await act(async () => fireEvent.click(button("Load snapshot")));
    expect(plain.onImported).toHaveBeenCalledWith(imported, "snapshot");
    cleanup();

    const failed = await renderPanel({ get_sync_state: newer, merge_sync_snapshot: new Error("gone") }, onMerged);
    await act(async () => fireEvent.click(button("Load snapshot")));
    expect(failed.onImported).not.toHaveBeenCalled();
    expect(screen.getByText("The snapshot couldn't be loaded. Your workspace is unchanged.")).toBeTruthy();
  });

  it("offers the sync service's conflict copies and stores the automatic merge setting", async () => {
    let autoMerge = false;
    const { shell } = await renderPanel({
      get_sync_state: () => ({ folder, lastSeen: 100, remoteSavedAt: 100, remoteDevice: "desk", newToDevice: false, conflictFiles: 2, autoMerge }),
      set_sync_auto_merge: (args: Record<string, unknown>) => {
        autoMerge = args.enabled === true;
        return null;
      },
    });
    expect(screen.getByText("The sync service kept 2 conflicting copies of the snapshot.")).toBeTruthy();
    expect(button("Load snapshot")).toBeTruthy();
    const box = screen.getByRole("checkbox", { name: "Bring in changes from other devices automatically" }) as HTMLInputElement;
    expect(box.checked).toBe(false);
    await act(async () => fireEvent.click(box));
    expect(shell.calls.find((c) => c.command === "set_sync_auto_merge")?.args).toEqual({ enabled: true });
    expect(box.checked).toBe(true);
  });

  it("choosing a folder stores it and confirms; an unusable one says so", async () => {
    const stored: Array<unknown> = [];
    const { shell } = await renderPanel({
      "dialog:open": folder,
      set_sync_folder: (args: Record<string, unknown>) => {
        stored.push(args.folder);
        return stored.length === 1 ? null : new Error("not writable");
      },
    });
    await act(async () => fireEvent.click(button(/Choose folder/)));
    expect(shell.calls.find((c) => c.command === "dialog:open")!.args).toMatchObject({ directory: true });
    expect(stored).toEqual([folder]);
    expect(screen.getByText("Snapshot folder set. A copy of your workspace was saved there.")).toBeTruthy();
    await act(async () => fireEvent.click(button(/Choose folder/)));
    expect(screen.getByText("That folder couldn't be used. Pick another one.")).toBeTruthy();
  });
});

describe("the hotkey recorder", () => {
  const record = async (key: Partial<KeyboardEventInit> & { code: string }) => {
    await act(async () => fireEvent.click(button("Change")));
    const recorder = screen.getByText(/Press a key combination/);
    await act(async () => fireEvent.keyDown(recorder, key));
  };

  it("stores the combination pressed and shows it", async () => {
    // Like the core: what was set is what the next read answers.
    let state = { accelerator: "CommandOrControl+Shift+Space", active: true };
    const { shell } = await renderPanel({
      get_quick_capture_shortcut: () => state,
      set_quick_capture_shortcut: (args: Record<string, unknown>) => {
        state = { accelerator: args.accelerator as string, active: true };
        return null;
      },
    });
    await record({ code: "KeyJ", key: "j", ctrlKey: true, altKey: true });
    expect(shell.calls.find((c) => c.command === "set_quick_capture_shortcut")!.args).toEqual({
      accelerator: "CommandOrControl+Alt+J",
    });
    expect(screen.queryByText(/Press a key combination/)).toBeNull();
    expect(screen.getByText("Ctrl+Alt+J")).toBeTruthy();
  });

  it.each([
    { name: "a combination held by another app", error: "in_use: taken", line: "That combination is already used by another app. Try a different one." },
    { name: "a combination the core refuses", error: "invalid accelerator", line: "That shortcut isn't valid. Try a different combination." },
    { name: "a key the keyboard lacks", error: "key_not_on_keyboard", line: "That key isn't on this keyboard. Try a different one." },
  ])("$name keeps the recorder open with its line", async ({ error, line }) => {
    await renderPanel({ set_quick_capture_shortcut: new Error(error) });
    await record({ code: "KeyJ", key: "j", ctrlKey: true });
    expect(screen.getByText(line)).toBeTruthy();
    expect(screen.getByText(/Press a key combination/)).toBeTruthy();
  });

  it("a key without a modifier asks for one; Escape cancels without storing", async () => {
    const { shell } = await renderPanel({ set_quick_capture_shortcut: null });
    await record({ code: "KeyJ", key: "j" });
    expect(screen.getByText("Hold Ctrl, Alt or Shift and press a key.")).toBeTruthy();
    await act(async () => fireEvent.keyDown(screen.getByText(/Press a key combination/), { code: "Escape", key: "Escape" }));
    expect(screen.queryByText(/Press a key combination/)).toBeNull();
    expect(commands(shell)).not.toContain("set_quick_capture_shortcut");
  });

  it("an inactive stored shortcut is called out", async () => {
    await renderPanel({ get_quick_capture_shortcut: { accelerator: "CommandOrControl+Shift+Space", active: false } });
    expect(screen.getByText(/Not active — another app may be using this combination/)).toBeTruthy();
  });

  it("a desktop without global shortcuts gets the command to bind, with a copy button, and no app is blamed", async () => {
    const writeText = vi.fn(() => Promise.resolve());
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    await renderPanel({
      get_quick_capture_shortcut: {
        accelerator: "CommandOrControl+Shift+K",
        active: false,
        reason: "no_global_shortcuts",
        trigger: null,
        canConfigure: false,
      },
    });
    expect(screen.getByText(/this desktop doesn't let apps set a global shortcut\.$/)).toBeTruthy();
    expect(screen.getByText(/add a shortcut in your desktop's keyboard settings/)).toBeTruthy();
    expect(screen.getByText("tickwell capture")).toBeTruthy();
    expect(screen.queryByText(/another app may be using|already used by another app/)).toBeNull();
    expect(screen.queryByRole("button", { name: /Desktop shortcut settings/ })).toBeNull();
    await act(async () => fireEvent.click(button(/Copy/)));
    expect(writeText).toHaveBeenCalledWith("tickwell capture");
    expect(button(/Copied/)).toBeTruthy();
  });

  it("a refused set on such a desktop explains the way round it", async () => {
    await renderPanel({
      get_quick_capture_shortcut: { accelerator: null, active: false, reason: null, trigger: null, canConfigure: false },
      set_quick_capture_shortcut: new Error("no_global_shortcuts"),
    });
    await record({ code: "KeyJ", key: "j", ctrlKey: true });
    expect(screen.getByText("This desktop doesn't let apps set a global shortcut.")).toBeTruthy();
    expect(screen.getByText("tickwell capture")).toBeTruthy();
  });

  it("shows the trigger the desktop reports and opens its shortcut settings", async () => {
    const { shell } = await renderPanel({
      get_quick_capture_shortcut: {
        accelerator: "CommandOrControl+Shift+K",
        active: true,
        reason: null,
        trigger: "Super+T",
        canConfigure: true,
      },
      open_shortcut_settings: null,
    });
    expect(screen.getByText("Super+T")).toBeTruthy();
    await act(async () => fireEvent.click(button("Desktop shortcut settings")));
    expect(commands(shell)).toContain("open_shortcut_settings");
    expect(screen.queryByText("tickwell capture")).toBeNull();
  });

  it("after a set it shows what the desktop answers, and looks again while the desktop decides", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    try {
      const states = [
        { accelerator: "CommandOrControl+Shift+Space", active: true, reason: null, trigger: null, canConfigure: false },
        { accelerator: "CommandOrControl+Alt+J", active: false, reason: "pending", trigger: null, canConfigure: false },
        { accelerator: "CommandOrControl+Alt+J", active: true, reason: null, trigger: "Ctrl+Alt+J", canConfigure: false },
      ];
      let reads = 0;
      await renderPanel({
        get_quick_capture_shortcut: () => states[Math.min(reads++, states.length - 1)],
        set_quick_capture_shortcut: null,
      });
      await record({ code: "KeyJ", key: "j", ctrlKey: true, altKey: true });
      expect(screen.getByText("Waiting for the desktop to confirm the shortcut…")).toBeTruthy();
      await act(async () => vi.advanceTimersByTime(1000));
      expect(screen.queryByText(/Waiting for the desktop/)).toBeNull();
      expect(screen.getByText(/The desktop set it to/)).toBeTruthy();
    } finally {
      vi.useRealTimers();
    }
  });
});

it("the backups chip reveals the folder", async () => {
  const { shell } = await renderPanel({ "opener:reveal-item-in-dir": null });
  await act(async () => fireEvent.click(button(/backups/)));
  expect(shell.calls.find((c) => c.command === "opener:reveal-item-in-dir")!.args).toEqual({
    path: "/home/ada/.local/share/tickwell/backups",
  });
});

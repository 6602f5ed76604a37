// The "Data & updates" panel: theme, export/import, backups, sync folder,
// reminders, the quick-capture hotkey and the in-app shortcut list.
import { type KeyboardEvent, useEffect, useRef, useState } from "react";
import { CircleCheck, CloudDownload, Download, Folder, FolderSync, LoaderCircle, Monitor, Moon, Sun, Upload } from "lucide-react";
import { invoke } from "../bridge";
import type { AppData, SyncMergeAnswer, SyncState } from "../model/types";
import { mergeReportSentence } from "../model/mergeReport";
import { FramedDialog } from "../kit/Dialog";
import { isMacPlatform } from "../kit/platform";
import { readThemeChoice, setThemeChoice } from "./theme";
import { acceleratorFromKeyEvent, DEFAULT_ACCELERATOR, formatAccelerator, MODIFIER_CODES } from "./accelerator";
import { chooseSyncBlock, exportFileName } from "./dataFiles";
import { CaptureCommandHelp } from "./CaptureCommandHelp";
import { inactiveLine, needsDesktopBinding, type QuickCaptureState, setFailureLine } from "./shortcutStatus";
// hosts: the Updates section is drawn inside this panel
import { UpdatesSection } from "../updates/UpdatesSection";
import { RemindersSection } from "./RemindersSection";
import "../styles/settings.css";

type Message = { kind: "ok" | "err"; text: string } | null;
type ThemeChoice = "system" | "light" | "dark";

interface Props {
  onClose: () => void;
  /** The core's answer to an import or a snapshot load, and which of the two it was. */
  onImported: (data: AppData, source: "import" | "snapshot") => void;
  /**
   * A sync merge ended with this stored workspace: the page takes it and the
   * panel stays open to say what came in. `safetyBackup` holds the workspace
   * as it was before. Without it the merge goes through `onImported`, which
   * closes the panel.
   */
  onMerged?: (data: AppData, sentence: string, safetyBackup: string | undefined) => void;
  /** The start-up check found a newer version: the Updates section checks at once. */
  newRelease?: boolean;
  /** Opens an address in the system's default browser (the Updates section's links). */
  onOpenLink: (url: string) => void;
}

const EXPORT_FILTER = [{ name: "Tickwell export", extensions: ["json"] }];

async function exportWorkspaceToFile(): Promise<boolean> {
  const path = await invoke<string | null>("dialog:save", {
    title: "Export Tickwell data",
    defaultPath: exportFileName(new Date()),
    filters: EXPORT_FILTER,
  });
  if (!path) return false;
  await invoke("export_backup", { path });
  return true;
}

async function importWorkspaceFromFile(): Promise<AppData | null> {
  const folder = await invoke<string>("backups_directory").catch(() => undefined);
  const chosen = await invoke<string | string[] | null>("dialog:open", {
    title: "Import or restore Tickwell data",
    multiple: false,
    directory: false,
    defaultPath: folder,
    filters: EXPORT_FILTER,
  });
  if (!chosen || (Array.isArray(chosen) && chosen.length !== 1)) return null;
  const path = Array.isArray(chosen) ? chosen[0] : chosen;
  const answer = await invoke<string>("dialog:message", {
    title: "Replace your workspace?",
    kind: "warning",
    message:
      "Importing replaces your current projects and tasks with the file's contents.\n\nYour current data is saved to the automatic backups folder first, so you can restore it if needed.",
    buttons: ["Replace & import", "Cancel"],
  });
  if (answer !== "Replace & import") return null;
  return invoke<AppData>("import_backup", { path });
}

function Line({ message }: { message: Message }) {
  return message ? <p className={message.kind === "ok" ? "settings-msg ok" : "settings-msg err"}>{message.text}</p> : null;
}

export function SettingsPanel({ onClose, onImported, onMerged, newRelease = false, onOpenLink }: Props) {
  const alive = useRef(true);
  const mac = isMacPlatform();
  const [version, setVersion] = useState("");
  const [backupsPath, setBackupsPath] = useState("");
  const [fileAction, setFileAction] = useState<"export" | "import" | null>(null);
  const [fileMessage, setFileMessage] = useState<Message>(null);
  const [sync, setSync] = useState<SyncState | null>(null);
  const [syncMessage, setSyncMessage] = useState<Message>(null);
  const [loadingSnapshot, setLoadingSnapshot] = useState(false);
  const [theme, setTheme] = useState<ThemeChoice>(readThemeChoice());
  const [accelerator, setAccelerator] = useState<string | null>(null);
  const [active, setActive] = useState(true);
  const [recording, setRecording] = useState(false);
  const [shortcutError, setShortcutError] = useState<string | null>(null);
  // The desktop's side: why the shortcut is not active, the trigger it reports, its own settings.
  const [desk, setDesk] = useState<Omit<QuickCaptureState, "accelerator" | "active">>({});
  const [refusedForGood, setRefusedForGood] = useState(false);
  const recorder = useRef<HTMLDivElement>(null);

  const keep = <T,>(set: (v: T) => void) => (v: T) => {
    if (alive.current) set(v);
  };
  const refreshSync = () =>
    invoke<SyncState>("get_sync_state").then(keep(setSync), () => keep(setSync)(null));

  useEffect(() => {
    alive.current = true;
    void refreshSync();
    invoke<string>("app:version").then(keep(setVersion), () => undefined);
    invoke<string>("backups_directory").then(keep(setBackupsPath), () => undefined);
    readShortcut().catch(() => keep(setAccelerator)(DEFAULT_ACCELERATOR));
    return () => {
      alive.current = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useEffect(() => {
    if (recording) recorder.current?.focus();
  }, [recording]);

  // A desktop may ask its user before it binds the shortcut: look again until it answers.
  useEffect(() => {
    if (desk.reason !== "pending") return;
    const timer = window.setInterval(() => void readShortcut().catch(() => undefined), 1000);
    return () => window.clearInterval(timer);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [desk.reason]);

  const runFile = async (kind: "export" | "import") => {
    setFileAction(kind);
    setFileMessage(null);
    try {
      if (kind === "export") {
        if (await exportWorkspaceToFile()) keep(setFileMessage)({ kind: "ok", text: "Your data was exported." });
      } else {
        const data = await importWorkspaceFromFile();
        if (data && alive.current) onImported(data, "import");
      }
    } catch {
      keep(setFileMessage)({
        kind: "err",
        text: kind === "export" ? "Export failed. Please try a different location." : "That file isn't a valid Tickwell export.",
      });
    } finally {
      keep(setFileAction)(null);
    }
  };

  const chooseFolder = async () => {
    setSyncMessage(null);
    try {
      const folder = await invoke<string | null>("dialog:open", {
        title: "Choose a folder to keep the snapshot in",
        directory: true,
        defaultPath: sync?.folder ?? undefined,
        multiple: false,
      });
      if (!folder) return;
      await invoke("set_sync_folder", { folder });
      await refreshSync();
      keep(setSyncMessage)({ kind: "ok", text: "Snapshot folder set. A copy of your workspace was saved there." });
    } catch {
      keep(setSyncMessage)({ kind: "err", text: "That folder couldn't be used. Pick another one." });
    }
  };

  const setAutoMerge = async (enabled: boolean) => {
    try {
      await invoke("set_sync_auto_merge", { enabled });
      await refreshSync();
    } catch {
      // The box shows the stored setting; a failure leaves it as it was.
    }
  };

  const turnOff = async () => {
    setSyncMessage(null);
    try {
      await invoke("set_sync_folder", { folder: null });
      await refreshSync();
    } catch {
      // Turning sync off fails silently and leaves the display as it was.
    }
  };

  const loadSnapshot = async () => {
    setLoadingSnapshot(true);
    setSyncMessage(null);
    try {
      const merged = await invoke<SyncMergeAnswer>("merge_sync_snapshot");
      if (!alive.current) return;
      if (!onMerged) {
        onImported(merged.data, "snapshot");
        return;
      }
      const sentence = mergeReportSentence(merged);
      onMerged(merged.data, sentence, merged.safetyBackup);
      setSyncMessage({ kind: "ok", text: sentence });
      await refreshSync();
    } catch {
      keep(setSyncMessage)({ kind: "err", text: "The snapshot couldn't be loaded. Your workspace is unchanged." });
    } finally {
      keep(setLoadingSnapshot)(false);
    }
  };

  async function readShortcut() {
    const state = await invoke<QuickCaptureState>("get_quick_capture_shortcut");
    if (!alive.current) return;
    setAccelerator(state.accelerator);
    setActive(state.accelerator === null ? true : state.active);
    setDesk({ reason: state.reason, trigger: state.trigger, canConfigure: state.canConfigure });
  }

  const applyShortcut = async (value: string | null) => {
    try {
      await invoke("set_quick_capture_shortcut", { accelerator: value });
      if (!alive.current) return;
      setAccelerator(value);
      setActive(true);
      setShortcutError(null);
      setRefusedForGood(false);
      setRecording(false);
      // The desktop may bind it later, or report another trigger than the one asked for.
      await readShortcut().catch(() => undefined);
    } catch (reason) {
      const text = String(reason instanceof Error ? reason.message : reason);
      keep(setShortcutError)(setFailureLine(text));
      keep(setRefusedForGood)(text.includes("no_global_shortcuts"));
    }
  };

  const onRecordKey = (e: KeyboardEvent<HTMLDivElement>) => {
    e.preventDefault();
    if (e.code === "Escape") {
      setRecording(false);
      setShortcutError(null);
      return;
    }
    if (MODIFIER_CODES.has(e.code)) return;
    const value = acceleratorFromKeyEvent(e);
    if (value === null) {
      setShortcutError(mac ? "Hold ⌘, ⌥ or ⇧ and press a key." : "Hold Ctrl, Alt or Shift and press a key.");
      return;
    }
    void applyShortcut(value);
  };

  const pickTheme = (choice: ThemeChoice) => {
    setThemeChoice(choice);
    setTheme(choice);
  };

  const block = chooseSyncBlock(sync);
  const when = (seconds: number) => new Date(seconds * 1000).toLocaleString();
  const busy = fileAction !== null;

  return (
    <FramedDialog
      kind="settings"
      eyebrow="Backups & app"
      title="Data & updates"
      titleId="settings-title"
      icon={<CloudDownload size={20} />}
      subtitle={version !== "" && <span className="settings-version">Tickwell {version}</span>}
      onClose={onClose}
    >
      <section className="settings-section">
        <h3>Appearance</h3>
        <div className="settings-row">
          {(
            [
              ["system", " System", Monitor],
              ["light", " Light", Sun],
              ["dark", " Dark", Moon],
            ] as const
          ).map(([choice, label, Icon]) => (
            <button
              key={choice}
              type="button"
              className={theme === choice ? "theme-btn on" : "theme-btn"}
              aria-pressed={theme === choice}
              onClick={() => pickTheme(choice)}
            >
              <Icon size={14} />
              {label}
            </button>
          ))}
        </div>
      </section>

      <section className="settings-section">
        <h3>Backup &amp; restore</h3>
        <p>
          Your workspace lives on this device. Export a copy any time, or restore from a file to move machines or
          roll back.
        </p>
        <div className="settings-row">
          <button type="button" className="secondary" disabled={busy} onClick={() => void runFile("export")}>
            {fileAction === "export" ? <LoaderCircle size={14} className="spin" /> : <Download size={14} />} Export data
          </button>
          <button type="button" className="secondary" disabled={busy} onClick={() => void runFile("import")}>
            {fileAction === "import" ? <LoaderCircle size={14} className="spin" /> : <Upload size={14} />} Import /
            restore
          </button>
        </div>
        <Line message={fileMessage} />
      </section>

      <section className="settings-section">
        <h3>Automatic backups</h3>
        <p>
          Tickwell quietly keeps periodic snapshots (the most recent 15) so you always have a safety net. They're
          stored here:
        </p>
        {backupsPath !== "" ? (
          <button
            type="button"
            className="path-chip"
            title={backupsPath}
            onClick={() => void invoke("opener:reveal-item-in-dir", { path: backupsPath }).catch(() => undefined)}
          >
            <Folder size={14} />
            <span className="path-chip-text">{backupsPath}</span>
          </button>
        ) : (
          <p className="settings-note">Backups are created after your first change in this version.</p>
        )}
      </section>

      <section className="settings-section">
        <h3>Sync between devices</h3>
        <p>
          Keep a copy of your workspace in a folder that iCloud Drive, Dropbox or Google Drive already syncs.
          Tickwell writes a snapshot there after every change, and any other device you set up the same way can load
          it.
        </p>
        {block.kind === "no-folder" ? (
          <div className="settings-row">
            <button type="button" className="secondary" onClick={() => void chooseFolder()}>
              <FolderSync size={14} /> Choose folder…
            </button>
          </div>
        ) : (
          <>
            <span className="path-chip" title={block.folder}>
              <FolderSync size={14} />
              <span className="path-chip-text">{block.folder}</span>
            </span>
            {block.kind === "newer" && (
              <div className="sync-newer">
                {block.savedAt ? (
                  <p>
                    <strong> A newer snapshot is waiting</strong>
                    {block.device ? ` from ${block.device}` : ""} ({when(block.savedAt)}).
                  </p>
                ) : null}
                {block.conflictFiles > 0 && (
                  <p>
                    {block.conflictFiles === 1
                      ? "The sync service kept 1 conflicting copy of the snapshot."
                      : `The sync service kept ${block.conflictFiles} conflicting copies of the snapshot.`}
                  </p>
                )}
                <p className="settings-note">
                  Loading it merges the other device's changes into this workspace; nothing added here is lost. Your
                  current one is backed up first.
                </p>
                <button type="button" className="primary" disabled={loadingSnapshot} onClick={() => void loadSnapshot()}>
                  {loadingSnapshot ? (
                    <>
                      <LoaderCircle size={14} className="spin" /> Loading…
                    </>
                  ) : (
                    "Load snapshot"
                  )}
                </button>
              </div>
            )}
            {block.kind === "up-to-date" && (
              <p className="settings-msg ok">
                <CircleCheck size={16} /> Up to date — snapshot saved {when(block.savedAt)}.
              </p>
            )}
            {block.kind === "no-snapshot" && <p className="settings-note">No snapshot in that folder yet.</p>}
            <label className="settings-check">
              <input
                type="checkbox"
                checked={sync?.autoMerge === true}
                onChange={(e) => void setAutoMerge(e.currentTarget.checked)}
              />
              Bring in changes from other devices automatically
            </label>
            <div className="settings-row">
              <button type="button" className="secondary" onClick={() => void chooseFolder()}>
                <FolderSync size={14} /> Change folder
              </button>
              <button type="button" className="secondary" onClick={() => void turnOff()}>
                Turn off
              </button>
            </div>
          </>
        )}
        <Line message={syncMessage} />
        <p className="settings-note">
          Changes made on two devices before they sync are merged record by record, so nothing is lost; where both
          changed the same task or note, both versions are kept for you to compare. Editing on one device at a time
          still keeps things simplest.
        </p>
      </section>

      <UpdatesSection newRelease={newRelease} openUrl={onOpenLink} />

      <RemindersSection />

      <section className="settings-section">
        <h3>Quick-capture hotkey</h3>
        <p>Press this from anywhere to pop Tickwell forward and start a new task. If it clashes with another app, set your own:</p>
        <div className="settings-row">
          {recording ? (
            <div ref={recorder} className="hotkey-recorder" tabIndex={0} onKeyDown={onRecordKey}>
              Press a key combination… <span className="settings-light">(Esc to cancel)</span>
            </div>
          ) : (
            <kbd className="keycap current">{accelerator === null ? "Disabled" : formatAccelerator(accelerator, mac)}</kbd>
          )}
          <button
            type="button"
            className="secondary"
            onClick={() => {
              setRecording(true);
              setShortcutError(null);
            }}
          >
            Change
          </button>
          {accelerator !== null && (
            <button type="button" className="secondary" onClick={() => void applyShortcut(null)}>
              Disable
            </button>
          )}
          {accelerator !== DEFAULT_ACCELERATOR && (
            <button type="button" className="secondary" onClick={() => void applyShortcut(DEFAULT_ACCELERATOR)}>
              Reset
            </button>
          )}
        </div>
        {shortcutError !== null ? (
          <p className="settings-msg err">{shortcutError}</p>
        ) : (
          accelerator !== null && !active && <p className="settings-msg err">{inactiveLine(desk.reason)}</p>
        )}
        {accelerator !== null && active && desk.trigger && (
          <p className="settings-note">
            The desktop set it to <kbd className="keycap">{desk.trigger}</kbd>.
          </p>
        )}
        {desk.canConfigure && (
          <div className="settings-row">
            <button
              type="button"
              className="secondary"
              onClick={() => void invoke("open_shortcut_settings").catch(() => undefined)}
            >
              Desktop shortcut settings
            </button>
          </div>
        )}
        {(refusedForGood || (accelerator !== null && !active && needsDesktopBinding(desk.reason))) && (
          <CaptureCommandHelp />
        )}
      </section>

      <section className="settings-section">
        <h3>In-app shortcuts</h3>
        <ul className="shortcut-list">
          <li>
            <kbd className="keycap">N</kbd> New task
          </li>
          <li>
            <kbd className="keycap">P</kbd> New project
          </li>
          <li>
            <kbd className="keycap">/</kbd> or <kbd className="keycap">{mac ? "⌘K" : "Ctrl+K"}</kbd> Search
          </li>
          <li>
            <kbd className="keycap">Esc</kbd> Close / cancel
          </li>
        </ul>
      </section>
    </FramedDialog>
  );
}

// The page's root: the workspace and every piece of page state, the screens
// (opening, failure, workspace shell) and the operations that change the
// workspace. Components below it only draw and call these operations.
import { memo, useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import { inShell, invoke, listen } from "../bridge";
import type { SyncMergeAnswer, SyncState } from "../model/types";
import { useWorkspace } from "./useWorkspace";
import { carriedOpenCounts, carriedSummary } from "../tasks/counts";
import { readSortMode, readViewMode, writeSortMode, writeViewMode } from "./preferences";
import { type Scope, selectedProject, type SortMode, type StatusFilter, tasksInScope, type ViewMode } from "../tasks/taskList";
import { useOperations } from "./useOperations";
import { runStatusChecks } from "./statusChecks";
import { wellFormedWorkspace } from "../model/wellFormed";
import { localDate } from "../model/values";
import { useToday } from "../kit/useToday";
import { StorageScreen, StorageWarning } from "./StorageScreen";
import { Sidebar } from "./Sidebar";
import { useHeldValue, useValueAfterFrame } from "../kit/useHeldValue";
import { TopBar } from "./TopBar";
import { Heading } from "../projects/Heading";
import { Summary } from "../tasks/Summary";
import { TaskPanel } from "../tasks/TaskPanel";
import { useEditing } from "./useEditing";
import { useReminderEvents } from "./useReminderEvents";
import { useInboxDrain } from "./useInboxDrain";
import { useContextMenuRule, useKeyTable } from "./useKeyTable";
import { Composer } from "../tasks/Composer";
import { TaskEditor } from "../tasks/TaskEditor";
import { ProjectDialog } from "../projects/ProjectDialog";
import { ProjectNotes } from "../notes/ProjectNotes";
import { notesOfProject } from "../notes/noteRules";
import { openNoteLink } from "../notes/openNoteLink";
import { SettingsPanel } from "../settings/SettingsPanel";
import { InfoPage as InfoDialog, type InfoPageName } from "../info/InfoPage";
import { getNewRelease, subscribeNewRelease } from "../updates/newRelease";
import { startupUpdateCheck } from "../updates/startup";
import { NoticeArea } from "../kit/NoticeArea";
import type { AppData } from "../model/types";
import { mergeReportSentence } from "../model/mergeReport";
import { splitReplacement } from "./backupAnswer";
import { useUndo } from "./useUndo";
import { SNAPSHOT_LOADED, WORKSPACE_IMPORTED } from "./undoNotices";

// The list and the top bar redraw only when what they show changes, not when
// a dialog opens or closes over them.
const ListPanel = memo(TaskPanel);
const Bar = memo(TopBar);

export function App() {
  const shell = useMemo(() => inShell(), []);
  const { workspace, ready, storageMessage, readOnlyReason, retry, update, current, requests, saved } =
    useWorkspace(shell);
  // Restoring a safety backup replaces the stored workspace, so every change
  // queued before must be stored first, or it would land over the restore.
  const restoreBackup = useCallback(
    async (path: string) => {
      await saved();
      const answer = splitReplacement(await invoke<AppData>("import_backup", { path }));
      // The core has stored it already; it goes back whole, as it stands.
      update(() => wellFormedWorkspace(answer.data), { whole: true });
      if (answer.safetyBackup === undefined) throw new Error("the core named no backup of the workspace it replaced");
      return answer.safetyBackup;
    },
    [saved, update],
  );
  const history = useUndo(update, current, restoreBackup);

  const [scope, setScope] = useState<Scope>("all");
  const [statusFilter, setStatusFilter] = useState<StatusFilter>("all");
  const [searchText, setSearchText] = useState("");
  const [sortMode, setSortMode] = useState<SortMode>(() => readSortMode());
  const [viewMode, setViewMode] = useState<ViewMode>(() => readViewMode());
  const [projectMenuOpen, setProjectMenuOpen] = useState(false);
  const [sortMenuOpen, setSortMenuOpen] = useState(false);
  const [collapsedSections, setCollapsedSections] = useState<ReadonlySet<string>>(() => new Set());
  // The information dialog and the settings panel draw from these.
  const [infoPage, setInfoPage] = useState<InfoPageName | null>(null);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [dataDot, setDataDot] = useState(false);
  const [inboxTrouble, setInboxTrouble] = useState(false);
  const newRelease = useSyncExternalStore(subscribeNewRelease, getNewRelease);
  const searchRef = useRef<HTMLInputElement>(null);
  const mainRef = useRef<HTMLElement>(null);
  // The quick-capture subscription starts before the editing state below is set up.
  const openComposerRef = useRef(() => {});
  useToday();
  const today = localDate(0);

  // Start-up inside the shell: the load runs in useWorkspace; quick capture
  // and the status checks start beside it. What waits for `ready` (the inbox
  // drain, the keyboard shortcuts) starts in an effect keyed on `ready`.
  useEffect(() => {
    if (!shell) return;
    let live = true;
    const unlisten = listen("quick-capture", () => {
      if (!live) return;
      openComposerRef.current();
      // A composer already open keeps its place: the press still lands in its
      // title, wherever the focus had gone. A new one takes it as it opens.
      document.querySelector<HTMLInputElement>(".composer input")?.focus();
    });
    void runStatusChecks({
      getSyncState: () => invoke<SyncState>("get_sync_state"),
      // Sets `newRelease` itself when it finds a newer version.
      checkForUpdate: startupUpdateCheck,
      onNewerSnapshot: () => live && setDataDot(true),
      onNewRelease: () => live && setDataDot(true),
    });
    return () => {
      live = false;
      void unlisten.then((stop) => stop());
    };
  }, [shell]);

  // With "Bring in changes from other devices automatically" on, the core
  // says when the sync folder holds something to merge. The newest workspace
  // is stored first, so the merge starts from everything done here; a change
  // made while the merge runs wins over its result, and its save goes on.
  useEffect(() => {
    if (!shell || !ready) return;
    let live = true;
    const unlisten = listen("sync-waiting", () => {
      // The workspace the merge starts from: the one stored once the page's own save is done.
      let before: AppData | null = null;
      void saved()
        .then(() => {
          before = current();
          return invoke<SyncMergeAnswer>("merge_sync_snapshot");
        })
        .then((merged) => {
          if (!live) return;
          // A change made meanwhile wins: the page's workspace goes whole.
          update((now) => (now === before ? wellFormedWorkspace(merged.data) : { ...now }), { whole: true });
          history.replaced(mergeReportSentence(merged), merged.safetyBackup);
          setDataDot(true);
        })
        .catch(() => {});
    });
    return () => {
      live = false;
      void unlisten.then((stop) => stop());
    };
  }, [shell, ready, current, update, saved, history]);

  // Menus close on a press anywhere outside a menu and its button.
  const menuOpen = projectMenuOpen || sortMenuOpen;
  useEffect(() => {
    if (!menuOpen) return;
    const onPress = (e: MouseEvent) => {
      if (e.target instanceof Element && e.target.closest(".menu-wrap")) return;
      setProjectMenuOpen(false);
      setSortMenuOpen(false);
    };
    window.addEventListener("mousedown", onPress);
    return () => window.removeEventListener("mousedown", onPress);
  }, [menuOpen]);

  // --- derived values ------------------------------------------------------
  const inScope = useMemo(() => tasksInScope(workspace.tasks, scope), [workspace.tasks, scope]);
  // Keyed on the lists they read, so a change elsewhere (a note) recounts
  // nothing; a task crossed off or edited patches the last counts.
  const lastSummary = useRef<ReturnType<typeof carriedSummary> | null>(null);
  const summary = useMemo(() => {
    lastSummary.current = carriedSummary(lastSummary.current, inScope, today);
    return lastSummary.current.counts;
  }, [inScope, today]);
  const lastOpen = useRef<ReturnType<typeof carriedOpenCounts> | null>(null);
  const open = useMemo(() => {
    lastOpen.current = carriedOpenCounts(lastOpen.current, workspace.tasks);
    return lastOpen.current.counts;
  }, [workspace.tasks]);
  const project = selectedProject(workspace.projects, scope);
  const projectId = project?.id;
  const notes = workspace.notes;
  const projectNotes = useMemo(
    () => (projectId === undefined ? [] : notesOfProject({ projects: [], tasks: [], notes }, projectId)),
    [notes, projectId],
  );

  // --- navigation and page state -------------------------------------------
  const navigate = useCallback((next: Scope, filter: StatusFilter = "all") => {
    // Another view opens at its top, as a page does; the place scrolled to in
    // the last one means nothing in the next, and the list then draws only
    // what the top of the view shows.
    if (mainRef.current) mainRef.current.scrollTop = 0;
    setScope(next);
    setStatusFilter(filter);
    setSearchText("");
    setProjectMenuOpen(false);
  }, []);

  const pickSortMode = useCallback((mode: SortMode) => {
    setSortMode(mode);
    setSortMenuOpen(false);
    writeSortMode(mode);
  }, []);

  const pickViewMode = useCallback((mode: ViewMode) => {
    setViewMode(mode);
    writeViewMode(mode);
  }, []);

  // One menu at a time: opening one closes the other.
  const toggleProjectMenu = useCallback(() => {
    setSortMenuOpen(false);
    setProjectMenuOpen((o) => !o);
  }, []);
  const toggleSortMenu = useCallback(() => {
    setProjectMenuOpen(false);
    setSortMenuOpen((o) => !o);
  }, []);

  const toggleSection = useCallback((id: string) => {
    setCollapsedSections((now) => {
      const next = new Set(now);
      if (!next.delete(id)) next.add(id);
      return next;
    });
  }, []);

  const closeProjectMenu = useCallback(() => setProjectMenuOpen(false), []);
  const editing = useEditing(history.userUpdate, current, { scope, setScope, navigate, closeProjectMenu });
  const { openComposer, openProjectCreate, openTask } = editing;
  openComposerRef.current = openComposer;
  const openData = useCallback(() => {
    setSettingsOpen(true);
    setDataDot(false);
    setInboxTrouble(false);
  }, []);
  // Any dialog: the project dialog, the task editor, the information dialog or the settings panel.
  const dialogOpen = editing.projectDialog !== null || editing.taskDraft !== null || infoPage !== null || settingsOpen;
  const dialogOpenRef = useRef(dialogOpen);
  dialogOpenRef.current = dialogOpen;
  useKeyTable(ready, () => dialogOpenRef.current, {
    // A modal dialog keeps the field behind it out of reach, also in the
    // moment before the page behind it has been made inert.
    "focus-search": () => {
      if (!dialogOpenRef.current) searchRef.current?.focus();
    },
    "close-dialogs": () => {
      editing.closeEditingDialogs();
      setInfoPage(null);
      setSettingsOpen(false);
    },
    "close-composer-and-menus": () => {
      editing.closeComposer();
      setProjectMenuOpen(false);
      setSortMenuOpen(false);
    },
    "open-composer": () => {
      setProjectMenuOpen(false);
      editing.openComposer();
    },
    "create-project": openProjectCreate,
    undo: history.undo,
    redo: history.redo,
  });
  useContextMenuRule(shell);
  // Applied requests could not be stored: they wait in the inbox folder.
  useInboxDrain(shell && ready && readOnlyReason === null, update, requests, {
    setInboxTrouble: (trouble) => {
      setInboxTrouble(trouble);
      if (trouble) setDataDot(true);
    },
  });

  const ops = useOperations(history.userUpdate, update, current, scope, statusFilter);
  // The sidebar's counts and tip follow a cross-off once its "Done" label has
  // gone; a switch of view marks its link once the view itself has been drawn.
  // Each goes as one value, so its parts change in the same frame.
  const counts = useMemo(() => ({ open, completed: summary.completed }), [open, summary.completed]);
  const sidebarCounts = useHeldValue(counts, ops.donePopTaskId !== null);
  const view = useMemo(() => ({ scope, statusFilter }), [scope, statusFilter]);
  const sidebarView = useValueAfterFrame(view);
  useReminderEvents(shell, ready, {
    // The editor opens alone: any other dialog closes first.
    open: (taskId) => {
      if (!current().tasks.some((t) => t.id === taskId)) return;
      editing.closeEditingDialogs();
      setInfoPage(null);
      setSettingsOpen(false);
      openTask(taskId);
    },
    done: ops.crossOffTask,
  });

  // --- screens -------------------------------------------------------------
  if (!ready) return <StorageScreen failure={storageMessage} onRetry={retry} />;

  const board = viewMode === "board";
  return (
    <div className="app-shell">
      <a
        className="skip-link"
        href="#tasks"
        onClick={(e) => {
          // The page moves the focus itself: a fragment would be a navigation for the shell.
          e.preventDefault();
          document.getElementById("tasks")?.focus();
        }}
      >
        Skip to tasks
      </a>
      {readOnlyReason !== null && <StorageWarning message={readOnlyReason} role="status" />}
      {storageMessage !== null && <StorageWarning message={storageMessage} />}
      <Sidebar
        projects={workspace.projects}
        scope={sidebarView.scope}
        statusFilter={sidebarView.statusFilter}
        openAll={sidebarCounts.open.all}
        openByProject={sidebarCounts.open.byProject}
        completedHere={sidebarCounts.completed}
        dataDot={dataDot}
        inboxTrouble={inboxTrouble}
        onNavigate={navigate}
        onCreateProject={openProjectCreate}
        onOpenData={openData}
        onOpenInfo={setInfoPage}
      />
      <main ref={mainRef} className={board ? "main board-mode" : "main"}>
        <Bar searchText={searchText} searchRef={searchRef} onSearch={setSearchText} onAddTask={openComposer} />
        <div className="content">
          <Heading
            project={project}
            menuOpen={projectMenuOpen}
            onToggleMenu={toggleProjectMenu}
            onEditProject={() => project && editing.openProjectEdit(project.id)}
            onDuplicateProject={() => project && editing.duplicateSelected(project.id)}
            onDeleteProject={() => project && editing.deleteSelected(project.id)}
          />
          {project && (
            <ProjectNotes
              project={project}
              notes={projectNotes}
              {...ops.notesFor(project.id)}
              onOpenLink={openNoteLink}
            />
          )}
          <Summary summary={summary} />
          <ListPanel
            projects={workspace.projects}
            inScope={inScope}
            scope={scope}
            statusFilter={statusFilter}
            searchText={searchText}
            sortMode={sortMode}
            viewMode={viewMode}
            sortMenuOpen={sortMenuOpen}
            collapsedSections={collapsedSections}
            donePopTaskId={ops.donePopTaskId}
            today={today}
            completedCount={summary.completed}
            composer={
              editing.composerOpen && (
                <Composer
                  draft={editing.composerDraft}
                  scope={scope}
                  projects={workspace.projects}
                  onDraft={editing.setComposerDraft}
                  onSubmit={editing.submitComposerDraft}
                  onCancel={editing.closeComposer}
                />
              )
            }
            onStatusFilter={setStatusFilter}
            onViewMode={pickViewMode}
            onSortMode={pickSortMode}
            onToggleSortMenu={toggleSortMenu}
            onToggleSection={toggleSection}
            onClearCompleted={ops.clearCompleted}
            onToggleTask={ops.toggleTask}
            onOpenTask={openTask}
            onAddTask={openComposer}
            onMoveTask={ops.moveTaskTo}
          />
        </div>
      </main>
      {editing.taskDraft && (
        <TaskEditor
          // A new task's editor starts afresh, also when a reminder swaps the task under an open editor.
          key={editing.taskDraft.id}
          draft={editing.taskDraft}
          projects={workspace.projects}
          onDraft={(change) => editing.setTaskDraft((d) => d && change(d))}
          onSave={editing.saveTask}
          onDelete={editing.deleteEditedTask}
          onClose={editing.closeTask}
        />
      )}
      {editing.projectDialog !== null && (
        <ProjectDialog
          creating={editing.projectDialog === "create"}
          form={editing.projectForm}
          onForm={editing.setProjectForm}
          onSubmit={editing.submitProject}
          onClose={editing.closeProjectDialog}
        />
      )}
      {infoPage !== null && <InfoDialog key={infoPage} page={infoPage} onClose={() => setInfoPage(null)} />}
      {settingsOpen && (
        <SettingsPanel
          onClose={() => setSettingsOpen(false)}
          onImported={(answer, source) => {
            const { data, safetyBackup } = splitReplacement(answer);
            ops.replaceWorkspace(data);
            setSettingsOpen(false);
            history.replaced(source === "snapshot" ? SNAPSHOT_LOADED : WORKSPACE_IMPORTED, safetyBackup);
          }}
          onMerged={(data, sentence, safetyBackup) => {
            ops.replaceWorkspace(data);
            history.replaced(sentence, safetyBackup);
          }}
          newRelease={newRelease}
          onOpenLink={openNoteLink}
        />
      )}
      <NoticeArea />
    </div>
  );
}

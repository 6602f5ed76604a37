// The task panel: toolbar, the composer's place, and the tasks as a list or
// a board. Everything it computes comes from taskList.ts.
import {
  type CSSProperties,
  type KeyboardEvent,
  type ReactNode,
  type RefObject,
  useCallback,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
} from "react";
import type { Project, Task } from "../model/types";
import {
  boardSections,
  carriedSearch,
  type DropSide,
  keyboardMove,
  type Scope,
  SORT_LABELS,
  sortLabel,
  type SortMode,
  type StatusFilter,
  orderTasks,
  type TaskOrder,
  type TaskSearch,
  type ViewMode,
} from "./taskList";
import { type DropTarget, useTaskDrag } from "./useTaskDrag";
import { TaskCard, type TaskItemProps, TaskRow } from "./TaskItems";
import { type GridPart, useCardWindow } from "./useCardWindow";
import { useRowWindow } from "./useRowWindow";
import { Check, ChevronDown, ChevronRight, CircleCheck, List, Plus, SquareKanban, Trash2 } from "../kit/icons";
import { useMenuKeys } from "../kit/menuKeys";

interface Props {
  projects: Project[];
  inScope: readonly Task[];
  scope: Scope;
  statusFilter: StatusFilter;
  searchText: string;
  sortMode: SortMode;
  viewMode: ViewMode;
  sortMenuOpen: boolean;
  collapsedSections: ReadonlySet<string>;
  donePopTaskId: string | null;
  today: string;
  completedCount: number;
  /** The composer, drawn between the toolbar and the tasks while open. */
  composer: ReactNode;
  onStatusFilter: (filter: StatusFilter) => void;
  onViewMode: (mode: ViewMode) => void;
  onSortMode: (mode: SortMode) => void;
  onToggleSortMenu: () => void;
  onToggleSection: (id: string) => void;
  onClearCompleted: () => void;
  onToggleTask: (id: string) => void;
  onOpenTask: (id: string) => void;
  onAddTask: () => void;
  onMoveTask: (draggedId: string, targetId: string, side: DropSide, groupedBoard: boolean) => void;
}

const TABS: ReadonlyArray<{ filter: StatusFilter; label: string }> = [
  { filter: "all", label: "All" },
  { filter: "active", label: "Active" },
  { filter: "completed", label: "Completed" },
];

export function TaskPanel(props: Props) {
  const { projects, inScope, scope, statusFilter, searchText, sortMode, viewMode } = props;
  const board = viewMode === "board";
  const grouped = board && scope === "all";

  // Sorted once per change of scope, filter or mode; a keystroke only filters.
  // A task crossed off or added patches the previous order rather than sorting
  // again; the task just crossed off holds its place while its "Done" shows.
  const settling = props.donePopTaskId;
  const lastOrder = useRef<TaskOrder | null>(null);
  const ordered = useMemo(() => {
    lastOrder.current = orderTasks(lastOrder.current, inScope, statusFilter, sortMode, settling);
    return lastOrder.current.tasks;
  }, [inScope, statusFilter, sortMode, settling]);
  // Carried on like the order: a task crossed off while a search shows is matched again alone.
  const lastSearch = useRef<TaskSearch | null>(null);
  const visible = useMemo(() => {
    lastSearch.current = carriedSearch(lastSearch.current, ordered, searchText);
    return lastSearch.current.tasks;
  }, [ordered, searchText]);
  const sections = useMemo(() => (grouped ? boardSections(projects, visible) : []), [grouped, projects, visible]);
  const projectById = useMemo(() => new Map(projects.map((p) => [p.id, p])), [projects]);

  const { onMoveTask } = props;
  const move = useCallback(
    (draggedId: string, targetId: string, side: DropSide) => onMoveTask(draggedId, targetId, side, grouped),
    [onMoveTask, grouped],
  );
  const { dragTaskId, dropTarget, handlers } = useTaskDrag(board, move);
  const drag = sortMode === "manual" ? handlers : undefined;
  // The list and the board each keep a window of their rows or cards.
  const listRef = useRef<HTMLDivElement>(null);
  const contents = `${scope}\n${statusFilter}\n${sortMode}\n${searchText}`;
  const rows = useRowWindow(board ? 0 : visible.length, listRef, dragTaskId !== null, contents);
  const rowsShown = useMemo(() => visible.slice(rows.start, rows.end), [visible, rows.start, rows.end]);
  const panelRef = useRef<HTMLElement>(null);
  const { collapsedSections } = props;
  const cardCounts = useMemo(
    () =>
      !board ? [] : grouped ? sections.map((s) => (collapsedSections.has(s.id) ? 0 : s.tasks.length)) : [visible.length],
    [board, grouped, sections, collapsedSections, visible.length],
  );
  const cards = useCardWindow(cardCounts, panelRef, dragTaskId !== null);

  // Alt+Up / Alt+Down move the focused task in manual order. The moved
  // element may lose the focus as it is put elsewhere in the document, so the
  // control that had it gets it back; the live region says where it went.
  const [announcement, setAnnouncement] = useState("");
  const refocus = useRef<{ taskId: string; className: string } | null>(null);
  useLayoutEffect(() => {
    const wanted = refocus.current;
    if (!wanted) return;
    refocus.current = null;
    const item = [...document.querySelectorAll<HTMLElement>("[data-task-id]")].find(
      (el) => el.dataset.taskId === wanted.taskId,
    );
    const control = item?.querySelector<HTMLElement>(`.${wanted.className}`) ?? item;
    if (control && document.activeElement !== control) control.focus();
  });
  const onItemKey = (e: KeyboardEvent<HTMLElement>) => {
    if (!e.altKey || e.ctrlKey || e.metaKey || (e.key !== "ArrowUp" && e.key !== "ArrowDown")) return;
    const item = e.target instanceof Element ? e.target.closest<HTMLElement>("[data-task-id]") : null;
    const taskId = item?.dataset.taskId;
    if (!taskId) return;
    e.preventDefault();
    const task = visible.find((t) => t.id === taskId);
    if (!task) return;
    if (sortMode !== "manual") {
      setAnnouncement("Tasks move by keyboard in “Manual” order only; choose it in the sort menu.");
      return;
    }
    const step = keyboardMove(visible, grouped, taskId, e.key === "ArrowUp" ? "up" : "down");
    if (!step) {
      setAnnouncement(`“${task.title}” is already ${e.key === "ArrowUp" ? "first" : "last"}.`);
      return;
    }
    const focused = e.target instanceof HTMLElement ? e.target.classList[0] : undefined;
    refocus.current = { taskId, className: focused ?? "check" };
    onMoveTask(taskId, step.targetId, step.side, grouped);
    setAnnouncement(`“${task.title}” moved to position ${step.position} of ${step.count}.`);
  };

  const item = (task: Task): TaskItemProps => ({
    task,
    project: projectById.get(task.projectId),
    showProject: scope === "all",
    today: props.today,
    donePop: props.donePopTaskId === task.id,
    drag,
    dragging: dragTaskId === task.id,
    dropSide: sideFor(dropTarget, task.id),
    onToggle: props.onToggleTask,
    onOpen: props.onOpenTask,
  });

  const sortButton = useRef<HTMLButtonElement>(null);
  return (
    <section ref={panelRef} className="task-panel" id="tasks" tabIndex={-1} aria-label="Tasks" onKeyDown={onItemKey}>
      <div className="live-note" aria-live="polite" aria-atomic="true">
        {announcement}
      </div>
      <div className="toolbar">
        <div className="tabs" role="tablist" aria-label="Status">
          {TABS.map(({ filter, label }) => (
            <button
              key={filter}
              type="button"
              role="tab"
              aria-selected={statusFilter === filter}
              className={statusFilter === filter ? "active" : undefined}
              onClick={() => props.onStatusFilter(filter)}
            >
              {label}
              {filter === "all" && <span className="tab-count">{inScope.length}</span>}
            </button>
          ))}
        </div>
        <div className="toolbar-right">
          {props.completedCount > 0 && (
            <button type="button" className="clear-done" onClick={props.onClearCompleted}>
              <Trash2 size={14} />
              Clear completed
            </button>
          )}
          <div className="view-toggle" role="group" aria-label="View">
            <button
              type="button"
              title="List view"
              aria-label="List view"
              aria-pressed={!board}
              className={board ? undefined : "on"}
              onClick={() => props.onViewMode("list")}
            >
              <List size={16} />
            </button>
            <button
              type="button"
              title="Board view"
              aria-label="Board view"
              aria-pressed={board}
              className={board ? "on" : undefined}
              onClick={() => props.onViewMode("board")}
            >
              <SquareKanban size={16} />
            </button>
          </div>
          <div className="menu-wrap">
            <button
              ref={sortButton}
              type="button"
              className="sort-btn"
              aria-haspopup="menu"
              aria-expanded={props.sortMenuOpen}
              onClick={props.onToggleSortMenu}
            >
              <ChevronDown size={14} />
              {sortLabel(sortMode)}
            </button>
            {props.sortMenuOpen && (
              <SortMenu
                sortMode={sortMode}
                button={sortButton}
                onPick={(mode) => {
                  props.onSortMode(mode);
                  sortButton.current?.focus();
                }}
              />
            )}
          </div>
        </div>
      </div>

      {props.composer}

      {visible.length === 0 ? (
        <div className="tasks">
          <EmptyState searching={searchText !== ""} onAddTask={props.onAddTask} />
        </div>
      ) : !board ? (
        <div className="tasks" ref={listRef} style={rows.padding}>
          {rowsShown.map((t) => (
            <TaskRow key={t.id} {...item(t)} />
          ))}
        </div>
      ) : grouped ? (
        <div className="sections">
          {sections.map((s, i) => {
            const open = !props.collapsedSections.has(s.id);
            return (
              <section key={s.id} className="note-section">
                <button
                  type="button"
                  className="note-section-head"
                  aria-expanded={open}
                  onClick={() => props.onToggleSection(s.id)}
                >
                  {open ? <ChevronDown size={16} /> : <ChevronRight size={16} />}
                  <span className="swatch" style={{ background: s.color }} />
                  <span className="section-name">{s.name}</span>
                  <span className="section-count">{s.openCount} open</span>
                </button>
                {open && s.tasks.length > 0 && (
                  <div className="notes" style={gridStyle(cards[i])}>
                    {s.tasks.slice(cards[i].from, cards[i].to).map((t) => (
                      <TaskCard key={t.id} {...item(t)} />
                    ))}
                  </div>
                )}
              </section>
            );
          })}
        </div>
      ) : (
        <div className="notes" style={gridStyle(cards[0])}>
          {visible.slice(cards[0].from, cards[0].to).map((t) => (
            <TaskCard key={t.id} {...item(t)} />
          ))}
        </div>
      )}
    </section>
  );
}

// The space of the grid lines the window leaves out above and below.
function gridStyle(part: GridPart): CSSProperties {
  return { "--lines-above": `${part.paddingTop}px`, "--lines-below": `${part.paddingBottom}px` } as CSSProperties;
}

function sideFor(target: DropTarget | null, id: string): DropSide | null {
  return target && target.taskId === id ? target.side : null;
}

function EmptyState({ searching, onAddTask }: { searching: boolean; onAddTask: () => void }) {
  return (
    <div className="empty">
      <span className="empty-icon">
        <CircleCheck size={26} />
      </span>
      <h2>{searching ? "No matching tasks" : "Your list is clear"}</h2>
      <p>{searching ? "Try a different search." : "Add a task when you’re ready to make progress."}</p>
      {!searching && (
        <button type="button" className="secondary" onClick={onAddTask}>
          <Plus size={15} />
          Add a task
        </button>
      )}
    </div>
  );
}

function SortMenu({
  sortMode,
  button,
  onPick,
}: {
  sortMode: SortMode;
  button: RefObject<HTMLButtonElement | null>;
  onPick: (mode: SortMode) => void;
}) {
  const menu = useRef<HTMLDivElement>(null);
  const onKeyDown = useMenuKeys(menu, button);
  return (
    <div ref={menu} className="menu sort-menu" role="menu" aria-label="Sort" onKeyDown={onKeyDown}>
      {SORT_LABELS.map(({ mode, label }) => (
        <button
          key={mode}
          type="button"
          role="menuitemradio"
          aria-checked={mode === sortMode}
          tabIndex={-1}
          className={mode === sortMode ? "neutral on" : "neutral"}
          onClick={() => onPick(mode)}
        >
          {mode === sortMode ? <Check size={14} /> : <span className="menu-spacer" />}
          <span className="menu-text">
            {label}
            {mode === "manual" && <small>drag to order</small>}
          </span>
        </button>
      ))}
    </div>
  );
}

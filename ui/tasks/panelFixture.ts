// Test fixture: the task panel's props with nothing to do on any callback,
// so each test names only what it is about.
import type { ComponentProps } from "react";
import type { TaskPanel } from "./TaskPanel";

type PanelProps = ComponentProps<typeof TaskPanel>;

const noop = () => {};

export function panelProps(given: Partial<PanelProps> & Pick<PanelProps, "projects" | "inScope">): PanelProps {
  return {
    scope: "all",
    statusFilter: "all",
    searchText: "",
    sortMode: "manual",
    viewMode: "list",
    sortMenuOpen: false,
    collapsedSections: new Set(),
    donePopTaskId: null,
    today: "2026-01-01",
    completedCount: 0,
    composer: null,
    onStatusFilter: noop,
    onViewMode: noop,
    onSortMode: noop,
    onToggleSortMenu: noop,
    onToggleSection: noop,
    onClearCompleted: noop,
    onToggleTask: noop,
    onOpenTask: noop,
    onAddTask: noop,
    onMoveTask: noop,
    ...given,
  };
}

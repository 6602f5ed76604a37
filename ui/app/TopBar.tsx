import type { RefObject } from "react";
import { isMacPlatform } from "../kit/platform";
import { Plus, Search } from "../kit/icons";

interface Props {
  searchText: string;
  searchRef: RefObject<HTMLInputElement | null>;
  onSearch: (text: string) => void;
  onAddTask: () => void;
}

export function TopBar({ searchText, searchRef, onSearch, onAddTask }: Props) {
  return (
    <header className="topbar">
      <label className="search">
        <Search size={17} />
        <input
          ref={searchRef}
          type="text"
          placeholder="Search tasks..."
          aria-label="Search tasks"
          value={searchText}
          onChange={(e) => onSearch(e.target.value)}
        />
        <kbd>{isMacPlatform() ? "⌘ K" : "Ctrl K"}</kbd>
      </label>
      <button type="button" className="primary" title="Add task (N)" onClick={onAddTask}>
        <Plus size={17} />
        Add task
      </button>
    </header>
  );
}

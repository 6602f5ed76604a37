import type { KeyboardEvent, RefObject } from "react";
import { isMacPlatform } from "../kit/platform";
import { Plus, Search, X } from "../kit/icons";

interface Props {
  searchText: string;
  searchRef: RefObject<HTMLInputElement | null>;
  onSearch: (text: string) => void;
  onAddTask: () => void;
}

export function TopBar({ searchText, searchRef, onSearch, onAddTask }: Props) {
  // Escape empties the search first and keeps the focus there; only an
  // Escape in the empty field goes on to the page's key table, which leaves it.
  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key !== "Escape" || searchText === "") return;
    e.preventDefault();
    e.stopPropagation();
    onSearch("");
  };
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
          onKeyDown={onKeyDown}
        />
        {searchText !== "" && (
          <button
            type="button"
            className="search-clear"
            aria-label="Clear search"
            title="Clear search (Esc)"
            onClick={() => {
              onSearch("");
              searchRef.current?.focus();
            }}
          >
            <X size={14} />
          </button>
        )}
        <kbd>{isMacPlatform() ? "⌘ K" : "Ctrl K"}</kbd>
      </label>
      <button type="button" className="primary" title="Add task (N)" onClick={onAddTask}>
        <Plus size={17} />
        Add task
      </button>
    </header>
  );
}

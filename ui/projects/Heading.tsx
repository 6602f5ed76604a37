import { type RefObject, useRef } from "react";
import type { Project } from "../model/types";
import { Copy, Ellipsis, LayoutGrid, Pencil, Trash2 } from "../kit/icons";
import { useMenuKeys } from "../kit/menuKeys";

export const WORKSPACE_LINE = "A clear view of every task, across every project.";

interface Props {
  project: Project | undefined;
  menuOpen: boolean;
  onToggleMenu: () => void;
  onEditProject: () => void;
  onDuplicateProject: () => void;
  onDeleteProject: () => void;
}

export function Heading({ project, menuOpen, ...actions }: Props) {
  const menuButton = useRef<HTMLButtonElement>(null);
  return (
    <section className="heading">
      <div className="eyebrow">
        {project ? (
          <>
            <span className="swatch" style={{ background: project.color }} />
            Project
          </>
        ) : (
          <>
            <LayoutGrid size={14} />
            Workspace
          </>
        )}
      </div>
      <div className="title-row">
        <div className="title-text">
          <h1>{project ? project.name : "All tasks"}</h1>
          <p>{project?.description || WORKSPACE_LINE}</p>
        </div>
        {project && (
          <div className="menu-wrap">
            <button
              ref={menuButton}
              type="button"
              className="icon bordered"
              aria-label="Project actions"
              aria-haspopup="menu"
              aria-expanded={menuOpen}
              onClick={actions.onToggleMenu}
            >
              <Ellipsis size={18} />
            </button>
            {menuOpen && <ProjectMenu button={menuButton} {...actions} />}
          </div>
        )}
      </div>
    </section>
  );
}

// Mounted once per opening, so the first entry takes the focus each time.
function ProjectMenu({
  button,
  onEditProject,
  onDuplicateProject,
  onDeleteProject,
}: Pick<Props, "onEditProject" | "onDuplicateProject" | "onDeleteProject"> & {
  button: RefObject<HTMLButtonElement | null>;
}) {
  const menu = useRef<HTMLDivElement>(null);
  const onKeyDown = useMenuKeys(menu, button);
  return (
    <div ref={menu} className="menu" role="menu" aria-label="Project actions" onKeyDown={onKeyDown}>
      <button type="button" role="menuitem" tabIndex={-1} className="neutral" onClick={onEditProject}>
        <Pencil size={15} />
        Edit project
      </button>
      <button type="button" role="menuitem" tabIndex={-1} className="neutral" onClick={onDuplicateProject}>
        <Copy size={15} />
        Duplicate project
      </button>
      <button type="button" role="menuitem" tabIndex={-1} onClick={onDeleteProject}>
        <Trash2 size={15} />
        Delete project
      </button>
    </div>
  );
}

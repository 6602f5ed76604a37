import type { Project } from "../model/types";
import { Copy, Ellipsis, LayoutGrid, Pencil, Trash2 } from "../kit/icons";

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
              type="button"
              className="icon bordered"
              aria-label="Project actions"
              aria-haspopup="menu"
              aria-expanded={menuOpen}
              onClick={actions.onToggleMenu}
            >
              <Ellipsis size={18} />
            </button>
            {menuOpen && (
              <div className="menu" role="menu">
                <button type="button" role="menuitem" className="neutral" onClick={actions.onEditProject}>
                  <Pencil size={15} />
                  Edit project
                </button>
                <button type="button" role="menuitem" className="neutral" onClick={actions.onDuplicateProject}>
                  <Copy size={15} />
                  Duplicate project
                </button>
                <button type="button" role="menuitem" onClick={actions.onDeleteProject}>
                  <Trash2 size={15} />
                  Delete project
                </button>
              </div>
            )}
          </div>
        )}
      </div>
    </section>
  );
}

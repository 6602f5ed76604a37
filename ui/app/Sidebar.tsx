import { memo, useEffect, useLayoutEffect, useState } from "react";
import type { Project } from "../model/types";
import type { InfoPageName } from "../info/InfoPage";
import type { Scope, StatusFilter } from "../tasks/taskList";
import { tipLine } from "../tasks/counts";
import { afterNextFrame } from "../kit/frames";
import { createLinkStore, type LinkStore, useProjectLink } from "./projectLinks";
import { Archive, Check, Inbox, LayoutGrid, LifeBuoy, Plus, Scroll, Settings, Shield, Sparkles } from "../kit/icons";

export const DOT_TITLE_INBOX = "Tasks dropped into the inbox folder can't be read — they are still waiting";
export const DOT_TITLE_NEWS = "Something new in Data & updates";

interface Props {
  projects: Project[];
  scope: Scope;
  statusFilter: StatusFilter;
  openAll: number;
  openByProject: Map<string, number>;
  completedHere: number;
  dataDot: boolean;
  inboxTrouble: boolean;
  onNavigate: (scope: Scope, filter?: StatusFilter) => void;
  onCreateProject: () => void;
  onOpenData: () => void;
  onOpenInfo: (page: InfoPageName) => void;
}

const VIEWS = [
  { label: "All tasks", filter: "all", Icon: LayoutGrid },
  { label: "Open work", filter: "active", Icon: Inbox },
  { label: "Completed", filter: "completed", Icon: Archive },
] as const;

// One project in the list; memoised, and its count and active mark come from
// the store, so a count that changes or a switch of project redraws only the
// links it touches, however many projects there are.
const ProjectLink = memo(function ProjectLink({
  project,
  links,
  onNavigate,
}: {
  project: Project;
  links: LinkStore;
  onNavigate: Props["onNavigate"];
}) {
  const { open, active } = useProjectLink(links, project.id);
  return (
    <button
      type="button"
      className={active ? "project active" : "project"}
      title={project.name}
      aria-current={active ? "page" : undefined}
      onClick={() => onNavigate(project.id, "all")}
    >
      <span className="swatch" style={{ background: project.color }} />
      <span className="nav-label">{project.name}</span>
      {open > 0 && <span className="count">{open}</span>}
    </button>
  );
});

/** A project link's least height, gap included. */
const LINK_HEIGHT = 42;

/** How many project links the first frame draws: more than a window of this height can show. */
export function firstProjectLinks(windowHeight: number): number {
  return Math.ceil(windowHeight / LINK_HEIGHT) + 1;
}

// The list of projects is drawn again only when the projects change. The
// first frame draws only the links a window can show: with hundreds of
// projects the rest would hold back the first list of tasks, and they follow
// a frame later.
const ProjectList = memo(function ProjectList({
  projects,
  links,
  onNavigate,
}: {
  projects: Project[];
  links: LinkStore;
  onNavigate: Props["onNavigate"];
}) {
  const [first] = useState(() => firstProjectLinks(window.innerHeight));
  const [drawAll, setDrawAll] = useState(() => projects.length <= first);
  useEffect(() => {
    if (drawAll) return;
    let live = true;
    void afterNextFrame().then(() => {
      if (live) setDrawAll(true);
    });
    return () => {
      live = false;
    };
  }, [drawAll]);
  const drawn = drawAll ? projects : projects.slice(0, first);
  return (
    <div className="projects">
      {drawn.map((p) => (
        <ProjectLink key={p.id} project={p} links={links} onNavigate={onNavigate} />
      ))}
    </div>
  );
});

export const Sidebar = memo(function Sidebar(props: Props) {
  const { projects, scope, statusFilter, openAll, openByProject, completedHere, dataDot, inboxTrouble } = props;
  const [links] = useState(() => createLinkStore({ counts: openByProject, scope }));
  // Before the frame is drawn: the links whose state changed draw again at once.
  useLayoutEffect(() => links.set({ counts: openByProject, scope }), [links, openByProject, scope]);
  return (
    <aside className="sidebar">
      <div className="brand">
        <span className="brand-tile">
          <Check size={20} strokeWidth={3} />
        </span>
        <span>Tickwell</span>
      </div>

      <nav className="views" aria-label="Views">
        {VIEWS.map(({ label, filter, Icon }) => {
          const active = scope === "all" && statusFilter === filter;
          return (
            <button
              key={filter}
              type="button"
              className={active ? "nav active" : "nav"}
              aria-current={active ? "page" : undefined}
              onClick={() => props.onNavigate("all", filter)}
            >
              <Icon size={18} />
              <span className="nav-label">{label}</span>
              {filter === "all" && <span className="count">{openAll}</span>}
            </button>
          );
        })}
      </nav>

      <div className="side-heading">
        <span>Projects</span>
        <button type="button" aria-label="Create project" title="Create project" onClick={props.onCreateProject}>
          <Plus size={16} />
        </button>
      </div>
      <ProjectList projects={projects} links={links} onNavigate={props.onNavigate} />

      <div className="tip">
        <Sparkles size={16} />
        <div>
          <strong>Small steps count.</strong>
          <span>{tipLine(completedHere)}</span>
        </div>
      </div>

      <div className="side-footer">
        <button type="button" className="dot-anchor" onClick={props.onOpenData}>
          <Settings size={16} />
          <span>Data</span>
          {dataDot && <span className="update-dot" title={inboxTrouble ? DOT_TITLE_INBOX : DOT_TITLE_NEWS} />}
        </button>
        <button type="button" onClick={() => props.onOpenInfo("privacy")}>
          <Shield size={16} />
          <span>Privacy</span>
        </button>
        <button type="button" onClick={() => props.onOpenInfo("terms")}>
          <Scroll size={16} />
          <span>Terms</span>
        </button>
        <button type="button" onClick={() => props.onOpenInfo("support")}>
          <LifeBuoy size={16} />
          <span>Support</span>
        </button>
      </div>
    </aside>
  );
});

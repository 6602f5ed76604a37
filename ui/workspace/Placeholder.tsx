import { useEffect, useState } from "react";
import { errorText, inShell, invoke } from "../bridge";

interface WorkspaceCounts {
  projects: unknown[];
  tasks: unknown[];
}

type State =
  | { kind: "outside" }
  | { kind: "loading" }
  | { kind: "loaded"; projects: number; tasks: number }
  | { kind: "failed"; message: string };

function plural(n: number, one: string, many: string): string {
  return `${n} ${n === 1 ? one : many}`;
}

/** Stand-in for the workspace screen: proves the page reaches the core. */
export function Placeholder() {
  const [state, setState] = useState<State>(() => (inShell() ? { kind: "loading" } : { kind: "outside" }));

  useEffect(() => {
    if (!inShell()) return;
    let live = true;
    invoke<WorkspaceCounts>("load_data")
      .then((data) => {
        if (live) setState({ kind: "loaded", projects: data.projects.length, tasks: data.tasks.length });
      })
      .catch((reason: unknown) => {
        if (live) setState({ kind: "failed", message: errorText(reason) });
      });
    return () => {
      live = false;
    };
  }, []);

  return (
    <main className="placeholder">
      <h1 className="placeholder-title">Tickwell</h1>
      <p className="placeholder-status" data-state={state.kind}>
        {state.kind === "outside" && "Running outside the Tickwell app: nothing is loaded or saved."}
        {state.kind === "loading" && "Loading the workspace…"}
        {state.kind === "loaded" &&
          `${plural(state.projects, "project", "projects")} · ${plural(state.tasks, "task", "tasks")}`}
        {state.kind === "failed" && state.message}
      </p>
    </main>
  );
}

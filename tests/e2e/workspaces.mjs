// Workspaces for the end-to-end tests and the bridge benchmark, written in
// the form the core hands back (every key present, in declared order), so a
// round trip can be compared with deepStrictEqual.

export function project(id, name, extra = {}) {
  return {
    id,
    name,
    description: `About ${name}`,
    notes: "",
    color: "#4f7cff",
    createdAt: "2025-01-02T03:04:05.006Z",
    ...extra,
  };
}

export function task(id, projectId, title, extra = {}) {
  return {
    id,
    projectId,
    title,
    note: "",
    dueDate: "",
    priority: "medium",
    completed: false,
    createdAt: "2025-01-03T08:00:00.000Z",
    completedAt: null,
    remindAt: null,
    repeat: null,
    ...extra,
  };
}

export function note(id, projectId, title, extra = {}) {
  return {
    id,
    projectId,
    title,
    body: "# Heading\n\nSome *Markdown*.",
    createdAt: "2025-01-04T09:00:00.000Z",
    updatedAt: "2025-01-04T09:30:00.000Z",
    ...extra,
  };
}

/** Two projects, three tasks (one done), one note. */
export function smallWorkspace() {
  return {
    projects: [project("project-1-home", "Home"), project("project-2-work", "Work", { color: "#ff6b4a" })],
    tasks: [
      task("task-1-aaaaaa", "project-2-work", "Write the report", { dueDate: "2025-02-01", priority: "high" }),
      task("task-2-bbbbbb", "project-1-home", "Water the plants", {
        completed: true,
        completedAt: "2025-01-05T10:00:00.000Z",
      }),
      task("task-3-cccccc", "project-1-home", "Fix the shelf", { note: "Needs longer screws", priority: "low" }),
    ],
    notes: [note("note-1-dddddd", "project-2-work", "Meeting")],
  };
}

/**
 * A large workspace. Self-contained on purpose: the benchmark sends this
 * function's source into the page and builds the workspace there, so the
 * figures measure the page-to-core round trip and not WebDriver's transport.
 */
export function buildWorkspace(projectCount, taskCount, noteCount) {
  const stamp = "2025-01-02T03:04:05.006Z";
  const projects = [];
  for (let i = 0; i < projectCount; i++) {
    projects.push({
      id: `project-${i}`,
      name: `Project ${i}`,
      description: `Things for project ${i}`,
      notes: "",
      color: "#4f7cff",
      createdAt: stamp,
    });
  }
  const priorities = ["low", "medium", "high"];
  const tasks = [];
  for (let i = 0; i < taskCount; i++) {
    const done = i % 4 === 0;
    tasks.push({
      id: `task-${i}`,
      projectId: `project-${i % projectCount}`,
      title: `Task number ${i} with a title of ordinary length`,
      note: i % 3 === 0 ? `A short note for task ${i}.` : "",
      dueDate: i % 5 === 0 ? "2025-03-14" : "",
      priority: priorities[i % 3],
      completed: done,
      createdAt: stamp,
      completedAt: done ? stamp : null,
      remindAt: null,
      repeat: null,
    });
  }
  const notes = [];
  for (let i = 0; i < noteCount; i++) {
    notes.push({
      id: `note-${i}`,
      projectId: `project-${i % projectCount}`,
      title: `Note ${i}`,
      body: `## Note ${i}\n\n- first point\n- second point\n\nA paragraph of text that a person might write.`,
      createdAt: stamp,
      updatedAt: stamp,
    });
  }
  return { projects, tasks, notes };
}

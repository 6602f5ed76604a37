// The floor page: the same tasks as the app and the same 40 rows drawn, with
// plain DOM calls and nothing else, so its times are what the engine itself
// needs for each interaction. The 40 rows follow the scroll position, with
// padding standing in for the rest, so the whole list can be scrolled through.
// Like the app, it shows the open tasks of every project and of the whole
// workspace, and the open and done tasks of the list, and keeps them right
// when a task is crossed off or added.
"use strict";
const ROWS = 40;
// Rows drawn above the first one in view.
const ABOVE = 10;
const { projects, tasks } = window.floorData;
const projectById = new Map(projects.map((p) => [p.id, p]));
let scope = "all";
let search = "";
let nextId = 0;

// Open tasks per project id, and of the whole workspace.
const openCount = new Map(projects.map((p) => [p.id, 0]));
let openTotal = 0;
for (const t of tasks) {
  if (t.completed) continue;
  openCount.set(t.projectId, (openCount.get(t.projectId) ?? 0) + 1);
  openTotal += 1;
}
// The count elements of the sidebar, by project id ("all" for the workspace).
const countText = new Map();
// Open and done tasks among those the list shows.
let shownOpen = 0;

const el = (tag, props = {}, ...children) => {
  const node = document.createElement(tag);
  Object.assign(node, props);
  node.append(...children);
  return node;
};

function visibleTasks() {
  const needle = search.trim().toLowerCase();
  const shown = [];
  for (const t of tasks) {
    if (scope !== "all" && t.projectId !== scope) continue;
    if (needle !== "" && !t.title.toLowerCase().includes(needle) && !t.note.toLowerCase().includes(needle)) continue;
    shown.push(t);
  }
  return shown;
}

function row(task) {
  const check = el("button", { type: "button", className: "check" });
  check.setAttribute("aria-pressed", String(task.completed));
  check.addEventListener("click", () => {
    task.completed = !task.completed;
    task.completedAt = task.completed ? new Date().toISOString() : null;
    check.setAttribute("aria-pressed", String(task.completed));
    line.className = task.completed ? "task done" : "task";
    const step = task.completed ? -1 : 1;
    openCount.set(task.projectId, (openCount.get(task.projectId) ?? 0) + step);
    openTotal += step;
    shownOpen += step;
    drawCounts(task.projectId);
  });
  const project = projectById.get(task.projectId);
  const body = el(
    "button",
    { type: "button", className: "task-body" },
    el("strong", { className: "task-title" }, task.title),
    el("span", { className: "meta" }, project ? project.name : "", " ", task.dueDate, " ", task.priority),
  );
  body.addEventListener("click", () => openEditor(task));
  const line = el("div", { className: task.completed ? "task done" : "task" }, check, body);
  line.dataset.taskId = task.id;
  return line;
}

const list = document.querySelector(".tasks");
let shown = [];
let from = 0;
let rowHeight = 0;

function firstWanted() {
  if (rowHeight === 0) return 0;
  const above = -list.getBoundingClientRect().top;
  return Math.max(0, Math.min(Math.floor(above / rowHeight) - ABOVE, shown.length - ROWS));
}

function drawRows() {
  list.style.paddingTop = `${from * rowHeight}px`;
  list.style.paddingBottom = `${Math.max(0, shown.length - from - ROWS) * rowHeight}px`;
  // A row still drawn keeps its element, as a keyed list would.
  const drawn = new Map([...list.children].map((line) => [line.dataset.taskId, line]));
  list.replaceChildren(...shown.slice(from, from + ROWS).map((task) => drawn.get(task.id) ?? row(task)));
  if (rowHeight === 0 && list.firstElementChild) {
    rowHeight = list.firstElementChild.getBoundingClientRect().height;
    drawRows();
  }
}

/** The sidebar's counts of `projectId` and of the workspace, and the list's summary. */
function drawCounts(projectId) {
  countText.get("all").textContent = String(openTotal);
  const own = countText.get(projectId);
  if (own) own.textContent = String(openCount.get(projectId));
  drawSummary();
}

const summary = document.querySelector(".summary");

function drawSummary() {
  summary.textContent = `${shownOpen} open, ${shown.length - shownOpen} done`;
}

function drawList() {
  shown = visibleTasks();
  shownOpen = shown.reduce((n, t) => (t.completed ? n : n + 1), 0);
  drawSummary();
  from = firstWanted();
  drawRows();
}

addEventListener("scroll", () => {
  const wanted = firstWanted();
  if (wanted === from) return;
  from = wanted;
  drawRows();
}, { passive: true });

function projectSelect(selected) {
  const select = el("select", {}, ...projects.map((p) => el("option", { value: p.id }, p.name)));
  select.value = selected;
  return select;
}

function openEditor(task) {
  const dialog = el(
    "div",
    { className: "modal" },
    el("input", { type: "text", value: task.title }),
    el("textarea", { value: task.note }),
    el("input", { type: "date", value: task.dueDate }),
    el("select", {}, ...["low", "medium", "high"].map((p) => el("option", { value: p, selected: p === task.priority }, p))),
    projectSelect(task.projectId),
  );
  dialog.setAttribute("role", "dialog");
  dialog.addEventListener("keydown", (e) => {
    if (e.key === "Escape") dialog.remove();
  });
  document.body.append(dialog);
  dialog.querySelector("input").focus();
}

function openComposer() {
  if (document.querySelector(".composer")) return;
  const title = el("input", { type: "text" });
  const form = el(
    "form",
    { className: "composer" },
    title,
    el("input", { type: "text", className: "note-input" }),
    projectSelect(scope === "all" ? projects[0].id : scope),
    el("button", { type: "submit" }, "Add task"),
  );
  form.addEventListener("submit", (e) => {
    e.preventDefault();
    const now = new Date().toISOString();
    tasks.unshift({
      id: `floor-${nextId++}`,
      projectId: form.querySelector("select").value,
      title: title.value.trim(),
      note: "",
      dueDate: "",
      priority: "medium",
      completed: false,
      createdAt: now,
      completedAt: null,
    });
    const projectId = form.querySelector("select").value;
    openCount.set(projectId, (openCount.get(projectId) ?? 0) + 1);
    openTotal += 1;
    form.remove();
    drawList();
    drawCounts(projectId);
  });
  document.querySelector(".task-panel").prepend(form);
  title.focus();
}

function drawSidebar() {
  const list = document.querySelector(".projects");
  const count = (id) => {
    const text = el("span", { className: "count" }, String(id === "all" ? openTotal : openCount.get(id)));
    countText.set(id, text);
    return text;
  };
  const all = el("button", { type: "button", className: "nav" }, "All tasks ", count("all"));
  all.addEventListener("click", () => {
    scope = "all";
    for (const other of list.children) other.classList.remove("active");
    // Like the app, another view opens at its top.
    scrollTo(0, 0);
    drawList();
  });
  list.before(all);
  list.replaceChildren(
    ...projects.map((p) => {
      const button = el("button", { type: "button", className: "project" }, p.name, " ", count(p.id));
      button.addEventListener("click", () => {
        scope = p.id;
        for (const other of list.children) other.classList.toggle("active", other === button);
        scrollTo(0, 0);
        drawList();
      });
      return button;
    }),
  );
}

document.querySelector(".search input").addEventListener("input", (e) => {
  search = e.target.value;
  drawList();
});
document.querySelector(".topbar .primary").addEventListener("click", openComposer);
drawSidebar();
drawList();

// The floor page: the same tasks as the app and the same 40 rows drawn, with
// plain DOM calls and nothing else, so its times are what the engine itself
// needs for each interaction. The 40 rows follow the scroll position, with
// padding standing in for the rest, so the whole list can be scrolled through.
"use strict";
const ROWS = 40;
// Rows drawn above the first one in view.
const ABOVE = 10;
const { projects, tasks } = window.floorData;
const projectById = new Map(projects.map((p) => [p.id, p]));
let scope = "all";
let search = "";
let nextId = 0;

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

function drawList() {
  shown = visibleTasks();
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
    form.remove();
    drawList();
  });
  document.querySelector(".task-panel").prepend(form);
  title.focus();
}

function drawSidebar() {
  const list = document.querySelector(".projects");
  const all = el("button", { type: "button", className: "nav" }, "All tasks");
  all.addEventListener("click", () => {
    scope = "all";
    for (const other of list.children) other.classList.remove("active");
    drawList();
  });
  list.before(all);
  list.replaceChildren(
    ...projects.map((p) => {
      const button = el("button", { type: "button", className: "project" }, p.name);
      button.addEventListener("click", () => {
        scope = p.id;
        for (const other of list.children) other.classList.toggle("active", other === button);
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

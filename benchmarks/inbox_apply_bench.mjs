#!/usr/bin/env node
// Time to apply one batch of 50 inbox requests (the most the core hands over
// at once) to a workspace of 5,000 tasks: a mix of creates, completes,
// reopens, updates, deletes and requests for missing tasks.
//
//   node benchmarks/inbox_apply_bench.mjs
//   TASKS=20000 RUNS=51 node benchmarks/inbox_apply_bench.mjs
import { performance } from "node:perf_hooks";
import { runnerImport } from "vite";
import { median } from "./stats.mjs";

const TASKS = Number(process.env.TASKS ?? 5000);
const BATCH = 50;
const RUNS = Number(process.env.RUNS ?? 31);

const { module: inbox } = await runnerImport("/ui/app/inboxRequests.ts", { logLevel: "error" });

const at = "2026-01-01T00:00:00.000Z";
const projects = Array.from({ length: 20 }, (_, i) => ({
  id: `p${i}`,
  name: `Project ${i}`,
  description: "",
  notes: "",
  color: "#ff6b4a",
  createdAt: at,
}));
const tasks = Array.from({ length: TASKS }, (_, i) => ({
  id: `t${i}`,
  projectId: `p${i % 20}`,
  title: `Task ${i}`,
  note: "",
  dueDate: "",
  priority: "medium",
  completed: i % 3 === 0,
  createdAt: at,
  completedAt: i % 3 === 0 ? at : null,
}));
const workspace = { projects, tasks, notes: [] };

const ACTIONS = ["", "complete", "reopen", "update", "delete", "complete"];
const entries = Array.from({ length: BATCH }, (_, i) => ({
  // Spread over the list, with the last ones naming tasks that don't exist.
  id: i >= BATCH - 5 ? `missing${i}` : `t${Math.floor((i * TASKS) / BATCH)}`,
  action: ACTIONS[i % ACTIONS.length],
  project: i % 4 === 0 ? "project 7" : null,
  title: `Request ${i}`,
  note: null,
  dueDate: i % 2 ? "2026-02-01" : null,
  priority: i % 5 ? " High " : null,
  source: `request-${i}.json`,
}));

const apply = () => inbox.applyInboxEntries(workspace, entries);
for (let i = 0; i < 5; i += 1) apply(); // warm up the JIT
const samples = [];
for (let i = 0; i < RUNS; i += 1) {
  const start = performance.now();
  apply();
  samples.push(performance.now() - start);
}
const { messages } = apply();
console.log(`${BATCH} requests onto ${TASKS} tasks (${messages.length} unapplied), ${RUNS} runs`);
console.log(
  `applyInboxEntries: median ${median(samples).toFixed(2)} ms (min ${Math.min(...samples).toFixed(2)}, max ${Math.max(...samples).toFixed(2)})`,
);

#!/usr/bin/env node
// Time the note editor spends on Markdown for a 2,000-line note: reading it
// into the editor's content and writing it back (done once when a note is
// opened, for the baseline), and writing alone (done after every change).
//
//   node benchmarks/note_markdown_bench.mjs
//   LINES=5000 RUNS=21 node benchmarks/note_markdown_bench.mjs
import { performance } from "node:perf_hooks";
import { median } from "./stats.mjs";

process.env.NODE_ENV ??= "production";
const { runnerImport } = await import("vite");
const { createHeadlessEditor } = await import("@lexical/headless");

const LINES = Number(process.env.LINES ?? 2000);
const RUNS = Number(process.env.RUNS ?? 15);

const { module: md } = await runnerImport("/ui/notes/noteMarkdown.ts", { logLevel: "error" });

const SHAPES = [
  (i) => `## Section ${i} with *emphasis*`,
  (i) => `Paragraph ${i} with **bold**, \`code\`, ~~struck~~, ==marked== and a [link](https://example.com/${i}).`,
  (i) => `- [${i % 3 === 0 ? "x" : " "}] checklist item ${i}`,
  (i) => `    + nested bullet ${i} with snake_case`,
  (i) => `${i}. numbered item ${i}`,
  (i) => `> quoted line ${i}`,
  () => "",
  () => "---",
];
const body = Array.from({ length: LINES }, (_, i) => SHAPES[i % SHAPES.length](i)).join("\n");

function report(label, times) {
  const fmt = (ms) => ms.toFixed(2);
  console.log(`${label.padEnd(28)} median ${fmt(median(times))} ms (min ${fmt(Math.min(...times))}, max ${fmt(Math.max(...times))})`);
}

const load = [];
const write = [];
for (let run = 0; run < RUNS; run += 1) {
  const editor = createHeadlessEditor({ namespace: "tickwell-note", nodes: md.NOTE_NODES, onError: (e) => { throw e; } });
  const t0 = performance.now();
  editor.update(() => md.$readNoteMarkdown(body), { discrete: true });
  editor.read(md.$writeNoteMarkdown);
  const t1 = performance.now();
  editor.read(md.$writeNoteMarkdown);
  const t2 = performance.now();
  load.push(t1 - t0);
  write.push(t2 - t1);
}
console.log(`note: ${LINES} lines, ${body.length} characters, ${RUNS} runs`);
report("load (read + baseline write)", load);
report("write after a change", write);

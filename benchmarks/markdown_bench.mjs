#!/usr/bin/env node
// Time of the note preview for a 2,000-line note: renderBlocks alone (the
// element tree the page hands to React), and with the tree turned into markup
// by react-dom/server as a stand-in for React's own work on it.
//
//   node benchmarks/markdown_bench.mjs
//   LINES=5000 RUNS=51 node benchmarks/markdown_bench.mjs
import { performance } from "node:perf_hooks";
import { median } from "./stats.mjs";

// The page ships React's production build; time that one.
process.env.NODE_ENV ??= "production";
const { runnerImport } = await import("vite");
const react = await import("react");
const server = await import("react-dom/server");

const LINES = Number(process.env.LINES ?? 2000);
const RUNS = Number(process.env.RUNS ?? 31);

// The page's modules are TypeScript with JSX; Vite's module runner loads them as the page build would.
const { module: blocks } = await runnerImport("/ui/notes/blocks.tsx", { logLevel: "error" });

// A note that uses every block and inline form, in a repeating mix.
const SHAPES = [
  (i) => `## Section ${i} with *emphasis*`,
  (i) => `Paragraph ${i} with **bold**, \`code\`, ~~struck~~ and a [link](https://example.com/${i}).`,
  (i) => `- [${i % 3 === 0 ? "x" : " "}] checklist item ${i}`,
  (i) => `- bullet ${i} with ***both*** and an escaped \\* star`,
  (i) => `${i}. numbered item ${i}`,
  (i) => `> quoted line ${i} with [a relative link](./notes/${i}.md)`,
  () => "",
  () => "---",
];
const body = Array.from({ length: LINES }, (_, i) => SHAPES[i % SHAPES.length](i)).join("\n");
const noop = () => {};

function time(fn) {
  for (let i = 0; i < 5; i += 1) fn(); // warm up the JIT
  const samples = [];
  for (let i = 0; i < RUNS; i += 1) {
    const start = performance.now();
    fn();
    samples.push(performance.now() - start);
  }
  return { median: median(samples), min: Math.min(...samples), max: Math.max(...samples) };
}

const fmt = ({ median: m, min, max }) => `median ${m.toFixed(2)} ms (min ${min.toFixed(2)}, max ${max.toFixed(2)})`;

const build = time(() => blocks.renderBlocks(body, noop));
const markup = time(() =>
  server.renderToStaticMarkup(react.createElement(react.Fragment, null, blocks.renderBlocks(body, noop))),
);

console.log(`note: ${LINES} lines, ${body.length} characters, ${RUNS} runs`);
console.log(`renderBlocks:                       ${fmt(build)}`);
console.log(`renderBlocks + renderToStaticMarkup: ${fmt(markup)}`);

// Single long lines that a scan restarting at every candidate would take in
// quadratic time (a pasted blob full of brackets or asterisks).
const LONG = 50_000;
for (const [name, line] of [
  ["unclosed brackets", "[".repeat(LONG)],
  ["unclosed link targets", "[a](b".repeat(LONG / 5)],
  ["asterisks", "*".repeat(LONG)],
]) {
  console.log(`one line of ${LONG} characters, ${name}: ${fmt(time(() => blocks.renderBlocks(line, noop)))}`);
}

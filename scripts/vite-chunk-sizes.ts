// A build plugin that prints what the page costs to load, compressed: the
// initial load (entry scripts, what they import statically, their styles)
// and each part fetched on demand (such as the note editor) beyond that.

import { basename } from "node:path";
import { gzipSync } from "node:zlib";
import type { Plugin, Rolldown } from "vite";
type OutputBundle = Rolldown.OutputBundle;
type OutputChunk = Rolldown.OutputChunk;

export interface ChunkGroupSize {
  name: string;
  files: string[];
  gzipBytes: number;
}

function gzipBytes(bundle: OutputBundle, file: string): number {
  const item = bundle[file];
  if (!item) return 0;
  return gzipSync(item.type === "chunk" ? item.code : item.source).length;
}

/** The files a chunk loads with it: itself, its static imports, and their styles. */
function closure(bundle: OutputBundle, start: string, seen: Set<string>): void {
  if (seen.has(start)) return;
  const chunk = bundle[start];
  if (!chunk || chunk.type !== "chunk") return;
  seen.add(start);
  const css = (chunk as OutputChunk & { viteMetadata?: { importedCss: Set<string> } }).viteMetadata?.importedCss;
  css?.forEach((file) => seen.add(file));
  chunk.imports.forEach((file) => closure(bundle, file, seen));
}

/** The initial load and each on-demand part, in compressed bytes. */
export function measureBundle(bundle: OutputBundle): ChunkGroupSize[] {
  const chunks = Object.values(bundle).filter((item): item is OutputChunk => item.type === "chunk");
  const initial = new Set<string>();
  chunks.filter((c) => c.isEntry).forEach((c) => closure(bundle, c.fileName, initial));
  const sum = (files: Iterable<string>) => [...files].reduce((total, file) => total + gzipBytes(bundle, file), 0);
  const groups: ChunkGroupSize[] = [{ name: "initial load", files: [...initial], gzipBytes: sum(initial) }];
  for (const chunk of chunks.filter((c) => c.isDynamicEntry)) {
    const reach = new Set<string>();
    closure(bundle, chunk.fileName, reach);
    const extra = [...reach].filter((file) => !initial.has(file));
    const name = chunk.facadeModuleId ? basename(chunk.facadeModuleId).replace(/\.[^.]+$/, "") : chunk.name;
    groups.push({ name: `on demand: ${name}`, files: extra, gzipBytes: sum(extra) });
  }
  return groups;
}

export function chunkSizes(): Plugin {
  let groups: ChunkGroupSize[] = [];
  return {
    name: "tickwell-chunk-sizes",
    apply: "build",
    generateBundle(_options, bundle) {
      groups = measureBundle(bundle);
    },
    closeBundle() {
      console.log("\nPage load, gzip:");
      for (const group of groups) {
        console.log(`  ${group.name.padEnd(28)} ${(group.gzipBytes / 1000).toFixed(1).padStart(7)} kB  (${group.files.join(", ")})`);
      }
    },
  };
}

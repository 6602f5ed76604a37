#!/usr/bin/env node
// What the note editor costs to load: builds the page with the notes block
// reachable from its entry (as the workspace view will have it) into a
// scratch folder, and prints the build's own size lines: the initial load and
// the editor chunk fetched when a note is first opened, both gzip.
//
//   node benchmarks/note_editor_chunk.mjs
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { build } from "vite";

const root = resolve(import.meta.dirname, "..");
const outDir = mkdtempSync(join(tmpdir(), "tickwell-chunks-"));
const PROBE = "\0tickwell-notes-probe";

try {
  await build({
    configFile: join(root, "vite.config.ts"),
    logLevel: "warn",
    plugins: [
      {
        name: "tickwell-notes-probe",
        resolveId: (id) => (id === "tickwell-notes-probe" ? PROBE : null),
        load: (id) =>
          id === PROBE
            ? `import ${JSON.stringify(join(root, "ui/main.tsx"))};\nexport { ProjectNotes } from ${JSON.stringify(join(root, "ui/notes/ProjectNotes.tsx"))};\n`
            : null,
      },
    ],
    build: { outDir, emptyOutDir: true, rollupOptions: { input: { index: "tickwell-notes-probe" } } },
  });
} finally {
  rmSync(outDir, { recursive: true, force: true });
}

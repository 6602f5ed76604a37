/// <reference types="vitest/config" />
import { gzipSync } from "node:zlib";
import { defineConfig, type Plugin } from "vite";
import react from "@vitejs/plugin-react";

// Prints what a start of the page loads: the entry chunk, the chunks it
// imports statically and the stylesheets, gzip-compressed. Chunks loaded on
// demand (dynamic imports) are left out.
function initialBundleSize(): Plugin {
  return {
    name: "tickwell-initial-bundle-size",
    apply: "build",
    generateBundle(_options, bundle) {
      const initial = new Set<string>();
      const visit = (name: string) => {
        const item = bundle[name];
        if (!item || initial.has(name)) return;
        initial.add(name);
        if (item.type === "chunk") {
          item.imports.forEach(visit);
          item.viteMetadata?.importedCss.forEach(visit);
        }
      };
      for (const [name, item] of Object.entries(bundle)) if (item.type === "chunk" && item.isEntry) visit(name);
      let bytes = 0;
      for (const name of initial) {
        const item = bundle[name];
        bytes += gzipSync(item.type === "chunk" ? item.code : item.source).length;
      }
      this.info(`initial page bundle: ${(bytes / 1024).toFixed(1)} KB gzip (${initial.size} files)`);
    },
  };
}

// The page is served from memory under the tickwell:// scheme, so every asset
// path must be relative to index.html.
export default defineConfig({
  root: "ui",
  base: "./",
  plugins: [react(), initialBundleSize()],
  build: {
    outDir: "../dist",
    emptyOutDir: true,
  },
  test: {
    root: ".",
    include: ["ui/**/*.test.ts", "ui/**/*.test.tsx", "tests/ui/**/*.test.ts", "tests/ui/**/*.test.tsx"],
    environment: "node",
  },
});

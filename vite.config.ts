/// <reference types="vitest/config" />
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import { chunkSizes } from "./scripts/vite-chunk-sizes.ts";

// The page is served from memory under the tickwell:// scheme, so every asset
// path must be relative to index.html.
export default defineConfig({
  root: "ui",
  base: "./",
  plugins: [react(), chunkSizes()],
  build: {
    outDir: "../dist",
    emptyOutDir: true,
  },
  test: {
    root: ".",
    include: ["ui/**/*.test.ts", "ui/**/*.test.tsx", "tests/ui/**/*.test.ts", "tests/ui/**/*.test.tsx"],
    environment: "node",
    // The page tests render the whole app in jsdom; on a busy two-core
    // machine the first test of a file can take several seconds to start.
    testTimeout: 30_000,
  },
});

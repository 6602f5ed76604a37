#!/usr/bin/env bash
# Prints the benchmark figures: storage in C++, then the page-to-core round
# trip through the real executable. Figures, not pass or fail.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
for bench in "$build"/benchmarks/*_bench; do
  echo "== $(basename "$bench")"
  "$bench"
done
echo "== bridge_roundtrip"
TICKWELL_BIN="$PWD/$build/tickwell" node benchmarks/bridge_roundtrip.mjs
echo "== markdown_bench"
node benchmarks/markdown_bench.mjs
echo "== note_editor_chunk"
node benchmarks/note_editor_chunk.mjs
echo "== note_markdown_bench"
node benchmarks/note_markdown_bench.mjs
echo "== workspace_page"
TICKWELL_BIN="$PWD/$build/tickwell" node benchmarks/workspace_page.mjs
echo "== note_open_bench"
TICKWELL_BIN="$PWD/$build/tickwell" node benchmarks/note_open_bench.mjs

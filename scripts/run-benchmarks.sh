#!/usr/bin/env bash
# Prints the benchmark figures: the C++ benchmarks (storage, update
# verification), then the page-to-core round trip and the update restart
# through the real executable. Figures, not pass or fail.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
for bench in "$build"/benchmarks/*_bench; do
  echo "== $(basename "$bench")"
  "$bench"
done
echo "== bridge_roundtrip"
TICKWELL_BIN="$PWD/$build/tickwell" node benchmarks/bridge_roundtrip.mjs
echo "== inbox_apply_bench"
node benchmarks/inbox_apply_bench.mjs
echo "== markdown_bench"
node benchmarks/markdown_bench.mjs
echo "== note_editor_chunk"
node benchmarks/note_editor_chunk.mjs
echo "== note_markdown_bench"
node benchmarks/note_markdown_bench.mjs
echo "== workspace_page"
TICKWELL_BIN="$PWD/$build/tickwell" node benchmarks/workspace_page.mjs
echo "== page_floor"
TICKWELL_BIN="$PWD/$build/tickwell" node benchmarks/page_floor.mjs
echo "== desktop_startup"
TICKWELL_BIN="$PWD/$build/tickwell" node benchmarks/desktop_startup.mjs
echo "== quick_capture"
TICKWELL_BIN="$PWD/$build/tickwell" node benchmarks/quick_capture.mjs
echo "== update_restart"
TICKWELL_UPDATE_TEST_BIN="$PWD/$build/update-test/tickwell-update-test" \
  TICKWELL_UPDATE_NEXT_BIN="$PWD/$build/update-test/tickwell-update-test-next" \
  TICKWELL_UPDATE_KEYS="$PWD/$build/tests/update-keys" node benchmarks/update_restart.mjs
echo "== note_open_bench"
TICKWELL_BIN="$PWD/$build/tickwell" node benchmarks/note_open_bench.mjs
echo "== notes_panel_bench"
TICKWELL_BIN="$PWD/$build/tickwell" node benchmarks/notes_panel_bench.mjs

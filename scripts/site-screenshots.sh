#!/usr/bin/env bash
# Gathers the screenshots that the metainfo lists under {site}/screenshots/
# from an end-to-end run (build/screenshots/), ready to publish on the site.
# Usage: scripts/site-screenshots.sh [BUILD_DIR] — run `make test` first.
set -euo pipefail
build=${1:-build}
out=$build/site/screenshots
mkdir -p "$out"
while read -r name shot; do
  source=$build/screenshots/$shot.png
  [ -f "$source" ] || { echo "missing $source: run the end-to-end suites first (make test)" >&2; exit 1; }
  cp "$source" "$out/$name.png"
  echo "$out/$name.png"
done <<'LIST'
task-list 1200-list-light
project-notes 1280-notes-panel-light
data-and-updates 1200-settings-top-light
LIST

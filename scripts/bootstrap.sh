#!/usr/bin/env bash
# Installs everything Tickwell needs to build, run and test on Debian 12.
# Idempotent: when every package is present and node_modules matches the
# lock file, it only checks and returns.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev libsqlite3-dev nlohmann-json3-dev libsimdjson-dev
  libgtest-dev googletest libbenchmark-dev
  libdbusmenu-glib-dev libx11-dev dbus-bin
  webkit2gtk-driver xvfb xauth dbus-daemon dbus-x11 x11-utils xdotool
  at-spi2-core gir1.2-atspi-2.0 python3-gi
  weston
  sqlite3
  syncthing
  dpkg-dev file desktop-file-utils appstream lintian
  libsodium-dev libsoup-3.0-dev minisign
  nodejs npm
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    # A newer Node.js from outside Debian satisfies the page build too.
    if { [ "$p" = nodejs ] || [ "$p" = npm ]; } && command -v "${p/nodejs/node}" >/dev/null; then
      continue
    fi
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "bootstrap: installing ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The page's dependencies: reinstall only when the lock file changed since the
# last install.
stamp=node_modules/.tickwell-lock-stamp
if [ ! -f "$stamp" ] || ! cmp -s package-lock.json "$stamp"; then
  npm ci --no-audit --no-fund
  cp package-lock.json "$stamp"
fi

#!/usr/bin/env bash
# Builds the Debian package from an existing build folder (CPack reuses the
# build; nothing is compiled again), unpacks it into a temporary root and
# checks its layout, its control fields, and what desktop-file-validate,
# appstreamcli and lintian say about it.
# Usage: check_package.sh BUILD_DIR. Exit 77 (skipped) without dpkg-deb.
set -euo pipefail
build=$(realpath "$1")
source_dir=$(realpath "$(dirname "$0")/../..")
app_id=com.brindleway.tickwell

if ! command -v dpkg-deb >/dev/null; then
  echo "skipped: dpkg-deb is missing (install dpkg-dev to check the package)"
  exit 77
fi
for tool in cpack desktop-file-validate appstreamcli lintian dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/bootstrap.sh installs it)"; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tickwell-package-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

echo "== building the package"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
debs=("$work"/out/tickwell_*.deb)
[ -f "${debs[0]}" ] || { cat "$work/cpack.log"; echo "FAIL: no package was written"; exit 1; }
deb=${debs[0]}
echo "$(basename "$deb") ($(du -h "$deb" | cut -f1))"

echo "== control fields"
control() { dpkg-deb --field "$deb" "$1"; }
[ "$(control Package)" = tickwell ] || fail "Package is '$(control Package)'"
[ "$(control Version)" = 0.9.0 ] || fail "Version is '$(control Version)'"
depends=$(control Depends)
echo "Depends: $depends"
# Computed from the executable's shared libraries, not written by hand.
for lib in libgtk-3-0 libwebkit2gtk-4.1-0 libsqlite3-0 libc6; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib"
done

echo "== layout"
root=$work/root
dpkg-deb -x "$deb" "$root"
expected=(
  usr/bin/tickwell
  usr/share/applications/$app_id.desktop
  usr/share/metainfo/$app_id.metainfo.xml
  usr/share/icons/hicolor/32x32/apps/$app_id.png
  usr/share/icons/hicolor/128x128/apps/$app_id.png
  usr/share/icons/hicolor/256x256/apps/$app_id.png
  usr/share/icons/hicolor/scalable/apps/$app_id.svg
  usr/share/man/man1/tickwell.1.gz
  usr/share/doc/tickwell/copyright
  usr/share/doc/tickwell/changelog.gz
)
for path in "${expected[@]}"; do
  [ -f "$root/$path" ] || fail "missing /$path"
done
unexpected=$(cd "$root" && find . -type f | sed 's|^\./||' | sort | grep -vxF -f <(printf '%s\n' "${expected[@]}") || true)
[ -z "$unexpected" ] || fail "files nobody asked for: $unexpected"
[ -x "$root/usr/bin/tickwell" ] || fail "/usr/bin/tickwell is not executable"
for size in 32 128 256; do
  file "$root/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png" | grep -q "$size x $size" ||
    fail "the ${size}x${size} icon has another size"
done
version=$(env -u DISPLAY -u DBUS_SESSION_BUS_ADDRESS "$root/usr/bin/tickwell" --version) || fail "tickwell --version failed"
[ "$version" = "Tickwell 0.9.0" ] || fail "tickwell --version says '$version'"
# Without a display the window can't open, but the executable must load its built-in module first.
window=$(env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS timeout 30 "$root/usr/bin/tickwell" 2>&1 || true)
if grep -q "window module" <<<"$window"; then fail "the installed executable can't load its window: $window"; fi
zcat "$root/usr/share/man/man1/tickwell.1.gz" | grep -q '^\.SH SYNOPSIS' || fail "the man page has no synopsis"

echo "== desktop-file-validate"
desktop-file-validate "$root/usr/share/applications/$app_id.desktop" || fail "desktop-file-validate"
grep -qx "Icon=$app_id" "$root/usr/share/applications/$app_id.desktop" || fail "the desktop entry's icon is not $app_id"

echo "== appstreamcli validate --no-net"
appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml" || fail "appstreamcli validate"
# A release build with a web site lists its homepage and the three screenshots there.
cmake -D TEMPLATE="$source_dir/config/$app_id.metainfo.xml.in" -D OUTPUT="$work/site.metainfo.xml" \
  -D SITE=https://tickwell.example/ -P "$source_dir/packaging/metainfo.cmake" || fail "metainfo with a site"
appstreamcli validate --no-net "$work/site.metainfo.xml" || fail "appstreamcli validate (with a site)"
grep -q '<url type="homepage">https://tickwell.example/</url>' "$work/site.metainfo.xml" || fail "no homepage with a site"
[ "$(grep -c '<image type="source">https://tickwell.example/screenshots/' "$work/site.metainfo.xml")" = 3 ] ||
  fail "the metainfo with a site doesn't list three screenshots"
if grep -q 'tickwell.example\|<screenshot' "$root/usr/share/metainfo/$app_id.metainfo.xml"; then
  fail "a build without a site names addresses in its metainfo"
fi

echo "== lintian"
# Errors fail the check; warnings and notes are printed for a reader.
lintian --no-cfg --display-info "$deb" >"$work/lintian.log" 2>&1 || true
cat "$work/lintian.log"
if grep -q '^E: ' "$work/lintian.log"; then fail "lintian reports errors"; fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "the package is complete"

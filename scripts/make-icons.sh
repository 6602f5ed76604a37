#!/usr/bin/env bash
# Regenerates the bundle icons in config/icons from icon.svg. The outputs are
# committed, so this only runs when the drawing changes.
set -euo pipefail
cd "$(dirname "$0")/../config/icons"

# rsvg-convert renders, ImageMagick packs the .ico, png2icns the .icns.
# /usr/bin/convert is named in full: another convert may come first on PATH.
need=()
command -v rsvg-convert >/dev/null || need+=(librsvg2-bin)
[ -x /usr/bin/convert ] || need+=(imagemagick)
command -v png2icns >/dev/null || need+=(icnsutils)
if [ ${#need[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

render() { # size, output
  rsvg-convert --width "$1" --height "$1" --format png icon.svg -o "$work/raw.png"
  # PNG32 pins 8-bit RGBA even where every pixel happens to be opaque.
  /usr/bin/convert "$work/raw.png" -strip "PNG32:$2"
}

for size in 16 24 32 48 64 128 256 512; do
  render "$size" "$work/$size.png"
done

cp "$work/32.png" 32x32.png
cp "$work/128.png" 128x128.png
cp "$work/256.png" 128x128@2x.png

/usr/bin/convert "$work"/{16,24,32,48,64,128,256}.png icon.ico
# png2icns picks the icon type from each image's size.
png2icns icon.icns "$work"/{16,32,48,128,256,512}.png >/dev/null

file 32x32.png 128x128.png 128x128@2x.png icon.ico icon.icns

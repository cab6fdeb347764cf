#!/usr/bin/env bash
# Draws the demo's icons from the demo itself: the star-field frame 88 s in (the star upright in the middle),
# captured on the virtual clock and cut to the 192x192 square around the star; the console's 32x32 icon
# averages it down 6:1, the desktop's icons (packaging/icons/jiverocket-N.png) to each size N. The capture is
# deterministic and the PNGs carry no time stamps, so every run gives the same bytes.
# Usage, from the repository root:
#   bash packaging/icon.sh BUILD_DIR [OUT.png]        the console icon (default packaging/jiverocket.png)
#   bash packaging/icon.sh BUILD_DIR --sizes [DIR]    the desktop icons (default packaging/icons)
set -euo pipefail
build=$(cd "$1" && pwd)
sizes=()
if [ "${2:-}" = --sizes ]; then
  out=${3:-packaging/icons}
  # 192 divides into whole blocks for all but 128, which a box filter of 1.5 pixels averages.
  sizes=(16 24 32 48 64 96 128 192)
else
  out=${2:-packaging/jiverocket.png}
fi
at_ms=88000
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The capture reads data/ from the current folder: the build keeps a copy beside it.
(cd "$build" && ./jiverocket-capture --frames-at "$at_ms" --out "$tmp/frames" --wav /dev/null >/dev/null 2>"$tmp/log") ||
  { cat "$tmp/log" >&2; exit 1; }
frame=$(ls "$tmp"/frames/frame_*.ppm)
# The screen is 320x240 with the picture in rows 20..219; the star's centre is the screen's centre.
png=(-strip -define png:exclude-chunks=date,time,tIME)
if [ ${#sizes[@]} -eq 0 ]; then
  convert "$frame" -crop 192x192+64+24 +repage -filter box -resize 32x32 "${png[@]}" "PNG24:$out"
  echo "$out"
  exit 0
fi
mkdir -p "$out"
for n in "${sizes[@]}"; do
  convert "$frame" -crop 192x192+64+24 +repage -filter box -resize "${n}x${n}" "${png[@]}" "PNG24:$out/jiverocket-$n.png"
  echo "$out/jiverocket-$n.png"
done

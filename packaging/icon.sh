#!/usr/bin/env bash
# Draws the console icon, a 32x32 PNG, from the demo itself: the star-field frame 88 s in (the star upright
# in the middle), captured on the virtual clock, cut to the 192x192 square around the star and averaged
# down 6:1. The capture is deterministic and the PNG carries no time stamps, so every run gives the same bytes.
# Usage, from the repository root: bash packaging/icon.sh BUILD_DIR [OUT.png]   (default packaging/jiverocket.png)
set -euo pipefail
build=$(cd "$1" && pwd)
out=${2:-packaging/jiverocket.png}
at_ms=88000
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The capture reads data/ from the current folder: the build keeps a copy beside it.
(cd "$build" && ./jiverocket-capture --frames-at "$at_ms" --out "$tmp/frames" --wav /dev/null >/dev/null 2>"$tmp/log") ||
  { cat "$tmp/log" >&2; exit 1; }
frame=$(ls "$tmp"/frames/frame_*.ppm)
# The screen is 320x240 with the picture in rows 20..219; the star's centre is the screen's centre.
convert "$frame" -crop 192x192+64+24 +repage -filter box -resize 32x32 -strip \
  -define png:exclude-chunks=date,time,tIME "PNG24:$out"
echo "$out"

#!/usr/bin/env bash
# Draws docs/font.png (the font image, twice the size: ink black, shadow grey, clear white) and
# docs/font_sample.png (sample lines as the text writer draws them, at three moments 140 ms apart).
# Usage: bash tools/fontgen/docs.sh [BUILD_DIR]   (run from the repository root after building)
set -euo pipefail
build=${1:-build}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
png=(-strip -define png:exclude-chunks=date,time)
mkdir -p docs
convert -size 320x384 -depth 8 gray:data/fontti.raw -scale 200% "${png[@]}" docs/font.png
"$build/tools/fontgen/fontgen" --preview data/fontti.raw "$tmp/sample.ppm"
convert "$tmp/sample.ppm" -scale 200% "${png[@]}" docs/font_sample.png

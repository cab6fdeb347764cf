#!/usr/bin/env bash
# Draws docs/pictures.png, the contact sheet of the ten pictures in data/, with the demo's own loader and
# rasteriser, each as its scene places and colours it.
# Usage, from the repository root once BUILD_DIR is built: bash tools/svg2cgm/sheet.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: sheet.sh BUILD_DIR}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$build/tools/svg2cgm/cgmsheet" data "$tmp/sheet.ppm"
mkdir -p docs
convert "$tmp/sheet.ppm" -strip -define png:exclude-chunks=date,time docs/pictures.png

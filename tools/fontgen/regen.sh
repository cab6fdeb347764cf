#!/usr/bin/env bash
# Writes fontti.raw into OUT_DIR from the font shipped in assets/font/ (run from the repository root).
# Usage: bash tools/fontgen/regen.sh OUT_DIR BUILD_DIR
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: bash tools/fontgen/regen.sh OUT_DIR BUILD_DIR" >&2; exit 2; }
out=$1 build=$2
mkdir -p "$out"
"$build/tools/fontgen/fontgen" assets/font/LeagueSpartan-Bold.otf "$out/fontti.raw"

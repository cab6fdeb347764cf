#!/usr/bin/env bash
# Regenerates OUT_DIR/da_zoot.mod from assets/music with the modgen built in BUILD_DIR; run from the top folder.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: bash tools/modgen/regen.sh OUT_DIR BUILD_DIR" >&2
  exit 2
fi
out=$1
build=$2
mkdir -p "$out"
"$build/tools/modgen/modgen" assets/music/instruments.txt assets/music/da_zoot.score "$out/da_zoot.mod" >/dev/null

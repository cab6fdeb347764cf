#!/usr/bin/env bash
# Converts a few hundred of Debian's xfig drawings to clear-text CGM with fig2dev and has the loader and
# the rasteriser take every one (no fault, no hang), then checks a handful primitive by primitive.
# Usage: cgm_realfiles_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
library=/usr/share/xfig/Libraries
program="$build/tests/cgm_realfiles_test"

command -v fig2dev >/dev/null || { echo "fig2dev is missing (Debian package fig2dev)" >&2; exit 1; }
[ -d "$library" ] || { echo "$library is missing (Debian package xfig-libs)" >&2; exit 1; }
[ -x "$program" ] || { echo "$program is not built" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/checked"

# Every fifth drawing in name order, and the map whose border is the longest element (2,529 points).
find "$library" -name '*.fig' | LC_ALL=C sort | awk 'NR % 5 == 1' > "$work/list"
echo "$library/Maps/Asia/russia.fig" >> "$work/list"
n=0
while IFS= read -r fig; do
  n=$((n + 1))
  timeout 20 fig2dev -L cgm "$fig" "$work/$n.cgm" 2>/dev/null || rm -f "$work/$n.cgm"
done < "$work/list"
count=$(find "$work" -maxdepth 1 -name '*.cgm' | wc -l)
echo "converted $count of $n drawings"
[ "$count" -ge 300 ] || { echo "too few drawings converted" >&2; exit 1; }

for fig in DSP/mux Electronic/Schematic/Classic/simple_device-inch/buffer GUI/pbar_l Electronic/Physical/sdi \
           Electrical/receptacle_30amps Optics/Lens/planconcave_medium; do
  fig2dev -L cgm "$library/$fig.fig" "$work/checked/$(basename "$fig").cgm"
done

JR_CGM_FOLDER="$work" timeout 240 ${JR_EMULATOR:-} "$program" --gtest_brief=1

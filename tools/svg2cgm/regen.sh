#!/usr/bin/env bash
# Regenerates the ten CGM pictures and the two line drawings from the art in assets/.
# Usage, from the repository root once BUILD_DIR is built: bash tools/svg2cgm/regen.sh OUT_DIR BUILD_DIR
set -euo pipefail
out=${1:?usage: regen.sh OUT_DIR BUILD_DIR}
build=${2:?usage: regen.sh OUT_DIR BUILD_DIR}
tool=$build/tools/svg2cgm/svg2cgm
pic=assets/pictures
drw=assets/drawings
mkdir -p "$out"

# The star colours fill slots 1..4 of the fish and disco pictures, whose palettes the star field draws with.
stars=(--reserve 255,204,0 --reserve 255,106,0 --reserve 255,45,155 --reserve 42,42,168)

"$tool" stars "$out/stara.cgm" "$out/stara2.cgm"

# Title: the feet zoom out from huge to fill the screen under the title text; the right foot steps up.
feet=$pic/feet_in_sandals_jonadab__01.svg
right=5,6,7,8,9,10,11,12,13,14,15,16,17
"$tool" picture $feet "$out/ankels.cgm" --skip $right --add $feet 1.3 0.32 1.0 28 --add-only $right \
  --rotate -12 --box 0.5 0.5 0.8 0.8

# Fish swim right, 80 pixels wide; fiske2 keeps slots 1..3 for the colours its scene sets there.
"$tool" picture $pic/brown_fish_01.svg "$out/fiske1.cgm" --budget 800 --box 0.5 0.5 0.96 0.96 "${stars[@]}"
"$tool" picture $pic/bofish_massimo_aiello_r.svg "$out/fiske2.cgm" --budget 800 --box 0.5 0.5 0.96 0.96 \
  --reserve 180,255,180 --reserve 150,255,20 --reserve 0,0,0

# Disco: the dancer stands right of centre; the black variant shares the table, dark fills, bright edges.
"$tool" picture $pic/dancer_sketch_erich_schu_01.svg "$out/discoking.cgm" --box 0.5 0.5 0.66 0.8 \
  --recolour 000000=6a1aa0 --dark-edge 30e8ff "${stars[@]}" --dark "$out/discokingblk.cgm"

# Credits: the picture stands left of the credit words.
"$tool" picture $pic/a_man_singing_01.svg "$out/heropic.cgm" --box 0.5 0.5 0.8 0.85 --backdrop e8e2d8 \
  --add $pic/electric_guitar_andrea__01r.svg 0.45 0.8 1.1 -65
"$tool" picture $pic/breakdance_juliane_krug_01.svg "$out/basspal.cgm" --box 0.5 0.5 0.75 0.75 \
  --add $pic/bass_guitar_a.j._ashton_.svg 0.45 0.45 0.9 -60

# Finale: bottles that grow out of the warm background.
"$tool" picture $pic/bottled_drink.svg "$out/bottles.cgm" --box 0.5 0.5 0.9 0.9 \
  --add $pic/bottle_jean_victor_balin_.svg 1.3 0.55 0.9 12 --under $pic/bottled_drink.svg -0.4 0.6 0.8 -15

# Line drawings: about 4,900 segments at 5 ms and 3,600 at 9 ms.
"$tool" drawing $drw/happy_woman_dirk_struve_01.svg "$out/afrogirl.txt" --segments 4850 --box 0.5 0.5 0.95 0.95 \
  --curls 4 0 125
"$tool" drawing $drw/dancer_sketch_erich_schu_01.svg "$out/groovehero.txt" --segments 3550 --box 0.5 0.5 0.95 0.95 \
  --add $drw/guitar_jarno_vasamaa2.svg 0.42 0.62 0.85 -58 --add-only 0,1,2,7,8,9,10,11,12,13,18,21,26,27,28,29,30,31

#!/usr/bin/env bash
# Listening and measuring: renders data/da_zoot.mod through the demo's own mixer (modrender) and through
# openmpt123, prints sox figures for the whole demo and for each scene, and draws a spectrogram.
# usage (from the top folder, after BUILD_DIR is built): bash tools/modgen/render.sh OUT_DIR BUILD_DIR
set -euo pipefail
out=$1
build=$2
mod=data/da_zoot.mod
mkdir -p "$out"
SDL_AUDIODRIVER=dummy "$build/tools/modgen/modrender" "$mod" "$out/da_zoot.wav" >/dev/null
echo "other players (they time rows at 50 ticks a second, the demo at 47):"
xmp --load-only "$mod" 2>&1 | grep -E "Module type|Duration" | sed 's/^/  xmp: /'
openmpt123 --info "$mod" 2>&1 | grep -E "Type|Duration" | sed 's/^/  openmpt123: /'
openmpt123 --quiet --render --force --samplerate 44100 --channels 1 "$mod" >/dev/null 2>&1 || true
[ -f "$mod.wav" ] && mv "$mod.wav" "$out/da_zoot_openmpt.wav"

stats() {  # file, first sample, sample count
  sox "$1" -n trim "${2}s" "${3}s" stats 2>&1 | awk '/Pk lev dB|RMS lev dB|Pk count/ {v = $NF; $NF = ""; printf "%s%s  ", $0, v} END {print ""}'
}
echo "whole demo (positions 0-24):"
sox "$out/da_zoot.wav" -n stats 2>&1 | grep -E "Pk lev|RMS lev|Pk count|Length"
per_position=$((384 * 938))  # 64 rows x 6 ticks x 938 samples
echo "per scene:"
for scene in "0 2 title" "2 2 title-rings" "4 3 drawing" "7 2 kaleidoscope" "9 2 fish-stars" "11 4 greetings" \
             "15 3 disco" "18 3 fish-rings-mosaic" "21 2 credits" "23 2 finale"; do
  set -- $scene
  printf "  %-18s pos %2d-%2d  " "$3" "$1" $(($1 + $2 - 1))
  stats "$out/da_zoot.wav" $(($1 * per_position)) $(($2 * per_position))
done
sox "$out/da_zoot.wav" -n spectrogram -x 1600 -y 400 -t "da_zoot.mod through the demo's mixer" -o "$out/da_zoot_spectrogram.png"
echo "spectrogram: $out/da_zoot_spectrogram.png"

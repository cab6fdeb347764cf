#!/usr/bin/env bash
# Builds the fuzz targets of the CGM reader, the line-drawing reader and the module loader and replayer with
# libFuzzer and the sanitizers, and seeds their corpora with the demo's own files.
#
#   bash fuzz/build.sh [folder]     # default build-fuzz; fuzz/run.sh builds, replays the seeds and fuzzes
# Each target gets its seeds, made anew from data/, in <name>_seeds, and <name>_corpus for what the fuzzer
# finds (kept between runs). Run a target by hand with, for example:
#   build-fuzz/cgm_fuzz -dict=fuzz/cgm.dict build-fuzz/cgm_corpus build-fuzz/cgm_seeds -max_total_time=60
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "${1:-$top/build-fuzz}"
out=$(cd "${1:-$top/build-fuzz}" && pwd)
for name in cgm drawing module; do
  rm -rf "$out/${name}_seeds"
  mkdir -p "$out/${name}_seeds" "$out/${name}_corpus"
done
flags=(-std=c++20 -O1 -g -Wall -Wextra -Werror -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -I"$top/cgm" -I"$top/effects" -I"$top/music" -I"$top/sound")
clang++-14 "${flags[@]}" "$top/fuzz/cgm_fuzz.cpp" "$top/cgm/cgm.cpp" "$top/cgm/cgm_soft.cpp" -o "$out/cgm_fuzz"
clang++-14 "${flags[@]}" "$top/fuzz/drawing_fuzz.cpp" "$top/effects/drawing.cpp" "$top/cgm/cgm_soft.cpp" \
  -o "$out/drawing_fuzz"
clang++-14 "${flags[@]}" "$top/fuzz/module_fuzz.cpp" "$top/music/pt.cpp" "$top/sound/sd_main.cpp" \
  "$top/sound/sd_ns.cpp" "$top/sound/sd_mix.cpp" -o "$out/module_fuzz"
cp "$top"/data/*.cgm "$out/cgm_seeds/"
cp "$top"/data/*.mod "$out/module_seeds/"
# The module target reads its mixer mode from an input's last four bytes: one seed per mode (bit 0 stereo,
# bit 1 8-bit, bit 2 interpolation; the tick cut at 13/31), master volume 64, 44,100 Hz (word 0x6F95).
for mode in 0 1 2 3 4 5 6 7; do
  for mod in "$top"/data/*.mod; do
    { cat "$mod"; printf "\\x$(printf %02x $((104 + mode)))\\x40\\x6f\\x95"; } \
      >"$out/module_seeds/$(basename "$mod" .mod)_mode$mode"
  done
done
cp "$top"/data/*.txt "$out/drawing_seeds/"
echo "built $out/cgm_fuzz, $out/drawing_fuzz and $out/module_fuzz"

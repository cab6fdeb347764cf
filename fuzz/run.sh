#!/usr/bin/env bash
# Builds the three fuzz targets through CMake (JR_FUZZ, with clang), seeds their corpora with the demo's own
# files, replays the seeds once, then fuzzes each target for a while; stops at the first input that faults,
# which libFuzzer leaves in the build folder as crash-*, leak-* or timeout-*.
#
#   bash fuzz/run.sh [seconds a target] [folder]    # defaults 30 and build-fuzz
#   FUZZ_WORKERS=4 bash fuzz/run.sh 3600             # an hour a target, four processes each (libFuzzer's -fork)
# Each target gets its seeds, made anew from data/, in <name>_seeds, and <name>_corpus for what the fuzzer
# finds (kept between runs). Run a target by hand with, for example:
#   build-fuzz/cgm_fuzz -dict=fuzz/cgm.dict build-fuzz/cgm_corpus build-fuzz/cgm_seeds -max_total_time=60
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
mkdir -p "${2:-$top/build-fuzz}"
out=$(cd "${2:-$top/build-fuzz}" && pwd)
workers=${FUZZ_WORKERS:-1}
jobs=${JOBS:-$(nproc)}
names=(cgm drawing module)

# Only the engine's libraries and the targets are built: the tests, benchmarks and tools are left out.
cmake -S "$top" -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="${FUZZ_CXX:-clang++-14}" \
  -DCMAKE_C_COMPILER="${FUZZ_CC:-clang-14}" -DJR_FUZZ=ON -DJR_WERROR=ON -DJR_TESTS=OFF -DJR_BENCH=OFF \
  -DJR_TOOLS=OFF >"$out/configure.log" || { cat "$out/configure.log"; exit 1; }
cmake --build "$out" -j"$jobs" --target "${names[@]/%/_fuzz}"

for name in "${names[@]}"; do
  rm -rf "$out/${name}_seeds"
  mkdir -p "$out/${name}_seeds" "$out/${name}_corpus"
done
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

# The CGM reader gets its keywords. The slowest seed runs in well under a tenth of a second, so an input
# that takes ten is a hang (libFuzzer's own limit, twenty minutes, would outlast the run).
declare -A extra=([cgm]="-dict=$top/fuzz/cgm.dict" [drawing]="" [module]="")
common=(-timeout=10 -artifact_prefix="$out/" -print_final_stats=1)

for name in "${names[@]}"; do
  echo "=== ${name}_fuzz: replaying $(ls "$out/${name}_seeds" | wc -l) seeds ==="
  # Given files rather than folders, libFuzzer runs each once and stops.
  "$out/${name}_fuzz" "${common[@]}" ${extra[$name]} "$out/${name}_seeds"/* 2>"$out/${name}_replay.log" ||
    { tail -40 "$out/${name}_replay.log"; echo "FAIL ${name}_fuzz: a seed faults"; exit 1; }
done

for name in "${names[@]}"; do
  echo "=== ${name}_fuzz: fuzzing for ${seconds} s ==="
  fork=()
  [ "$workers" -gt 1 ] && fork=(-fork="$workers")
  "$out/${name}_fuzz" "${common[@]}" ${extra[$name]} "${fork[@]}" -max_total_time="$seconds" \
    "$out/${name}_corpus" "$out/${name}_seeds" 2>"$out/${name}_fuzz.log" ||
    { tail -60 "$out/${name}_fuzz.log"; echo "FAIL ${name}_fuzz: see $out/${name}_fuzz.log"; exit 1; }
  # the last coverage line: a fork run has no final stats
  grep -E '^#[0-9]+' "$out/${name}_fuzz.log" | tail -1 || true
done
echo "fuzzing passed: seeds replayed, ${seconds} s a target"

#!/usr/bin/env bash
# Builds the three fuzz targets through CMake (JR_FUZZ, with clang), seeds their corpora with the demo's own
# files, replays the seeds once, then fuzzes each target for a while; stops at the first input that faults,
# which libFuzzer leaves in the build folder as crash-*, leak-*, timeout-* or oom-*.
#
#   bash fuzz/run.sh [seconds a target] [folder]    # defaults 30 and build-fuzz
#   FUZZ_WORKERS=8 bash fuzz/run.sh 3600             # an hour a target, eight processes each (libFuzzer's -fork)
#   FUZZ_TARGETS="cgm module" bash fuzz/run.sh       # only these targets (of cgm, drawing, module)
# Each target gets its seeds, made anew from data/, in <name>_seeds, and <name>_corpus for what the fuzzer
# finds (kept between runs). Each target's last line gives its executions and their rate. Run a target by
# hand with, for example:
#   build-fuzz/cgm_fuzz -dict=fuzz/cgm.dict -max_len=36864 build-fuzz/cgm_corpus build-fuzz/cgm_seeds -max_total_time=60
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
mkdir -p "${2:-$top/build-fuzz}"
out=$(cd "${2:-$top/build-fuzz}" && pwd)
workers=${FUZZ_WORKERS:-1}
jobs=${JOBS:-$(nproc)}
read -ra names <<<"${FUZZ_TARGETS:-cgm drawing module}"

# Only the engine's libraries and the targets are built: the tests, benchmarks and tools are left out.
cmake -S "$top" -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="${FUZZ_CXX:-clang++-14}" \
  -DCMAKE_C_COMPILER="${FUZZ_CC:-clang-14}" -DJR_FUZZ=ON -DJR_WERROR=ON -DJR_TESTS=OFF -DJR_BENCH=OFF \
  -DJR_TOOLS=OFF >"$out/configure.log" || { cat "$out/configure.log"; exit 1; }
cmake --build "$out" -j"$jobs" --target "${names[@]/%/_fuzz}"

# Every target's seeds are made, whichever targets run.
for name in cgm drawing module; do
  rm -rf "$out/${name}_seeds"
  mkdir -p "$out/${name}_seeds" "$out/${name}_corpus"
done
# The CGM target renders at the scale the parity of an input's length chooses (fuzz/cgm_fuzz.cpp): each
# picture is given as it is and with a space more at its end.
for cgm in "$top"/data/*.cgm; do
  cp "$cgm" "$out/cgm_seeds/"
  { cat "$cgm"; printf ' '; } >"$out/cgm_seeds/$(basename "$cgm" .cgm)_spaced.cgm"
done
# The module target reads its mixer mode from an input's last four bytes: one seed per mode (bit 0 stereo,
# bit 1 8-bit, bit 2 interpolation; the tick cut at 13/31), master volume 64, 44,100 Hz (word 0x6F95). Such a
# seed holds the module's first 64 KB less the four: all its patterns and its first samples (the loader cuts
# the sample that the end cuts, and the samples after it are empty). The mixer's paths need no sample whole,
# and a long campaign copies, hashes and mutates under a third of the bytes. The module itself is a seed too,
# replayed whole (the fuzzer cuts it to the bound below).
cp "$top"/data/*.mod "$out/module_seeds/"
module_bytes=$((65536 - 4))
for mode in 0 1 2 3 4 5 6 7; do
  for mod in "$top"/data/*.mod; do
    { head -c "$module_bytes" "$mod"; printf "\\x$(printf %02x $((104 + mode)))\\x40\\x6f\\x95"; } \
      >"$out/module_seeds/$(basename "$mod" .mod)_mode$mode"
  done
done
cp "$top"/data/*.txt "$out/drawing_seeds/"

# The CGM reader gets its keywords. The slowest seed runs in well under a tenth of a second, so an input
# that takes ten is a hang (libFuzzer's own limit, twenty minutes, would outlast the run). The inputs are
# bounded: a CGM picture by room for the largest of data/ and for an element over the 4,096 points the reader
# refuses, a drawing by the largest of data/, a module by its seeds' 64 KB (the header and 62 patterns of four
# channels, or the patterns and first samples of the seeds). The replay runs each seed whole.
declare -A extra=([cgm]="-dict=$top/fuzz/cgm.dict" [drawing]="" [module]="")
declare -A bound=([cgm]=36864 [drawing]=49152 [module]=65536)
common=(-timeout=10 -artifact_prefix="$out/" -print_final_stats=1)

for name in "${names[@]}"; do
  echo "=== ${name}_fuzz: replaying $(ls "$out/${name}_seeds" | wc -l) seeds ==="
  # Given files rather than folders, libFuzzer runs each once and stops.
  "$out/${name}_fuzz" "${common[@]}" ${extra[$name]} "$out/${name}_seeds"/* 2>"$out/${name}_replay.log" ||
    { tail -40 "$out/${name}_replay.log"; echo "FAIL ${name}_fuzz: a seed faults"; exit 1; }
done

# A fork run goes on past a timeout or running out of memory unless told not to; either is a fault here.
fork=()
[ "$workers" -gt 1 ] && fork=(-fork="$workers" -ignore_timeouts=0 -ignore_ooms=0)
for name in "${names[@]}"; do
  echo "=== ${name}_fuzz: fuzzing for ${seconds} s on ${workers} process(es) ==="
  started=$(date +%s)
  touch "$out/${name}_started"
  status=0
  "$out/${name}_fuzz" "${common[@]}" ${extra[$name]} -max_len="${bound[$name]}" "${fork[@]}" \
    -max_total_time="$seconds" \
    "$out/${name}_corpus" "$out/${name}_seeds" 2>"$out/${name}_fuzz.log" || status=$?
  # An input that faulted in a process of a fork run is left behind even when the run ends well.
  faults=$(find "$out" -maxdepth 1 \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) \
    -newer "$out/${name}_started" | head -5)
  if [ "$status" -ne 0 ] || [ -n "$faults" ]; then
    tail -60 "$out/${name}_fuzz.log"
    echo "FAIL ${name}_fuzz: see $out/${name}_fuzz.log ${faults//$'\n'/ }"
    exit 1
  fi
  # The executions: a fork run's last coverage line counts them (it has no final stats), a single process's
  # final stats do.
  elapsed=$(($(date +%s) - started))
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/${name}_fuzz.log" | tail -1)
  [ -n "$runs" ] || runs=$(sed -n 's/^#\([0-9]*\):* .*/\1/p' "$out/${name}_fuzz.log" | tail -1)
  grep -E '^#[0-9]+' "$out/${name}_fuzz.log" | tail -1 || true
  echo "${name}_fuzz: ${runs:-0} executions in ${elapsed} s, $((${runs:-0} / (elapsed > 0 ? elapsed : 1))) a second" \
    "on ${workers} process(es)"
done
echo "fuzzing passed: seeds replayed, ${seconds} s a target"

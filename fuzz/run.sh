#!/usr/bin/env bash
# Builds the three fuzz targets, replays their seeds once, then fuzzes each target for a while; stops at the
# first input that faults, which libFuzzer leaves in the build folder as crash-*, leak-* or timeout-*.
#
#   bash fuzz/run.sh [seconds a target] [folder]    # defaults 30 and build-fuzz
#   FUZZ_WORKERS=4 bash fuzz/run.sh 3600             # an hour a target, four processes each (libFuzzer's -fork)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
mkdir -p "${2:-$top/build-fuzz}"
out=$(cd "${2:-$top/build-fuzz}" && pwd)
workers=${FUZZ_WORKERS:-1}
bash "$top/fuzz/build.sh" "$out"

# The CGM reader gets its keywords. The slowest seed runs in well under a tenth of a second, so an input
# that takes ten is a hang (libFuzzer's own limit, twenty minutes, would outlast the run).
declare -A extra=([cgm]="-dict=$top/fuzz/cgm.dict" [drawing]="" [module]="")
common=(-timeout=10 -artifact_prefix="$out/" -print_final_stats=1)

for name in cgm drawing module; do
  echo "=== ${name}_fuzz: replaying $(ls "$out/${name}_seeds" | wc -l) seeds ==="
  # Given files rather than folders, libFuzzer runs each once and stops.
  "$out/${name}_fuzz" "${common[@]}" ${extra[$name]} "$out/${name}_seeds"/* 2>"$out/${name}_replay.log" ||
    { tail -40 "$out/${name}_replay.log"; echo "FAIL ${name}_fuzz: a seed faults"; exit 1; }
done

for name in cgm drawing module; do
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

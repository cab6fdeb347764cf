#!/usr/bin/env bash
# The x86 instruction-count benchmark: the same whole-demo driver as the ARM one (armbench/), built for this
# machine (build-x86-bench/) and run under callgrind, which dumps its count at every frame's start and end.
# Prints per scene the median and the heaviest frame, the audio's instructions per output sample and the
# heaviest frame's top functions (their own instructions, without those of the functions they call).
#   bash tools/x86-bench.sh [--every N] [--top N] [--doc]
# --every N counts only every Nth frame's picture (the sound is rendered in full). Counts are callgrind's
# instructions executed (Ir); two runs print the same numbers. A whole run takes a few minutes. The figures are
# bench/report's (bench_report x86); this script builds, runs and installs.
set -euo pipefail
cd "$(dirname "$0")/.."
every=1
top=12
doc=0
while [ $# -gt 0 ]; do
  case "$1" in
    --every) every=$2; shift 2 ;;
    --top) top=$2; shift 2 ;;
    --doc) doc=1; shift ;;
    *) echo "usage: bash tools/x86-bench.sh [--every N] [--top N] [--doc]" >&2; exit 2 ;;
  esac
done
dir=build-x86-bench
jobs=${JOBS:-6}
. tools/lib/packages.sh
. tools/lib/doc_table.sh
jr_install $(jr_group measure) >&2 || exit 1
# The build's output is shown only when it fails.
if ! { cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJR_TESTS=OFF -DJR_BENCH=OFF -DJR_TOOLS=OFF \
         -DJR_ARM_BENCH=ON &&
       cmake --build "$dir" -j"$jobs" --target arm_bench_driver bench_report demo_data; } > "$dir.log" 2>&1; then
  cat "$dir.log" >&2
  exit 1
fi
rm -f "$dir.log"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A fixed environment: the counts repeat exactly. Names are written out in every dump, so that each reads
# alone.
(cd "$dir" && env -i SDL_VIDEODRIVER=dummy valgrind --tool=callgrind --compress-strings=no --compress-pos=no \
  --callgrind-out-file="$work/cg" --dump-before=arm_bench_frame_begin --dump-before=arm_bench_idle \
  ./arm_bench_driver --every "$every" > "$work/frames.txt" 2> "$work/valgrind.log")

commit=$(git rev-parse --short HEAD 2>/dev/null || echo unknown)
[ -z "$(git status --porcelain -- cgm effects music sound shell armbench bench/arm 2>/dev/null)" ] || commit="$commit+changes"
# The report: a dump made at a frame's end holds that frame; every other one (after the first, which holds the
# start-up) holds audio buffers and the loop between them; the heaviest frame's functions with their own
# instructions.
"$dir/bench_report" x86 "$work/frames.txt" "$work/cg" --top "$top" --every "$every" --commit "$commit" > "$work/report.txt"
# --doc puts the report into docs/benchmarks.md as a block, with the commit it measured in its first line.
if [ "$doc" = 1 ]; then
  { echo '```'; cat "$work/report.txt"; echo '```'; } | jr_doc_table docs/benchmarks.md x86-bench
else
  cat "$work/report.txt"
fi

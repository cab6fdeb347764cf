#!/usr/bin/env bash
# The music instruction-count benchmark: renders data/da_zoot.mod (44,100 Hz mono, 16-bit) through our music
# path with the plain and the interpolating mixer and through Debian's libxmp (nearest and linear), each
# under callgrind counting only the rendering, and prints instructions per output sample and our ratios.
#   bash tools/music-bench.sh [--seconds N] [--doc]
# --doc writes the table into docs/benchmarks.md. Counts are callgrind's instructions executed (Ir) and
# repeat exactly; the replayer's work is in ours as libxmp's is in its own. The figures are bench/report's
# (bench_report music); this script builds and runs.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=120
doc=0
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --doc) doc=1; shift ;;
    *) echo "usage: bash tools/music-bench.sh [--seconds N] [--doc]" >&2; exit 2 ;;
  esac
done
dir=build-music-bench
jobs=${JOBS:-6}
. tools/lib/packages.sh
jr_install $(jr_group measure) >&2 || exit 1
if ! { cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJR_TESTS=OFF -DJR_BENCH=ON -DJR_TOOLS=OFF &&
       cmake --build "$dir" -j"$jobs" --target music_count bench_report; } > "$dir.log" 2>&1; then
  cat "$dir.log" >&2
  exit 1
fi
rm -f "$dir.log"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
commit=$(git rev-parse --short HEAD 2>/dev/null || echo unknown)
[ -z "$(git status --porcelain -- music sound bench/music_count.cpp 2>/dev/null)" ] || commit="$commit+changes"
for mode in plain linear xmp-nearest xmp-linear; do
  env -i valgrind --tool=callgrind --callgrind-out-file="$work/$mode.cg" --toggle-collect=music_count_render \
    "$dir/bench/music_count" "$mode" data/da_zoot.mod "$seconds" > "$work/$mode.out" 2> "$work/$mode.log" ||
    { cat "$work/$mode.log" >&2; exit 1; }
done
form=()
[ "$doc" = 1 ] && form=(--markdown)
"$dir/bench_report" music "$work" "$seconds" "${form[@]}" --commit "$commit" --module data/da_zoot.mod > "$work/report.txt"
if [ "$doc" = 1 ]; then
  . tools/lib/doc_table.sh
  jr_doc_table docs/benchmarks.md music-bench < "$work/report.txt"
else
  cat "$work/report.txt"
fi

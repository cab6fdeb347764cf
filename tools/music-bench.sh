#!/usr/bin/env bash
# The music instruction-count benchmark: renders data/da_zoot.mod (44,100 Hz mono, 16-bit) through our music
# path with the plain and the interpolating mixer and through Debian's libxmp (nearest and linear), each
# under callgrind counting only the rendering, and prints instructions per output sample and our ratios.
#   bash tools/music-bench.sh [--seconds N] [--doc]
# --doc writes the table into docs/benchmarks.md. Counts are callgrind's instructions executed (Ir) and
# repeat exactly; the replayer's work is in ours as libxmp's is in its own.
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
if ! command -v valgrind >/dev/null; then
  if [ "$(id -u)" -ne 0 ]; then echo "Run as root first: apt-get install -y valgrind" >&2; exit 1; fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends valgrind
fi
if ! { cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJR_TESTS=OFF -DJR_BENCH=ON -DJR_TOOLS=OFF &&
       cmake --build "$dir" -j"$jobs" --target music_count; } > "$dir.log" 2>&1; then
  cat "$dir.log" >&2
  exit 1
fi
rm -f "$dir.log"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
commit=$(git rev-parse --short HEAD 2>/dev/null || echo unknown)
[ -z "$(git status --porcelain -- music sound bench/music_count.cpp 2>/dev/null)" ] || commit="$commit+changes"
declare -A per
for mode in plain linear xmp-nearest xmp-linear; do
  samples=$(env -i valgrind --tool=callgrind --callgrind-out-file="$work/$mode.cg" \
              --toggle-collect=music_count_render "$dir/bench/music_count" "$mode" data/da_zoot.mod "$seconds" \
              2> "$work/$mode.log" | awk '$1 == "samples" { print $2 }')
  [ -n "$samples" ] || { cat "$work/$mode.log" >&2; exit 1; }
  total=$(awk '$1 == "totals:" { print $2 }' "$work/$mode.cg")
  per[$mode]=$(awk -v t="$total" -v s="$samples" 'BEGIN { printf "%.2f", t / s }')
done
{
  echo '```'
  echo "instructions per output sample (callgrind Ir), data/da_zoot.mod, first $seconds s, commit $commit"
  printf '%-26s %8s\n' "ours, plain" "${per[plain]}" "ours, interpolating" "${per[linear]}" \
    "libxmp, nearest" "${per[xmp-nearest]}" "libxmp, linear" "${per[xmp-linear]}"
  awk -v a="${per[plain]}" -v b="${per[xmp-nearest]}" -v c="${per[linear]}" -v d="${per[xmp-linear]}" \
    'BEGIN { printf "ours / libxmp: plain %.3f of nearest, interpolating %.3f of linear\n", a / b, c / d }'
  echo '```'
} > "$work/report.txt"
if [ "$doc" = 1 ]; then
  . tools/lib/doc_table.sh
  jr_doc_table docs/benchmarks.md music-bench < "$work/report.txt"
else
  sed '1d;$d' "$work/report.txt"
fi

#!/usr/bin/env bash
# The x86 instruction-count benchmark: the same whole-demo driver as the ARM one (armbench/), built for this
# machine (build-x86-bench/) and run under callgrind, which dumps its count at every frame's start and end.
# Prints per scene the median and the heaviest frame, the audio's instructions per output sample and the
# heaviest frame's top functions (their own instructions, without those of the functions they call).
#   bash tools/x86-bench.sh [--every N] [--top N] [--doc]
# --every N counts only every Nth frame's picture (the sound is rendered in full). Counts are callgrind's
# instructions executed (Ir); two runs print the same numbers. A whole run takes a few minutes.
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
if ! command -v valgrind >/dev/null || ! command -v gawk >/dev/null || ! command -v cmake >/dev/null; then
  if [ "$(id -u)" -ne 0 ]; then echo "Run as root first: apt-get install -y valgrind gawk cmake" >&2; exit 1; fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends valgrind gawk cmake
fi
# The build's output is shown only when it fails.
if ! { cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJR_TESTS=OFF -DJR_BENCH=OFF -DJR_TOOLS=OFF \
         -DJR_ARM_BENCH=ON &&
       cmake --build "$dir" -j"$jobs" --target arm_bench_driver demo_data; } > "$dir.log" 2>&1; then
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
# A dump made at a frame's end holds that frame; every other one (after the first, which holds the start-up)
# holds audio buffers and the loop between them.
ls "$work" | grep -E '^cg\.[0-9]+$' | sort -t. -k2 -n | sed "s|^|$work/|" > "$work/dumps.txt"
{
gawk -v top="$top" -v every="$every" -v commit="$commit" '
  FILENAME ~ /frames.txt$/ { if ($1 == "frame") { frameno[nf] = $2; scene[nf++] = $8 } else if ($1 == "samples") samples = $2; next }
  FNR == 1 { file++; isframe = (prev ~ /frame_begin/); if (isframe) fi[nc] = FILENAME }
  /^desc: Trigger/ { trig = $0 }
  /^totals:/ { if (isframe) count[nc++] = $2; else if (file > 1) other += $2 }
  ENDFILE { prev = trig }
  function sortnum(a, n,   i, j, t) { for (i = 1; i < n; i++) { t = a[i]; for (j = i - 1; j >= 0 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t } }
  END {
    if (nf != nc) { print "frames and counts do not match: " nf " and " nc > "/dev/stderr"; exit 1 }
    heaviest = 0
    for (i = 0; i < nc; i++) if (count[i] > count[heaviest]) heaviest = i
    printf "x86 instructions (callgrind Ir), commit %s%s\n", commit, (every > 1 ? ", every " every "th frame" : "")
    printf "%-6s %7s %12s %12s\n", "scene", "frames", "median", "heaviest"
    for (s = 1; s <= 10; s++) {
      k = 0; split("", v)
      for (i = 0; i < nc; i++) if (scene[i] == s) v[k++] = count[i]
      sortnum(v, k)
      printf "%-6d %7d %12d %12d\n", s, k, k ? v[int((k - 1) / 2)] : 0, k ? v[k - 1] : 0
    }
    for (i = 0; i < nc; i++) a[i] = count[i]
    sortnum(a, nc)
    printf "%-6s %7d %12d %12d\n", "all", nc, a[int((nc - 1) / 2)], a[nc - 1]
    printf "audio and the loop between frames: %.2f per output sample (%d samples)\n", samples ? other / samples : 0, samples
    printf "heaviest frame: frame %d (scene %d), %d; top functions (their own instructions):\n", frameno[heaviest], scene[heaviest], count[heaviest]
    print fi[heaviest] > "/dev/stderr"
  }' "$work/frames.txt" $(cat "$work/dumps.txt") 2> "$work/heaviest.txt"
# The heaviest frame's own instructions per function: cost lines belong to the function named last, and the
# line after a call holds the call's inclusive cost, which is left out.
gawk '/^fn=/ { fn = substr($0, 4); next } /^calls=/ { skip = 1; next }
  /^(0x)?[0-9+-]/ { if (skip) { skip = 0; next } self[fn] += $NF }
  END { for (f in self) printf "%12d  %s\n", self[f], f }' "$(cat "$work/heaviest.txt")" | sort -rn | head -n "$top"
} > "$work/report.txt"
# --doc puts the report into docs/benchmarks.md as a block, with the commit it measured in its first line.
if [ "$doc" = 1 ]; then
  . tools/lib/doc_table.sh
  { echo '```'; cat "$work/report.txt"; echo '```'; } | jr_doc_table docs/benchmarks.md x86-bench
else
  cat "$work/report.txt"
fi

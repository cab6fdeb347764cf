#!/usr/bin/env bash
# The ARM instruction-count benchmark: builds the demo for ARM (build-arm-bench/), runs the whole demo on the
# capture's virtual clock under qemu-arm with a counting plugin, and prints per scene the median and the
# heaviest frame, the start-up cost, the audio cost per output sample and the heaviest frame's top functions.
#   bash tools/arm-bench.sh [--every N] [--markdown | --doc] [--top N]
# --every N counts only every Nth frame's picture (the sound is rendered in full); --markdown prints the
# table of docs/benchmarks.md, --doc writes it there. Counts are executed guest instructions; two runs print
# the same numbers. The figures are bench/report's (bench_report arm); this script builds, runs and installs.
set -euo pipefail
cd "$(dirname "$0")/.."
every=1
markdown=0
doc=0
top=12
while [ $# -gt 0 ]; do
  case "$1" in
    --every) every=$2; shift 2 ;;
    --markdown) markdown=1; shift ;;
    --doc) markdown=1; doc=1; shift ;;
    --top) top=$2; shift 2 ;;
    *) echo "usage: bash tools/arm-bench.sh [--every N] [--markdown | --doc] [--top N]" >&2; exit 2 ;;
  esac
done
dir=build-arm-bench
jobs=${JOBS:-6}

# The cross compiler, qemu and the armel sysroot come from the ARM test script's set-up; the counting plugin
# needs the dynamically linked qemu (the static one cannot load plugins) and a host C compiler, the reporter
# a host C++ build.
. tools/lib/packages.sh
. tools/lib/doc_table.sh
jr_install $(jr_group measure) >&2 || exit 1
ARM_SETUP_ONLY=1 bash tools/arm-test.sh >&2
root=$(pwd)/build-arm/sysroot

if [ "$dir/CMakeCache.txt" -ot cmake/arm-linux-gnueabi.cmake ]; then rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"; fi
mkdir -p "$dir" "$dir-report"
# The static link warns about SDL's dlopen; the builds' output is shown only when one fails.
if ! { cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabi.cmake -DJR_ARM_SYSROOT="$root" \
         -DJR_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJR_TESTS=OFF -DJR_BENCH=OFF -DJR_TOOLS=OFF \
         -DJR_ARM_BENCH=ON &&
       cmake --build "$dir" -j"$jobs" --target arm_bench_driver demo_data &&
       cmake -S . -B "$dir-report" -DJR_WERROR=ON -DJR_TESTS=OFF -DJR_BENCH=OFF -DJR_TOOLS=OFF &&
       cmake --build "$dir-report" -j"$jobs" --target bench_report; } > "$dir/build.log" 2>&1; then
  cat "$dir/build.log" >&2
  exit 1
fi
gcc -O2 -Wall -Wextra -Werror -shared -fPIC -o "$dir/count_plugin.so" bench/arm/count_plugin.c
report=$dir-report/bench_report

# The function map: every function of the program with its end, marked as the program's own code (from the
# engine's libraries and the driver), a library function, or a marker.
nm=arm-linux-gnueabi-nm
for a in "$dir"/shell/libshell.a "$dir"/effects/libeffects.a "$dir"/cgm/libcgm.a "$dir"/music/libmusic.a \
         "$dir"/sound/libsound.a "$dir"/armbench/CMakeFiles/arm_bench_driver.dir/*.o; do
  $nm --defined-only "$a" 2>/dev/null || true
done > "$dir/own.nm"
$nm -n -S --defined-only "$dir/arm_bench_driver" > "$dir/program.nm"
"$report" map "$dir/program.nm" "$dir/own.nm" > "$dir/functions.map"

# A fixed environment and program path: the stack qemu lays out, and so every count, is the same each run.
(cd "$dir" && env -i SDL_VIDEODRIVER=dummy qemu-arm -plugin ./count_plugin.so,map=functions.map,out=counts.txt \
  ./arm_bench_driver --every "$every" > frames.txt)

commit=$(git rev-parse --short HEAD 2>/dev/null || echo unknown)
[ -z "$(git status --porcelain -- cgm effects music sound shell armbench bench/arm 2>/dev/null)" ] || commit="$commit+changes"
form=()
[ "$markdown" = 1 ] && form=(--markdown)
"$report" arm "$dir/frames.txt" "$dir/counts.txt" "${form[@]}" --top "$top" --every "$every" --commit "$commit" |
  if [ "$doc" = 1 ]; then jr_doc_table docs/benchmarks.md arm-bench; else cat; fi

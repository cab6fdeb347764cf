#!/usr/bin/env bash
# The ARM instruction-count benchmark: builds the demo for ARM (build-arm-bench/), runs the whole demo on the
# capture's virtual clock under qemu-arm with a counting plugin, and prints per scene the median and the
# heaviest frame, the start-up cost, the audio cost per output sample and the heaviest frame's top functions.
#   bash tools/arm-bench.sh [--every N] [--markdown | --doc] [--top N]
# --every N counts only every Nth frame's picture (the sound is rendered in full); --markdown prints the
# table of docs/benchmarks.md, --doc writes it there. Counts are executed guest instructions; two runs print
# the same numbers.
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
# needs the dynamically linked qemu (the static one cannot load plugins) and a host C compiler.
ARM_SETUP_ONLY=1 bash tools/arm-test.sh >&2
if ! command -v qemu-arm >/dev/null || ! command -v gcc >/dev/null || ! command -v gawk >/dev/null; then
  if [ "$(id -u)" -ne 0 ]; then echo "Run as root first: apt-get install -y qemu-user gcc gawk" >&2; exit 1; fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends qemu-user gcc gawk
fi
root=$(pwd)/build-arm/sysroot

if [ "$dir/CMakeCache.txt" -ot cmake/arm-linux-gnueabi.cmake ]; then rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"; fi
mkdir -p "$dir"
# The static link warns about SDL's dlopen; the build's output is shown only when it fails.
if ! { cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabi.cmake -DJR_ARM_SYSROOT="$root" \
         -DJR_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJR_TESTS=OFF -DJR_BENCH=OFF -DJR_TOOLS=OFF \
         -DJR_ARM_BENCH=ON &&
       cmake --build "$dir" -j"$jobs" --target arm_bench_driver demo_data; } > "$dir/build.log" 2>&1; then
  cat "$dir/build.log" >&2
  exit 1
fi
gcc -O2 -Wall -Wextra -Werror -shared -fPIC -o "$dir/count_plugin.so" bench/arm/count_plugin.c

# The function map: every function of the program with its end, marked as the program's own code (from the
# engine's libraries and the driver), a library function, or a marker.
nm=arm-linux-gnueabi-nm
own=$(for a in "$dir"/shell/libshell.a "$dir"/effects/libeffects.a "$dir"/cgm/libcgm.a "$dir"/music/libmusic.a \
        "$dir"/sound/libsound.a "$dir"/armbench/CMakeFiles/arm_bench_driver.dir/*.o; do
        $nm --defined-only "$a" 2>/dev/null | awk '$2 ~ /^[TtWw]$/ {print $3}'; done | sort -u)
$nm -n -S --defined-only "$dir/arm_bench_driver" | gawk -v own="$own" '
  BEGIN { n = split(own, names, "\n"); for (i = 1; i <= n; i++) mine[names[i]] = 1 }
  NF == 4 && $3 ~ /^[TtWw]$/ { addr = strtonum("0x" $1); if (addr in seen) next; seen[addr] = 1
    k = "L"
    if ($4 in mine) k = "E"
    if ($4 == "arm_bench_startup_done") k = "S"; if ($4 == "arm_bench_audio_begin") k = "A"
    if ($4 == "arm_bench_frame_begin") k = "F"; if ($4 == "arm_bench_idle") k = "I"
    printf "%x %x %s %s\n", addr, addr + strtonum("0x" $2), k, $4 }
  NF == 3 && $2 ~ /^[TtWw]$/ { addr = strtonum("0x" $1); if (addr in seen) next; seen[addr] = 1
    printf "%x 0 L %s\n", addr, $3 }' |
  gawk '{ line[NR] = $0; s[NR] = $1; e[NR] = $2 } END {
    # A function without a size ends where the next one begins.
    for (i = 1; i <= NR; i++) { if (e[i] == "0") { split(line[i], f, " "); f[2] = (i < NR) ? s[i + 1] : sprintf("%x", strtonum("0x" s[i]) + 4)
      print f[1], f[2], f[3], f[4] } else print line[i] } }' > "$dir/functions.map"

# A fixed environment and program path: the stack qemu lays out, and so every count, is the same each run.
(cd "$dir" && env -i SDL_VIDEODRIVER=dummy qemu-arm -plugin ./count_plugin.so,map=functions.map,out=counts.txt \
  ./arm_bench_driver --every "$every" > frames.txt)

commit=$(git rev-parse --short HEAD 2>/dev/null || echo unknown)
[ -z "$(git status --porcelain -- cgm effects music sound shell armbench bench/arm 2>/dev/null)" ] || commit="$commit+changes"
gawk -v markdown="$markdown" -v top="$top" -v every="$every" -v commit="$commit" '
  BEGIN { nf = 0; nc = 0; nfn = 0 }
  FILENAME ~ /frames.txt$/ { if ($1 == "frame") { frameno[nf] = $2; scene[nf++] = $8 } else if ($1 == "samples") samples = $2; next }
  $1 == "startup" { startup = $2 } $1 == "audio" { audio += $2; buffers++ }
  $1 == "frame" { count[nc++] = $2 } $1 == "heaviest" { heaviest = $2 }
  $1 == "fn" && nfn < top { fn_total[nfn] = $2; fn_self[nfn] = $3; fn_name[nfn++] = $4 }
  function sortnum(a, n,   i, j, t) { for (i = 1; i < n; i++) { t = a[i]; for (j = i - 1; j >= 0 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t } }
  function m(x) { return sprintf("%.2f M", x / 1e6) }
  END {
    if (nf != nc) { print "frames and counts do not match: " nf " and " nc > "/dev/stderr"; exit 1 }
    all_max = 0
    for (s = 1; s <= 10; s++) {
      k = 0; split("", v)
      for (i = 0; i < nc; i++) if (scene[i] == s) v[k++] = count[i]
      sortnum(v, k); n[s] = k; med[s] = k ? v[int((k - 1) / 2)] : 0; mx[s] = k ? v[k - 1] : 0
    }
    for (i = 0; i < nc; i++) a[i] = count[i]
    sortnum(a, nc); median = a[int((nc - 1) / 2)]; hmax = a[nc - 1]
    per = samples ? audio / samples : 0
    if (markdown) {
      print "| scene | frames | median frame | heaviest frame |"; print "|---|---:|---:|---:|"
      for (s = 1; s <= 10; s++) printf "| %d | %d | %s | %s |\n", s, n[s], m(med[s]), m(mx[s])
      printf "| all | %d | %s | %s |\n\n", nc, m(median), m(hmax)
      printf "Start-up (everything before the first frame) %s; audio %.1f instructions per output sample. Heaviest frame: frame %d (scene %d), where", m(startup), per, frameno[heaviest], scene[heaviest]
      for (i = 0; i < nfn && i < 5; i++) printf "%s `%s` %s", (i ? "," : ""), fn_name[i], m(fn_total[i])
      printf " (with the library code each calls). Measured at commit %s%s.\n", commit, (every > 1 ? ", every " every "th frame" : "")
    } else {
      printf "ARM instructions (executed guest instructions under qemu-arm), commit %s%s\n", commit, (every > 1 ? ", every " every "th frame" : "")
      printf "%-6s %7s %12s %12s\n", "scene", "frames", "median", "heaviest"
      for (s = 1; s <= 10; s++) printf "%-6d %7d %12d %12d\n", s, n[s], med[s], mx[s]
      printf "%-6s %7d %12d %12d\n", "all", nc, median, hmax
      printf "start-up (before the first frame): %d\n", startup
      printf "audio: %d in %d buffers, %d samples: %.2f per output sample\n", audio, buffers, samples, per
      printf "heaviest frame: frame %d (scene %d), %d; top functions (total with the library code they call, self):\n", frameno[heaviest], scene[heaviest], count[heaviest]
      for (i = 0; i < nfn; i++) printf "  %10d %10d  %s\n", fn_total[i], fn_self[i], fn_name[i]
    }
  }' "$dir/frames.txt" "$dir/counts.txt" | arm-linux-gnueabi-c++filt |
  # The table names functions without their parameter lists.
  if [ "$markdown" = 1 ]; then sed 's/`\([^`(]*\)([^`]*)`/`\1`/g'; else cat; fi |
  if [ "$doc" = 1 ]; then . tools/lib/doc_table.sh; jr_doc_table docs/benchmarks.md arm-bench; else cat; fi

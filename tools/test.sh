#!/usr/bin/env bash
# Set-up, then build and run the whole test suite: plain, under AddressSanitizer + UndefinedBehaviorSanitizer,
# under ThreadSanitizer, built with clang (with a short fuzzing run), built for 32-bit ARM and run under qemu, and
# the console program, under qemu's user-mode ARMv4T core and booted on a kernel.
# The plain build's unit tests run first, so that a broken unit fails within minutes.
#   bash tools/test.sh           # every suite
#   bash tools/test.sh --fast    # only the packages to build and test, one build (build-unit/), the unit tests
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
fast=0
case "${1:-}" in
  "") ;;
  --fast) fast=1 ;;
  *) echo "usage: bash tools/test.sh [--fast]" >&2; exit 2 ;;
esac

if [ $fast -eq 1 ]; then
  . tools/lib/packages.sh
  jr_install "${jr_packages_build[@]}" "${jr_packages_test[@]}"
  # A folder of its own: the tools and benchmarks, which need more packages, stay out of it.
  echo "=== build-unit ==="
  cmake -S . -B build-unit -DJR_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJR_TOOLS=OFF -DJR_BENCH=OFF
  cmake --build build-unit -j"$jobs"
  (cd build-unit && ctest --output-on-failure -j"$jobs" -L unit)
  echo "unit tests passed"
  exit 0
fi
bash tools/setup.sh test

run_suite() {  # build-dir, ctest label filter, cmake options...
  local dir=$1 filter=$2
  shift 2
  echo "=== $dir ==="
  cmake -S . -B "$dir" -DJR_WERROR=ON "$@"
  cmake --build "$dir" -j"$jobs"
  (cd "$dir" && ctest --output-on-failure -j"$jobs" $filter)
}

# The unit tier first, then everything else of the plain build; the browser test (label web) runs here only.
# Tests and benchmarks are asked for, since play.sh may have configured build/ without them on a machine set
# up for playing alone.
run_suite build "-L unit" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJR_TESTS=ON -DJR_BENCH=ON -DJR_WEB_TEST=ON
(cd build && ctest --output-on-failure -j"$jobs" -LE unit)
# The sanitizer builds skip the long whole-demo runs, which the plain build has already made. The ASan build
# looks for leaks too: every test gives back what it loads.
ASAN_OPTIONS=detect_leaks=1 run_suite build-asan "-LE long" -DCMAKE_BUILD_TYPE=Debug -DJR_SANITIZE=ON -DJR_BENCH=OFF
run_suite build-tsan "-LE long" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJR_TSAN=ON -DJR_BENCH=OFF
# clang: the tree builds warning-free with clang too (the long runs skipped); the fuzz targets, clang-only,
# replay their seeds and each fuzz for 30 s with one process.
run_suite build-clang "-LE long" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14
echo "=== build-clang-fuzz ==="
bash fuzz/run.sh 30 build-clang-fuzz
# 32-bit ARM: unsigned char, 32-bit long, soft float; tools/arm-test.sh fetches the armel libraries itself.
echo "=== build-arm ==="
JOBS=$jobs bash tools/arm-test.sh -LE long
# The console: the static ARMv4T program on musl, from a toolchain made of Debian's source packages and cached
# outside the tree (tools/console.sh); its suite runs under qemu's ARMv4T core.
echo "=== build-console ==="
JOBS=$jobs bash tools/console.sh -LE long
# The same program booted on a real kernel under full-system qemu: the kernel is built once into the console
# cache (tools/boot.sh), then the boot test, a long one that the suite above leaves out, plays the demo on it.
echo "=== boot ==="
JOBS=$jobs bash tools/boot.sh --kernel-only >/dev/null
(cd build-console && ctest --output-on-failure -R '^boot_test$')
# The console program once more under qemu's ARMv4T core, the whole demo with its system calls traced: its
# sound into a file against the capture's, and the hand-over to the menu.
echo "=== console, the whole demo ==="
(cd build-console && ctest --output-on-failure -R '^console_long_test$')
echo "all suites passed"

#!/usr/bin/env bash
# Builds the release into dist/ and checks it: the .deb and the .tar.gz for x86-64 (from build/), the
# .tar.gz for armel (from the ARM build in build-arm/), the console folder as a .zip (from the static ARMv4T
# build in build-console/, which tools/console.sh makes) and the page as a .zip (from build-web/), then
# prints their names. docs/release.md describes what each one holds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh release
jobs=${JOBS:-$(nproc)}
out=dist
version=$(sed -n 's/^project(jiverocket VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

echo "=== build ==="
cmake -S . -B build -DJR_WERROR=ON -DJR_TESTS=ON
cmake --build build -j"$jobs"
echo "=== build-arm ==="
# The ARM build and its libraries; its tests are tools/test.sh's business, so none are run here.
JOBS=$jobs bash tools/arm-test.sh -R '^no tests here$'
echo "=== build-console ==="
JOBS=$jobs bash tools/console.sh
echo "=== build-web ==="
JOBS=$jobs bash tools/web.sh

# The icon is drawn from the demo; a changed demo wants a fresh one before it ships.
rm -rf "$out"
mkdir -p "$out"
bash packaging/icon.sh build "$out/icon.png" >/dev/null
if ! cmp -s "$out/icon.png" packaging/jiverocket.png; then
  echo "note: the demo now draws another icon; refresh it with: bash packaging/icon.sh build" >&2
fi
rm -f "$out/icon.png"
bash packaging/icon.sh build --sizes "$out/icons" >/dev/null
if ! diff -rq "$out/icons" packaging/icons >/dev/null; then
  echo "note: the demo now draws other desktop icons; refresh them with: bash packaging/icon.sh build --sizes" >&2
fi
rm -rf "$out/icons"
# So is the archives' screenshot: the demo's frame at 20 s, at its own 320x240.
(cd build && ./jiverocket-capture --png-at 20000 --seconds 21 --out "../$out/shot" --wav "../$out/shot/sound.wav" >/dev/null)
if ! cmp -s "$out"/shot/frame_*.png docs/screenshot.png; then
  echo "note: the demo now draws another frame at 20 s; refresh docs/screenshot.png from: build/jiverocket-capture --png-at 20000" >&2
fi
rm -rf "$out/shot"

pack() {  # build folder, CPack configuration: moves the package it makes into $out and prints its path
  cpack --config "$1/$2" -B "$out/.pack" >"$out/.pack.log" 2>&1 || { cat "$out/.pack.log" >&2; exit 1; }
  local made
  made=$(sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p' "$out/.pack.log")
  mv "$made" "$out/"
  echo "$out/$(basename "$made")"
}
tgz=$(pack build CPackConfig.cmake)
deb=$(pack build CPackDebConfig.cmake)
arm_tgz=$(pack build-arm CPackConfig.cmake)
console=$(pack build-console CPackConsoleConfig.cmake)
rm -rf "$out/.pack" "$out/.pack.log"

# The page: build-web/'s files and a few lines on serving them, under one folder (as the browser test packs it).
web=$(bash tools/web-zip.sh build-web build/packaging/web-README.txt "$out")
web=$out/$(basename "$web")

echo "=== lintian ==="
# Errors stop the release; the warnings that remain are listed in docs/release.md with their reasons.
lintian --no-tag-display-limit "$deb" | tee "$out/lintian.txt" >&2 || true
if grep -q '^E:' "$out/lintian.txt"; then echo "lintian finds errors in $deb" >&2; exit 1; fi
rm -f "$out/lintian.txt"

echo "=== checking the packages ==="
here=$(pwd)
(cd build && JR_RELEASE_TGZ=$here/$tgz JR_RELEASE_DEB=$here/$deb JR_RELEASE_WEB=$here/$web \
  ctest -R '^release_test$' --output-on-failure)
(cd build-arm && JR_RELEASE_TGZ=$here/$arm_tgz JR_RELEASE_CONSOLE=$here/$console \
  ctest -R '^release_test$' --output-on-failure)

# The checksums come last: a dist/ with SHA256SUMS is one whose every check passed.
(cd "$out" && sha256sum -- *.deb *.tar.gz *.zip > SHA256SUMS)
printf '%s\n' "$deb" "$tgz" "$arm_tgz" "$console" "$web" "$out/SHA256SUMS"

#!/usr/bin/env bash
# Builds the release archives into dist/ and checks them: the .tar.gz for x86-64 (from build/), the one for
# armel (from the ARM build in build-arm/) and the console folder as a .zip (from the static ARMv4T build in
# build-console/, which tools/console.sh makes), then prints their names.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
jobs=${JOBS:-$(nproc)}
out=dist

echo "=== build ==="
cmake -S . -B build -DJR_WERROR=ON
cmake --build build -j"$jobs"
echo "=== build-arm ==="
# The ARM build and its libraries; its tests are tools/test.sh's business, so none are run here.
JOBS=$jobs bash tools/arm-test.sh -R '^no tests here$'
echo "=== build-console ==="
JOBS=$jobs bash tools/console.sh

# The icon is drawn from the demo; a changed demo wants a fresh one before it ships.
rm -rf "$out"
mkdir -p "$out"
bash packaging/icon.sh build "$out/icon.png" >/dev/null
if ! cmp -s "$out/icon.png" packaging/jiverocket.png; then
  echo "note: the demo now draws another icon; refresh it with: bash packaging/icon.sh build" >&2
fi
rm -f "$out/icon.png"

pack() {  # build folder, CPack configuration: moves the archive it makes into $out and prints its path
  cpack --config "$1/$2" -B "$out/.pack" >"$out/.pack.log" || { cat "$out/.pack.log" >&2; exit 1; }
  local made
  made=$(sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p' "$out/.pack.log")
  mv "$made" "$out/"
  echo "$out/$(basename "$made")"
}
tgz=$(pack build CPackConfig.cmake)
arm_tgz=$(pack build-arm CPackConfig.cmake)
console=$(pack build-console CPackConsoleConfig.cmake)
rm -rf "$out/.pack" "$out/.pack.log"
(cd "$out" && sha256sum -- *.tar.gz *.zip > SHA256SUMS)

echo "=== checking the archives ==="
here=$(pwd)
(cd build && JR_RELEASE_TGZ=$here/$tgz ctest -R '^release_test$' --output-on-failure)
(cd build-arm && JR_RELEASE_TGZ=$here/$arm_tgz JR_RELEASE_CONSOLE=$here/$console \
  ctest -R '^release_test$' --output-on-failure)
printf '%s\n' "$tgz" "$arm_tgz" "$console" "$out/SHA256SUMS"

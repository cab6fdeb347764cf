#!/usr/bin/env bash
# Builds the demo and its unit tests for 32-bit ARM (armel) with the cross compiler and runs them under qemu,
# in build-arm/. The armel SDL, libxmp and GoogleTest come from Debian's .debs, unpacked into build-arm/sysroot.
# Installs what is missing as root (otherwise prints the apt-get lines and stops). Safe to run again.
# ARM_UBSAN=1 builds a Debug build with UndefinedBehaviorSanitizer into build-arm-ubsan instead.
# ARM_SETUP_ONLY=1 stops once the packages and the sysroot are in place (tools/arm-bench.sh uses that).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build-arm
kind=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${ARM_UBSAN:-0}" = 1 ]; then
  dir=build-arm-ubsan
  kind=(-DCMAKE_BUILD_TYPE=Debug -DJR_ARM_UBSAN=ON)
fi
jobs=${JOBS:-$(nproc)}
root=$(pwd)/build-arm/sysroot   # one sysroot serves both builds
debs=build-arm/debs

host_packages=(cmake make pkg-config g++-arm-linux-gnueabi qemu-user-static)
# Headers and link-time files, then every run-time library they need that the cross compiler does not bring.
dev_packages=(libsdl1.2-dev libgtest-dev libgmock-dev libxmp-dev)
runtime_roots=(libsdl1.2debian libxmp4)
own_runtime=' libc6 libgcc-s1 libstdc++6 gcc-12-base '   # already in /usr/arm-linux-gnueabi

as_root() {  # the commands a non-root user has to run first
  if [ "$(id -u)" -ne 0 ]; then
    echo "Run as root first:" >&2
    printf '%s\n' "$@" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
}

missing=()
for p in "${host_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  as_root "apt-get install -y --no-install-recommends ${missing[*]}"
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
if ! dpkg --print-foreign-architectures | grep -qx armel || ! apt-cache show libsdl1.2debian:armel >/dev/null 2>&1; then
  as_root "dpkg --add-architecture armel" "apt-get update"
  dpkg --add-architecture armel
  apt-get update -q
fi

# The package set: the -dev packages themselves and the run-time closure of the libraries.
wanted=$(
  { printf '%s\n' "${dev_packages[@]}" "${runtime_roots[@]}"
    apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks --no-replaces \
      --no-enhances "${runtime_roots[@]/%/:armel}" | grep -v '^ ' | grep ':armel$' | sed 's/:armel$//'
  } | sort -u | while read -r p; do [[ $own_runtime == *" $p "* ]] || echo "$p"; done)
mkdir -p "$debs"
if [ "$(cat "$debs/list" 2>/dev/null)" != "$wanted" ]; then
  rm -f "$debs"/*.deb
  # shellcheck disable=SC2046
  (cd "$debs" && apt-get download -q $(printf '%s:armel\n' $wanted))
  echo "$wanted" > "$debs/list"
  rm -rf "$root"
fi
if [ ! -f "$root/.unpacked" ]; then
  rm -rf "$root"
  mkdir -p "$root"
  for deb in "$debs"/*.deb; do dpkg-deb -x "$deb" "$root"; done
  # Absolute links (libfoo.so -> /usr/lib/...) would point into the host: make them point inside the sysroot.
  find "$root" -type l -lname '/*' | while read -r link; do
    ln -sfn "$root$(readlink "$link")" "$link"
  done
  touch "$root/.unpacked"
fi

if [ "${ARM_SETUP_ONLY:-0}" = 1 ]; then exit 0; fi

# The compiler flags are cached from the toolchain file's first reading: a changed toolchain file starts afresh.
if [ "$dir/CMakeCache.txt" -ot cmake/arm-linux-gnueabi.cmake ]; then rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"; fi
cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabi.cmake -DJR_ARM_SYSROOT="$root" \
  -DJR_WERROR=ON "${kind[@]}" -DJR_BENCH=OFF -DJR_TOOLS=OFF
cmake --build "$dir" -j"$jobs"
(cd "$dir" && ctest --output-on-failure -j"$jobs" "$@")

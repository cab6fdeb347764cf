#!/usr/bin/env bash
# Installs the Debian packages that building, testing and regenerating the demo need (as root), or prints
# the exact apt-get line to run and stops.
set -euo pipefail

packages=(
  cmake g++ make pkg-config libsdl1.2-dev                # the demo
  libgtest-dev libgmock-dev libbenchmark-dev             # tests and benchmarks
  xvfb xdotool imagemagick x11-utils                     # a real window, screenshots, clicks
  libxmp-dev xmp libopenmpt-dev openmpt123 libmikmod-dev # peer players for the module
  sox valgrind                                           # measuring sound and instructions
  ffmpeg libpng-dev                                      # the capture's MP4 export and PNG stills
  clang-14 libclang-rt-14-dev                            # fuzzing
  fig2dev xfig-libs                                      # real CGM pictures from xfig drawings
  libfreetype-dev fonts-league-spartan                   # the font image
  g++-arm-linux-gnueabi qemu-user-static                 # the 32-bit ARM build and its tests under qemu
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Run as root:" >&2
  echo "apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"

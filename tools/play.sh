#!/usr/bin/env bash
# Set-up, build, and play the demo in a window enlarged to fit the desktop; on a machine without a display
# (no X display, no frame buffer, and no SDL video driver chosen), render it to build/jiverocket.mp4 instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
# The capture program comes along, for making a video of the demo: build/jiverocket-capture --mp4 FILE.
cmake --build build -j"$(nproc)" --target jiverocket jiverocket-capture demo_data
# The same test as the demo's own: SDL 1.2 draws on an X display or a frame buffer, never on Wayland itself.
if [ -z "${DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ] && ! [ -r /dev/fb0 -a -w /dev/fb0 ]; then
  echo "No display: rendering the demo to a video instead."
  cd build
  ./jiverocket-capture --mp4 jiverocket.mp4
  echo "The demo is in $(pwd)/jiverocket.mp4"
  exit 0
fi

# The largest whole enlargement whose 320N x 240N window fits the desktop; 1 when its size is unknown.
scale=1
if [ -n "${DISPLAY:-}" ] && command -v xdpyinfo >/dev/null; then
  size=$(xdpyinfo 2>/dev/null | sed -n 's/^ *dimensions: *\([0-9]*\)x\([0-9]*\) pixels.*/\1 \2/p' | head -n 1)
  if [ -n "$size" ]; then
    read -r w h <<<"$size"
    scale=$(( w / 320 < h / 240 ? w / 320 : h / 240 ))
    [ "$scale" -ge 1 ] || scale=1
  fi
fi
cd build
exec ./jiverocket -w --scale "$scale"

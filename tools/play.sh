#!/usr/bin/env bash
# Set-up (only what playing needs), build, and play the demo in a window enlarged to fit the desktop; on a
# machine without a display (no X display, no frame buffer, and no SDL video driver chosen), render it to
# build/jiverocket.mp4 instead.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/lib/packages.sh
# The same test as the demo's own: SDL 1.2 draws on an X display or a frame buffer, never on Wayland itself.
display=1
if [ -z "${DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ] && ! [ -r /dev/fb0 -a -w /dev/fb0 ]; then display=0; fi
if [ $display = 1 ]; then bash tools/setup.sh play; else bash tools/setup.sh video; fi

# The unit tests and benchmarks are built only where their libraries are installed (tools/test.sh installs
# them); a machine set up for playing alone configures without them.
with_tests=ON
[ -z "$(jr_missing $(jr_group test))" ] || with_tests=OFF
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJR_TESTS=$with_tests -DJR_BENCH=$with_tests
# The capture program comes along, for making a video of the demo: build/jiverocket-capture --mp4 FILE.
cmake --build build -j"$(nproc)" --target jiverocket jiverocket-capture demo_data
if [ $display = 0 ]; then
  echo "No display: rendering the demo to a video instead."
  cd build
  ./jiverocket-capture --mp4 jiverocket.mp4
  echo "The demo is in $(pwd)/jiverocket.mp4"
  exit 0
fi

# The window of the largest whole scale that fits the part of the desktop that panels leave free: the demo
# works it out itself.
cd build
exec ./jiverocket -w --scale fit

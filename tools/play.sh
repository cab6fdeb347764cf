#!/usr/bin/env bash
# Set-up, build, and play the demo in a window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target jiverocket demo_data
cd build
exec ./jiverocket -w

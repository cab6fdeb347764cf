#!/usr/bin/env bash
# The regeneration check: every generator, run from the already built BUILD_DIR into a fresh folder, writes
# something, and what it writes is byte for byte the file in SOURCE_DIR/data/.
# Usage: bash tests/regen_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: bash tests/regen_test.sh BUILD_DIR SOURCE_DIR" >&2
  exit 2
fi
exec bash "$2/tools/regen.sh" --check --no-build "$(cd "$1" && pwd)"

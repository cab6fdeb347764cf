#!/usr/bin/env bash
# Regenerates data/ from assets/ byte for byte by running every generator's tools/<tool>/regen.sh.
#
#   bash tools/regen.sh [BUILD_DIR]            set-up, build into BUILD_DIR (default build), rewrite data/
#   bash tools/regen.sh --check [BUILD_DIR]    the same, but regenerate into a fresh folder and compare with
#                                              data/: prints each file that differs, exits 1 on any difference
#   --no-build                                 use BUILD_DIR as it is, already built
#   JOBS=N                                     build with N jobs (default: every core)
#
# Each generator is run from the repository root as `bash tools/<tool>/regen.sh OUT_DIR BUILD_DIR` into an
# empty folder of its own; it must write at least one file, and no two generators may write the same file.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { sed -n '4,9s/^# \{0,1\}//p' "$0" >&2; }
check=0
build_first=1
build=build
while [ $# -gt 0 ]; do
  case $1 in
    --check) check=1 ;;
    --no-build) build_first=0 ;;
    -h | --help) usage; exit 0 ;;
    -*) usage; exit 2 ;;
    *) build=$1 ;;
  esac
  shift
done

if [ "$build_first" -eq 1 ]; then
  bash tools/setup.sh regen
  cmake -S . -B "$build"
  cmake --build "$build" -j"${JOBS:-$(nproc)}"
fi

shopt -s nullglob
generators=(tools/*/regen.sh)
if [ ${#generators[@]} -eq 0 ]; then
  echo "regen: no generator found (tools/*/regen.sh)" >&2
  exit 1
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
declare -A written_by=()
status=0
for script in "${generators[@]}"; do
  tool=$(basename "$(dirname "$script")")
  out="$tmp/$tool"
  mkdir -p "$out"
  if ! bash "$script" "$out" "$build"; then
    echo "regen: $tool: its regen.sh failed" >&2
    status=1
    continue
  fi
  mapfile -t files < <(cd "$out" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
  if [ ${#files[@]} -eq 0 ]; then
    echo "regen: $tool: wrote nothing" >&2
    status=1
    continue
  fi
  for f in "${files[@]}"; do
    if [ -n "${written_by[$f]:-}" ]; then
      echo "regen: data/$f is written by both ${written_by[$f]} and $tool" >&2
      status=1
      continue
    fi
    written_by[$f]=$tool
    if [ "$check" -eq 1 ]; then
      if [ ! -f "data/$f" ]; then
        echo "regen: data/$f is missing ($tool writes it)" >&2
        status=1
      elif ! cmp -s "$out/$f" "data/$f"; then
        echo "regen: data/$f differs from what $tool writes" >&2
        status=1
      else
        echo "regen: data/$f matches ($tool)"
      fi
    elif ! cmp -s "$out/$f" "data/$f" 2>/dev/null; then
      mkdir -p "$(dirname "data/$f")"
      cp "$out/$f" "data/$f"
      echo "regen: data/$f rewritten ($tool)"
    else
      echo "regen: data/$f unchanged ($tool)"
    fi
  done
done

# Every file in data/ must come from a generator: one that none writes could drift unseen.
while IFS= read -r f; do
  if [ -z "${written_by[$f]:-}" ]; then
    echo "regen: data/$f is written by no generator"
    status=1
  fi
done < <(cd data && find . -type f | sed 's|^\./||' | LC_ALL=C sort)

if [ "$status" -ne 0 ]; then
  echo "regen: FAILED" >&2
elif [ "$check" -eq 1 ]; then
  echo "regen: data/ matches its sources"
fi
exit "$status"

#!/usr/bin/env bash
# The asset generators refuse a malformed option with status 2 and a message naming it, before any work:
# numbers are read whole ("12abc" is no 12, "abc" no 0), and lists, colours and ranges are checked.
# Usage: bash tests/generator_options_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: bash tests/generator_options_test.sh BUILD_DIR SOURCE_DIR" >&2; exit 2; }
svg2cgm=$1/tools/svg2cgm/svg2cgm
fontgen=$1/tools/fontgen/fontgen
art=$2/assets/pictures/brown_fish_01.svg
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0

# expected message fragment | command words (picture and drawing read the fish art into the scratch folder)
cases=(
  '--budget|picture --budget 12abc'
  '--budget|picture --budget abc'
  '--budget|picture --budget 0'
  '--colours|picture --colours 100'
  '--box|picture --box 0.5 0.5 0.9x 0.9'
  '--box|picture --box 0.5 0.5 0.9'
  '--reserve|picture --reserve 255,204'
  '--reserve|picture --reserve 255,204,256'
  '--recolour|picture --recolour 000000=6a1aa'
  '--recolour|picture --recolour 000000'
  '--skip|picture --skip 5,,7'
  '--skip|picture --skip -1'
  '--add-only|picture --add-only 1,2'
  '--under|picture --under x.svg 1 2 3 deg'
  '--min-opacity|picture --min-opacity 1.5'
  '--rotate|picture --rotate nan'
  '--segments|drawing --segments 4850x'
  '--curls|drawing --curls 4 0 big'
  'not expected|drawing --budget 5'
)
for c in "${cases[@]}"; do
  want=${c%%|*}
  read -r -a words <<<"${c#*|}"
  kind=${words[0]}
  set +e
  msg=$("$svg2cgm" "$kind" "$art" "$tmp/out" "${words[@]:1}" 2>&1)
  status=$?
  set -e
  if [ "$status" -ne 2 ] || [[ $msg != *"$want"* ]] || [ -e "$tmp/out" ]; then
    echo "FAIL: svg2cgm ${words[*]}: status $status, said: $msg" >&2
    failed=1
  fi
done

# fontgen: two file names, or --preview with two; anything else is a usage error.
for args in "" "only-one" "a b c" "--preview only-one" "font --preview a b"; do
  set +e
  # shellcheck disable=SC2086
  "$fontgen" $args >/dev/null 2>&1
  status=$?
  set -e
  [ "$status" -eq 2 ] || { echo "FAIL: fontgen $args: status $status" >&2; failed=1; }
done

[ "$failed" -eq 0 ] && echo "generator options: every malformed option refused"
exit "$failed"

#!/usr/bin/env bash
# modgen's headroom check, on one-pattern scores built here: a saw of peak 127 at volume 64 gets gain
# 64 x 64 x 255 / 8064 = 129 in the mixer, so two such channels sum to 2 x 127 x 129 = 32766 and fit in 16 bits,
# three (49149) do not; at volume 32 (gain 64) three sum to 24384; a volume slide that raises a third channel
# from 0 by 4 a tick from row 1 on breaks the bound on that row's tick 1 (32766 + 127 x 8 = 33782).
# Usage: bash tests/modgen_headroom_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: bash tests/modgen_headroom_test.sh BUILD_DIR SOURCE_DIR" >&2; exit 2; }
modgen=$1/tools/modgen/modgen
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
printf 'saw tone wave=saw cycle=256 cycles=1 ref=C-3 vol=64 level=1\n' >"$tmp/inst.txt"

# what modgen must print | the four channels of the pattern (tracks: h a hit, q a hit at volume 32, r a third
# channel that starts silent and slides up)
cases=(
  'worst channel sum 32766|h | h | _4 | _4'
  'channels may sum to 49149, above 32767|h | h | h | _4'
  'row 0 tick 0: channels may sum to 49149|_4 | h | h | h'
  'worst channel sum 24384|q | q | q | _4'
  'row 1 tick 1: channels may sum to 33782|h | h | r | _4'
)
for c in "${cases[@]}"; do
  want=${c%%|*}
  channels=${c#*|}
  cat >"$tmp/s.score" <<SCORE
track h { C-3/saw . . . }
track q { C-3/saw:C20 . . . }
track r { C-3/saw:C00 :A40 :A40 :A40 }
pattern p rows=4 { $channels }
order { p }
SCORE
  out=$("$modgen" "$tmp/inst.txt" "$tmp/s.score" "$tmp/o.mod" 2>&1 || true)
  if ! grep -qF -- "$want" <<<"$out"; then
    echo "FAIL: { $channels } should give \"$want\"; modgen said:" >&2
    echo "$out" >&2
    failed=1
  fi
done
[ "$failed" -eq 0 ] && echo "modgen headroom: ${#cases[@]} cases pass"
exit "$failed"

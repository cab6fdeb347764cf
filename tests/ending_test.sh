# The music ends before the demo does: in the whole-demo capture the half second before position 25 (where
# the demo stops) peaks below -40 dBFS, while the last chord, at position 24 row 48, is still clearly heard.
set -u
build=$1
cap=./jiverocket-capture
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
rate=44100
half=$((rate / 2))
row_samples=$((6 * 938))  # speed 6, 938 samples a tick

cd "$build" || exit 1
${JR_EMULATOR:-} "$cap" --positions >"$work/positions" 2>"$work/err" || { cat "$work/err"; exit 1; }
${JR_EMULATOR:-} "$cap" --raw --wav "$work/demo.wav" 2>"$work/err" >/dev/null || { cat "$work/err"; exit 1; }
grep -q "the demo ended" "$work/err" || { cat "$work/err"; echo "FAIL the capture did not reach the end of the demo"; exit 1; }

# The first sample of a position: its start in whole milliseconds, as --positions prints it.
start_of() {
  local ms
  ms=$(awk -v p="$1" '$1 == "position" && $2 == p {print $4}' "$work/positions")
  [ -n "$ms" ] || { echo "FAIL --positions names no position $1" >&2; exit 1; }
  echo $((ms * rate / 1000))
}
# Peak level in dBFS (sox's figure, "-inf" for silence) of COUNT samples from FIRST.
peak() {
  sox "$work/demo.wav" -n trim "$1s" "$2s" stats 2>&1 | awk '/^Pk lev dB/ {print $NF}'
}
below() { awk -v v="$1" -v limit="$2" 'BEGIN {exit !(v == "-inf" || v + 0 < limit)}'; }
above() { ! below "$@"; }
check() {  # description, then a command that must succeed
  local what=$1
  shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; status=1; fi
}

end=$(start_of 25)
last_chord=$(($(start_of 24) + 48 * row_samples))
tail_peak=$(peak $((end - half)) "$half")
chord_peak=$(peak "$last_chord" "$half")
echo "last half second before position 25: peak $tail_peak dBFS; last chord's first half second: peak $chord_peak dBFS"
check "the last half second before the end is below -40 dBFS" below "$tail_peak" -40
check "the last chord is heard (above -20 dBFS)" above "$chord_peak" -20
exit "$status"

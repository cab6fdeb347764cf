# The whole demo on the capture's virtual clock, every frame and the sound, against the checksums recorded in
# capture_checksum.txt. A change meant to keep the demo as it is (speed, structure, portability) keeps them;
# a change of content or look records new ones there on purpose, with
#   bash tests/capture_checksum_test.sh BUILD_DIR SOURCE_DIR --record
set -u
build=$1
src=$(cd "$2" && pwd)
sums="$src/tests/capture_checksum.txt"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$build" || exit 1
${JR_EMULATOR:-} ./jiverocket-capture --raw --wav "$work/demo.wav" 2>"$work/err" | sha256sum | cut -d' ' -f1 >"$work/frames" ||
  { cat "$work/err"; exit 1; }
grep -q "the demo ended" "$work/err" || { cat "$work/err"; echo "FAIL the capture did not reach the end of the demo"; exit 1; }
got="frames $(cat "$work/frames")
wav $(sha256sum <"$work/demo.wav" | cut -d' ' -f1)
$(sed 's/^jiverocket-capture: //' "$work/err")"
if [ "${3:-}" = --record ]; then
  { grep '^#' "$sums"; echo "$got"; } >"$work/new" && mv "$work/new" "$sums"
  echo "recorded:"; echo "$got"; exit 0
fi
want=$(grep -v '^#' "$sums")
if [ "$got" = "$want" ]; then
  echo "ok   whole-demo frames and sound match the recorded checksums"; echo "$got"; exit 0
fi
echo "FAIL the whole-demo capture differs from the recorded checksums"
echo "want:"; echo "$want"; echo "got:"; echo "$got"
exit 1

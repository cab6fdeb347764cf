# The console program booted on a real Linux kernel under qemu-system-arm (tools/boot.sh), three times:
#   1. the whole demo: it holds the frame buffer, the sound card and the pointer, plays to its end and starts
#      the menu from /usr/gp2x; the sound qemu recorded is the capture's, in order; screendumps in five
#      scenes equal the capture's frames of their moments (as RGB565, and chosen as said below);
#   2. a click ends it within a second and the menu starts;
#   3. the same with /dev/tty0 removed: it still draws (a screendump equal to the capture's) and ends on a click.
# A screendump is paired with its moment through the sound: qemu's recording had N samples when the dump was
# taken, and the capture's sample 0 lies at sample OFFSET of the recording, so the listener heard the moment
# (N - OFFSET) / 44.1 ms; the screen shows a frame drawn a little later (what is still queued for the card).
# The capture renders every millisecond from 100 ms before that moment to 400 ms after it: the dump must equal
# one of those frames, or be torn between two (qemu read the screen while the program was writing its next).
# The logs, recordings and screendumps stay in BUILD_DIR/boot.
set -u
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
. "$src/tests/check_lib.sh"
out=$build/boot
rm -rf "$out" && mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
checker() { python3 "$src/tests/boot_check.py" "$@"; }
capture() { (cd "$build" && ${JR_EMULATOR:-} ./jiverocket-capture "$@"); }
boot() { BOOT_BUILD_DIR=$build bash "$src/tools/boot.sh" "$@"; }
has() { grep -q -- "$2" "$1"; }   # log, text
lacks() { ! grep -q -- "$2" "$1"; }
when() { awk -v t="$2" 'index($0, t) { print $1; exit }' "$1"; }   # log, text: the host's seconds of its line

boot --kernel-only >/dev/null || { echo "FAIL no kernel"; exit 1; }

# The capture's sound and the moments of the scenes.
capture --raw --wav "$work/capture.wav" >/dev/null 2>"$work/capture.err" || { cat "$work/capture.err"; exit 1; }
end_ms=$(sed -n 's/.* frames, \([0-9]*\) ms.*/\1/p' "$work/capture.err")
declare -A at
while read -r word pos unit ms; do
  [ "$word" = position ] && [ "$unit" = ms ] && at[$pos]=$ms
done < <(capture --positions)
# The moments are counted from the program's opening of the sound device, just before its first row.
after="the program holds /dev/dsp"
moment() {  # position, row: the seconds of that row (64 rows a position)
  awk -v a="${at[$1]}" -v b="${at[$(( $1 + 1 ))]}" -v r="$2" 'BEGIN { printf "%.2f", (a + (b - a) * r / 64) / 1000 }'
}
# The screendumps fall where a frame depends on the clock alone, far from what the music's rows switch: the
# program draws with the position last mixed, which runs ahead of its clock by however much sound it has
# queued, and the capture with its own; a frame that also shows a row-driven change (a text that blinks with
# the rows, a scene's start) can be one the capture never draws. Scene 2 between its ring turns, scene 5,
# scene 8 between its mosaic switches, scene 9 in its second half, scene 10; and scene 2 without /dev/tty0.
dumps=()
for spot in "3 8" "9 32" "19 48" "22 32" "24 16"; do
  s=$(moment $spot)
  dumps+=(--dump "$s:$out/whole-$s.ppm")
done

# 1. The whole demo.
boot --log "$out/whole.log" --wav "$out/whole.wav" --after "$after" "${dumps[@]}" --timeout 400
log=$out/whole.log
check "the first boot halted when the menu powered off" has "$log" "^ *[0-9.]* == halted"
for dev in /dev/fb0 /dev/dsp; do check "the program holds $dev" has "$log" "the program holds $dev\$"; done
check "the program holds a pointer (/dev/input/...)" has "$log" "the program holds /dev/input/"
check "the sound card plays 16-bit samples (S16_LE)" has "$log" "sound card: format: S16_LE"
check "the sound card plays at 44,100 Hz (no resampling)" has "$log" "sound card: rate: 44100 "
check "the demo played to its end and started the menu from /usr/gp2x" \
  has "$log" "gp2xmenu: started as /usr/gp2x/gp2xmenu from /usr/gp2x"
echo "     the menu started $(awk -v a="$(when "$log" "$after")" -v m="$(when "$log" "gp2xmenu: started")" \
  'BEGIN { printf "%.1f", m - a }') s after the sound device opened (the capture's demo: ${end_ms} ms)"
check "the demo ended by itself, into the menu" lacks "$log" "the program ended\|the program was ended"
grep -E "/dev/fb0: |sound card: (format|channels|rate|OSS (channels|rate)):" "$log" | sed 's/^ *[0-9.]* /     /'
if [ -f "$out/whole.wav" ]; then
  checker sound "$work/capture.wav" "$out/whole.wav" > "$work/whole.sound"
  check "the recorded sound is the capture's, in order (at least 99.9 % in identical runs)" test $? -eq 0
  sed 's/^/     /' "$work/whole.sound"
else
  check "qemu recorded the sound" false
fi

# 2. A click ends it.
boot --log "$out/click.log" --after "$after" --click 25 --timeout 120
clicked=$(when "$out/click.log" "== click")
menu=$(when "$out/click.log" "gp2xmenu: started as /usr/gp2x/gp2xmenu")
echo "     click at ${clicked:-?} s, the menu at ${menu:-?} s"
check "a click ended the demo within a second and started the menu" \
  awk -v c="${clicked:-x}" -v m="${menu:-x}" 'BEGIN { exit !(c != "x" && m != "x" && m >= c && m - c < 1) }'

# 3. Without /dev/tty0.
s=$(moment 2 24)
boot --log "$out/notty0.log" --wav "$out/notty0.wav" --no-tty0 --after "$after" --dump "$s:$out/notty0-$s.ppm" \
  --click 25 --timeout 120
log=$out/notty0.log
check "/dev/tty0 was removed" has "$log" "/dev/tty0 removed"
if has "$log" "SDL_Init"; then grep "SDL_Init" "$log" | sed 's/^ *[0-9.]* /     /'; fi
check "without /dev/tty0 the program holds /dev/fb0" has "$log" "the program holds /dev/fb0\$"
clicked=$(when "$log" "== click")
menu=$(when "$log" "gp2xmenu: started as /usr/gp2x/gp2xmenu")
echo "     click at ${clicked:-?} s, the menu at ${menu:-?} s"
check "without /dev/tty0 a click ended the demo within a second and started the menu" \
  awk -v c="${clicked:-x}" -v m="${menu:-x}" 'BEGIN { exit !(c != "x" && m != "x" && m >= c && m - c < 1) }'

# The screendumps against the capture's frames, each through its run's recording.
pairs=()   # dump:heard-ms
pair_run() {  # log, wav, sound check output
  local log=$1 wav=$2 offset at file bytes
  [ -f "$wav" ] && [ -f "$3" ] || return 0
  offset=$(sed -n 's/^offset //p' "$3")
  [ -n "$offset" ] || return 0
  while read -r _ _ _ at file _ bytes; do
    [ -f "$file" ] && pairs+=("$file:$(( ((bytes - 44) / 4 - offset) * 1000 / 44100 ))")
  done < <(grep "== dump " "$log")
}
pair_run "$out/whole.log" "$out/whole.wav" "$work/whole.sound"
if [ -f "$out/notty0.wav" ]; then
  checker sound "$work/capture.wav" "$out/notty0.wav" --part > "$work/notty0.sound"
  pair_run "$out/notty0.log" "$out/notty0.wav" "$work/notty0.sound"
fi
# One capture a dump, so that only its own window of frames is on disk at a time.
for p in "${pairs[@]}"; do
  dump=${p%:*} heard=${p##*:}
  first=$(( heard - 100 < 0 ? 0 : heard - 100 )) last=$(( heard + 400 >= end_ms ? end_ms - 1 : heard + 400 ))
  rm -rf "$work/frames" && mkdir -p "$work/frames"
  capture --fps 1000 --frames-at "$(seq "$first" "$last" | paste -sd,)" --out "$work/frames" --wav /dev/null \
    2>/dev/null
  verdict=$(checker frame "$dump" "$work/frames" "$first" "$last")
  check "${dump##*/} (heard at $heard ms) equals the capture's frames: $verdict" test "${verdict%%:*}" != none
done
rm -rf "$work/frames"
check "the screendumps were paired with the capture's moments (five, and one without /dev/tty0)" \
  test ${#pairs[@]} -eq 6
exit $status

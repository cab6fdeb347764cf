# Desktop manners: usage and version without opening anything, the scale option, one line when there is no
# display, stop signals, an enlarged window with exact pixel copies, and the frame rate held near 60 a second.
set -u
build=$1
. "$(dirname "$0")/xvfb_lib.sh"
work=$(mktemp -d)
trap 'kill "${demo:-0}" 2>/dev/null; xvfb_stop; rm -rf "$work"' EXIT
. "$(dirname "$0")/check_lib.sh"
demo_bin="$build/jiverocket"
run() { ${JR_EMULATOR:-} "$demo_bin" "$@"; }
cd "$build" || exit 1

# --help, -h and --version answer and open nothing: with a video driver that does not exist, opening would fail.
for a in --help -h; do
  out=$(SDL_VIDEODRIVER=nosuchdriver run "$a" 2>&1); rc=$?
  check "$a: usage, status 0" test "$rc ${out%%$'\n'*}" = "0 usage: jiverocket [-w] [--scale N|fit] [--latency MS]"
done
out=$(SDL_VIDEODRIVER=nosuchdriver run -w --version 2>&1); rc=$?
check "--version: the project's version, status 0 ($out)" test "$rc $out" = "0 jiverocket 1.0.0"

# A scale is a whole number 1..8 or fit; anything else is refused with a line naming it.
for bad in 0 9 2x "" -1 FIT; do
  out=$(SDL_VIDEODRIVER=nosuchdriver run --scale "$bad" 2>&1); rc=$?
  check "--scale '$bad' refused" test "$rc $out" = "1 jiverocket: --scale takes a whole number from 1 to 8 or \"fit\", not \"$bad\""
done
out=$(SDL_VIDEODRIVER=nosuchdriver JR_SCALE=abc run 2>&1); rc=$?
check "JR_SCALE=abc refused" test "$rc $out" = "1 jiverocket: JR_SCALE takes a whole number from 1 to 8 or \"fit\", not \"abc\""
out=$(SDL_VIDEODRIVER=nosuchdriver JR_LATENCY_MS=soon run 2>&1); rc=$?
check "JR_LATENCY_MS=soon refused" test "$rc $out" = "1 jiverocket: JR_LATENCY_MS takes a whole number from 0 to 1000, not \"soon\""
# The command line over the environment: a bad variable does not stop --help or --version, nor an option
# that replaces it (the video driver that does not exist is then the only complaint).
for args in --help --version "--scale=fit --latency 5" "--latency=0 --scale 3"; do
  # shellcheck disable=SC2086
  out=$(SDL_VIDEODRIVER=nosuchdriver JR_SCALE=abc JR_LATENCY_MS=soon run $args 2>&1); rc=$?
  case $args in
    --help|--version) want=0 ;;
    *) want=1 ;;
  esac
  check "JR_SCALE=abc JR_LATENCY_MS=soon $args: status $want, no word of the variables" \
    test "$rc $(grep -c 'takes a whole' <<<"$out")" = "$want 0"
done
out=$(SDL_VIDEODRIVER=nosuchdriver JR_SCALE=abc run --latency 5 2>&1); rc=$?
check "JR_SCALE=abc with only --latency given is still refused" test "$rc $(grep -c 'JR_SCALE takes' <<<"$out")" = "1 1"

# No display and no driver chosen: one line naming the way to get the demo anyway, never a text-mode driver.
if [ -e /dev/fb0 ]; then
  echo "skip no display: this machine has a frame buffer"
else
  env -u DISPLAY -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY TERM=xterm SDL_AUDIODRIVER=dummy \
    timeout -s KILL 20 ${JR_EMULATOR:-} "$demo_bin" </dev/null >"$work/out" 2>"$work/err"
  rc=$?
  check "no display: status 1, one line naming jiverocket-capture --mp4, nothing on stdout" \
    test "$rc $(wc -l <"$work/err") $(grep -c 'jiverocket-capture --mp4' "$work/err") $(stat -c %s "$work/out")" = "1 1 1 0"
fi

# ALSA's probe keeps quiet: with a configuration that names no device, ALSA's library would print its every
# step; the demo's one line on the sound is all there is.
: >"$work/empty.conf"
env --default-signal=TERM ALSA_CONFIG_PATH="$work/empty.conf" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=alsa \
  ${JR_EMULATOR:-} "$demo_bin" </dev/null >/dev/null 2>"$work/err" &
demo=$!
for i in $(seq 1 600); do
  grep -q 'no sound' "$work/err" && break
  kill -0 "$demo" 2>/dev/null || break
  sleep 0.1
done
kill -s TERM "$demo" 2>/dev/null; wait "$demo"
check "no sound device: one line from the demo, no ALSA lines ($(head -c 300 "$work/err" | tr '\n' '|'))" \
  test "$(wc -l <"$work/err") $(grep -c '^jiverocket: no sound: .*playing on without sound$' "$work/err")" = "1 1"

# SIGINT and SIGTERM end the demo with 128 + the signal, after shutting SDL down; the menu is not started.
for sig in INT:130 TERM:143; do
  name=${sig%%:*}
  env --default-signal=INT SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ${JR_EMULATOR:-} "$demo_bin" </dev/null \
    >/dev/null 2>"$work/err" &
  demo=$!
  sleep 2
  kill -s "$name" "$demo"
  for i in $(seq 1 50); do kill -0 "$demo" 2>/dev/null || break; sleep 0.1; done
  wait "$demo"; rc=$?
  check "SIG$name ends the demo with status ${sig##*:} (got $rc)" test "$rc" = "${sig##*:}"
done

# A window enlarged three times: 960x720, each pixel of the picture a 3x3 block of one colour.
xvfb_start 1024x768x16 || exit 1
SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ${JR_EMULATOR:-} "$demo_bin" --scale 3 >/dev/null 2>"$work/err" &
demo=$!
if ! wait_for_window "Jive Rocket" 120 "$demo"; then
  echo "FAIL no window appeared"; cat "$work/err"; exit 1
fi
id=$(xdotool search --name "Jive Rocket" | head -n 1)
size=$(xwininfo -id "$id" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
check "--scale 3 opens a 960x720 window (got $size)" test "$size" = 960x720
wait_for_picture "$id" "$work/big.png" 960x600+0+60 120
# Shrinking by taking every third pixel and growing back by copies gives the same picture only if every 3x3
# block was one colour.
convert "$work/big.png" -sample 320x240 -sample 960x720 "$work/again.png"
diff=$(compare -metric AE "$work/big.png" "$work/again.png" null: 2>&1)
check "every picture pixel is a 3x3 block of one colour ($diff pixels differ)" test "$diff" = 0
check "the enlarged picture is not blank" test "$(region_max "$work/big.png" 960x600+0+60)" != 0

# In a window the flip does not wait for the display: the loop sleeps to keep near 60 frames a second.
pid_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
t0=$(pid_ticks "$demo"); sleep 4; t1=$(pid_ticks "$demo")
hz=$(getconf CLK_TCK)
echo "bench: the demo in a 3x window under Xvfb used $(( (t1 - t0) * 100 / (4 * hz) ))% of a core over 4 s"
kill -s TERM "$demo"; wait "$demo"
xvfb_stop

# --scale fit on a 1280x800 screen: the largest whole scale whose window, title bar and frame fit what the
# desktop leaves free. Without a window manager's work area a panel's room is taken off the screen's height:
# 750 - 48 - 50 is 2 x 240. Where one names the whole screen free, 3 x 240 and a title bar fit in 800.
fit_window() {  # expected size, label, then the demo's arguments (JR_SCALE in the environment when none)
  local want=$1 label=$2 id size
  shift 2
  SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ${JR_EMULATOR:-} "$demo_bin" "$@" >/dev/null 2>"$work/err" &
  demo=$!
  if ! wait_for_window "Jive Rocket" 120 "$demo"; then
    echo "FAIL no window appeared ($label)"; cat "$work/err"; status=1; return
  fi
  id=$(xdotool search --name "Jive Rocket" | head -n 1)
  size=$(xwininfo -id "$id" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
  check "$label opens a $want window (got $size)" test "$size" = "$want"
  kill -s TERM "$demo"; wait "$demo"
}
xvfb_start 1280x800x24 || exit 1
fit_window 640x480 "-w --scale fit, no work area named" -w --scale fit
fit_window 320x240 "a bare -w" -w
xprop -root -format _NET_WORKAREA 32c -set _NET_WORKAREA "0, 0, 1280, 800"
JR_SCALE=fit fit_window 960x720 "JR_SCALE=fit, the whole screen free" -w
JR_SCALE=1 fit_window 960x720 "--scale fit without -w, over JR_SCALE=1" --scale fit
exit $status

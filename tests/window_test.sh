# The demo in a real window: it opens, shows its picture between black borders, and a click ends it at once
# with status 0.
set -u
build=$1
. "$(dirname "$0")/xvfb_lib.sh"
work=$(mktemp -d)
trap 'kill "${demo:-0}" 2>/dev/null; xvfb_stop; rm -rf "$work"' EXIT

xvfb_start || exit 1
cd "$build" || exit 1
SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ${JR_EMULATOR:-} ./jiverocket -w >"$work/out.txt" 2>"$work/err.txt" &
demo=$!
if ! wait_for_window "Jive Rocket" 120 "$demo"; then
  echo "no window appeared"; cat "$work/err.txt"; exit 1
fi
wait_for_picture root "$work/shot.png" 320x200+0+20 120

status=0
top=$(region_max "$work/shot.png" 320x20+0+0)
bottom=$(region_max "$work/shot.png" 320x20+0+220)
picture=$(region_max "$work/shot.png" 320x200+0+20)
echo "borders: top max $top, bottom max $bottom; picture max $picture"
[ "$top" = 0 ] && [ "$bottom" = 0 ] || { echo "the borders are not black"; status=1; }
[ "$picture" != 0 ] || { echo "the picture area is black"; status=1; }

xdotool mousemove 160 120 click 1
# The click ends the frame loop at its next frame; how soon the process is gone after that (SDL's shut-down)
# is the machine's business, so the bound is generous.
for i in $(seq 1 600); do
  kill -0 "$demo" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$demo" 2>/dev/null; then
  echo "the demo did not end within 60 s of the click"; exit 1
fi
wait "$demo"
rc=$?
echo "exit status $rc"
[ "$rc" = 0 ] || { cat "$work/err.txt"; status=1; }
exit $status

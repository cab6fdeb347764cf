# The desktop window's manners in a real X server: Esc and the close request end the demo as a touch does
# (status 0), F toggles full screen, and full screen fills the display at the largest whole scale, centred on
# black, in exact pixel blocks, without changing the display's mode. The window carries an icon.
set -u
build=$1
src=$2
. "$(dirname "$0")/xvfb_lib.sh"
. "$(dirname "$0")/check_lib.sh"
work=$(mktemp -d)
trap 'kill "${demo:-0}" 2>/dev/null; xvfb_stop; [ -n "${JR_KEEP:-}" ] && cp "$work"/*.png "$JR_KEEP"/; rm -rf "$work"' EXIT
cd "$build" || exit 1

start_demo() {  # arguments of the demo; sets demo and win
  SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ${JR_EMULATOR:-} ./jiverocket "$@" </dev/null >"$work/out" 2>"$work/err" &
  demo=$!
  win=
  wait_for_window "Jive Rocket" 30 "$demo" || { echo "no window appeared"; cat "$work/err"; return 1; }
  win=$(xdotool search --name "Jive Rocket" | head -n 1)
}

ends_with_status() {  # status: the demo ends by itself within 10 s with it
  local i
  for i in $(seq 1 100); do kill -0 "$demo" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$demo" 2>/dev/null && { kill "$demo"; wait "$demo"; return 1; }
  wait "$demo"
  [ "$?" = "$1" ]
}

# A screenshot of the whole display once the picture shows (the scenes draw on a colour ground).
shot_with_picture() {  # file, region of the picture WxH+X+Y
  local i
  for i in $(seq 1 100); do
    import -window root "$1" 2>/dev/null && [ "$(region_max "$1" "$2")" != 0 ] && return 0
    sleep 0.2
  done
  return 1
}

# Every n x n block of the region holds one colour: sampling down and up again gives the region back.
whole_blocks() {  # file, region WxH+X+Y, n
  local w=${2%%x*} h=${2#*x}
  h=${h%%+*}
  convert "$1" -crop "$2" +repage "$work/region.png"
  convert "$work/region.png" -sample "$((w / $3))x$((h / $3))!" -sample "${w}x${h}!" "$work/again.png"
  [ "$(compare -metric AE "$work/region.png" "$work/again.png" null: 2>&1)" = 0 ]
}

xvfb_start 1000x700x16 || exit 1
size_before=$(xdpyinfo | sed -n 's/^ *dimensions: *\([0-9x]*\) pixels.*/\1/p')

start_demo -w || exit 1
check "the window carries an icon" sh -c "xprop -id $win WM_HINTS | grep -q 'icon'"
xdotool mousemove --window "$win" 100 100 key Escape
check "Esc ends the demo with status 0" ends_with_status 0

start_demo -w || exit 1
python3 "$src/tests/x11_close.py" "$win"
check "the window's close request ends the demo with status 0" ends_with_status 0

# 1000x700 takes the 320x240 screen twice (640x480), centred: at (180, 110).
start_demo || exit 1
check "full screen shows the picture" shot_with_picture "$work/full.png" 640x400+180+150
check "full screen: a window as large as the display" \
  test "$(xdotool getwindowgeometry "$win" | sed -n 's/^ *Geometry: *//p')" = 1000x700
check "full screen: the picture in exact 2x2 blocks" whole_blocks "$work/full.png" 640x480+180+110 2
check "full screen: black around the picture" test "$(region_max "$work/full.png" 1000x110+0+0)$(region_max "$work/full.png" 180x700+0+0)$(region_max "$work/full.png" 180x700+820+0)$(region_max "$work/full.png" 1000x110+0+590)" = 0000
check "full screen: the display keeps its mode" \
  test "$(xdpyinfo | sed -n 's/^ *dimensions: *\([0-9x]*\) pixels.*/\1/p')" = "$size_before"
xdotool mousemove 500 350 click 1
check "a click ends the full-screen demo with status 0" ends_with_status 0

# F from a 320x240 window to full screen and back.
start_demo -w || exit 1
xdotool mousemove --window "$win" 100 100 key f
for i in $(seq 1 100); do
  [ "$(xdotool getwindowgeometry "$win" 2>/dev/null | sed -n 's/^ *Geometry: *//p')" = 1000x700 ] && break
  sleep 0.1
done
check "F: the window fills the display" test "$(xdotool getwindowgeometry "$win" | sed -n 's/^ *Geometry: *//p')" = 1000x700
check "F: the picture shows" shot_with_picture "$work/toggled.png" 640x400+180+150
check "F: in exact 2x2 blocks" whole_blocks "$work/toggled.png" 640x480+180+110 2
xdotool key f
for i in $(seq 1 100); do
  [ "$(xdotool getwindowgeometry "$win" 2>/dev/null | sed -n 's/^ *Geometry: *//p')" = 320x240 ] && break
  sleep 0.1
done
check "F again: back to the 320x240 window" test "$(xdotool getwindowgeometry "$win" | sed -n 's/^ *Geometry: *//p')" = 320x240
xdotool mousemove --window "$win" 100 100 key Escape
check "then Esc ends it with status 0" ends_with_status 0
exit $status

# A touch ends the console's demo: a record of either kind written into the FIFO that JR_TOUCH names ends it
# within a second, counted in the sound it wrote meanwhile (the sound file follows the program's own clock),
# and the demo then hands over to the menu (absent here: status 0; a stand-in in a private view of /usr after).
set -u
. "$(dirname "$0")/console_lib.sh"
cd "$build" || exit 1
for kind in wm97xx evdev; do
  sound=$work/$kind.raw
  mkfifo "$work/$kind.touch"
  SDL_VIDEODRIVER=dummy JR_DSP=$sound JR_TOUCH=$kind:$work/$kind.touch ${JR_EMULATOR:-} "$program" \
    </dev/null >"$work/out" 2>"$work/err" &
  demo=$!
  # The sound file grows from the first row on: the frame loop is running.
  check "$kind: the demo plays" wait_until "[ \$(bytes_of '$sound') -gt 0 ]" "$demo" 120
  before=$(bytes_of "$sound")
  "${kind}_touch" >"$work/$kind.touch"
  wait_until "! kill -0 $demo 2>/dev/null" "$demo" 60 || kill "$demo"   # a touch not taken: stopped here
  wait "$demo"; rc=$?
  demo=
  after=$(bytes_of "$sound")
  check "$kind: a touch ends the demo, which hands over (status $rc)" [ "$rc" = 0 ]
  check "$kind: within a second ($(( (after - before) * 1000 / 88200 )) ms of sound after the touch)" \
    [ $((after - before)) -lt 88200 ]
  check "$kind: nothing said" [ ! -s "$work/err" ]
  [ -s "$work/err" ] && cat "$work/err"
done

# The hand-over itself, to a stand-in menu in a private view of /usr (root and mount namespaces): the touch
# ends the demo and the menu runs in its place, from /usr/gp2x.
if [ "$(id -u)" = 0 ] && unshare -m true 2>/dev/null; then
  mkdir -p "$work/upper" "$work/ovl" && mkfifo "$work/menu.touch" && evdev_touch >"$work/touch.rec"
  unshare -m bash -s "$work" "$program" "${JR_EMULATOR:-}" >"$work/menu.out" 2>&1 <<'INNER'
work=$1 program=$2 emu=$3
mount --make-rprivate / &&
  mount -t overlay overlay -o "lowerdir=/usr,upperdir=$work/upper,workdir=$work/ovl" /usr || { echo "no overlay"; exit 0; }
mkdir -p /usr/gp2x && printf '#!/bin/sh\necho "menu $0 in $(pwd)"\n' >/usr/gp2x/gp2xmenu && chmod +x /usr/gp2x/gp2xmenu
SDL_VIDEODRIVER=dummy JR_DSP=$work/menu.raw JR_TOUCH=evdev:$work/menu.touch $emu "$program" </dev/null &
demo=$!
for i in $(seq 1 1200); do [ -s "$work/menu.raw" ] || ! kill -0 "$demo" 2>/dev/null && break; sleep 0.1; done
cat "$work/touch.rec" >"$work/menu.touch"
for i in $(seq 1 600); do kill -0 "$demo" 2>/dev/null || break; sleep 0.1; done
kill "$demo" 2>/dev/null
wait "$demo"
INNER
  if grep -q "no overlay" "$work/menu.out"; then
    echo "note: no overlay mount here; the hand-over to a menu is not tried"
  else
    check "a touch hands over to the menu" grep -qx "menu /usr/gp2x/gp2xmenu in /usr/gp2x" "$work/menu.out"
    grep -qx "menu /usr/gp2x/gp2xmenu in /usr/gp2x" "$work/menu.out" || cat "$work/menu.out"
  fi
else
  echo "note: needs root and mount namespaces to try the hand-over to a menu"
fi
exit $status

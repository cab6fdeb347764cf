# A touch ends the console's demo: a record of either kind written into the FIFO that JR_TOUCH names ends it
# within a second, counted in the sound it wrote meanwhile (the sound file follows the program's own clock),
# and the demo then hands over to the menu (absent here: status 0).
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
exit $status

# The start the console front end's test scripts share: the build folder (their first argument), the front
# end in it (jiverocket in the console build, jiverocket-console elsewhere), a work folder removed at the end,
# the check helpers, and the demo started with a sound file and a touch FIFO. Sourced by tests/console_*_test.sh.
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
if grep -q '^JR_CONSOLE_TOOLCHAIN:' "$build/CMakeCache.txt" 2>/dev/null; then
  console_build=1; program=$build/jiverocket
else
  console_build=0; program=$build/jiverocket-console
fi
work=$(mktemp -d)
demo=
trap '[ -n "$demo" ] && kill "$demo" 2>/dev/null; rm -rf "$work"' EXIT
. "$src/tests/check_lib.sh"

bytes_of() { stat -c %s "$1" 2>/dev/null || echo 0; }
# Waits while process $2 lives, at most $3 s, for command $1 to succeed; fails if it never did.
wait_until() {
  local i
  for ((i = 0; i < $3 * 10; i++)); do
    eval "$1" && return 0
    kill -0 "$2" 2>/dev/null || { eval "$1"; return; }
    sleep 0.1
  done
  return 1
}
# One 16-byte record of each kind, little-endian: the F200's (pressure 300, x, y, pad, seconds, microseconds)
# and the event device's (seconds, microseconds, EV_KEY, BTN_TOUCH, 1).
wm97xx_touch() { printf '\054\001\010\007\064\010\000\000\322\004\000\000\067\002\000\000'; }
evdev_touch() { printf '\322\004\000\000\067\002\000\000\001\000\112\001\001\000\000\000'; }

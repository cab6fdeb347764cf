# Helpers for the tests that run the demo in a real window: a private Xvfb, screenshots, pixel checks.
# Sourced by the *_test.sh scripts.

# Starts Xvfb on a display it picks itself (no race with other tests) and exports DISPLAY. -noreset: by default
# the server resets when its last client leaves (here, the readiness probe), and a program connecting during
# that reset is refused; on a busy machine SDL then found no video device at all.
xvfb_start() {  # [screen WxHxD, 320x240x16 unless given]
  local fifo n i screen=${1:-320x240x16}
  fifo=$(mktemp -u)
  mkfifo "$fifo" || return 1
  # The server outlives a test that is killed (setsid): it must hold none of the test's descriptors, such as
  # a lock (fd 9), or a killed test would keep the lock for as long as the server lives. Under job control
  # (set -m) a background job leads its own process group, and setsid would then fork, leaving $! naming a
  # parent that is gone and the server unstopped: the job starts without it.
  local job_control=0
  case $- in *m*) job_control=1; set +m ;; esac
  setsid Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$fifo" 9>&- >/dev/null 2>&1 &
  XVFB_PID=$!
  [ $job_control = 1 ] && set -m
  read -r -t 120 n <"$fifo"
  rm -f "$fifo"
  [ -n "$n" ] || { echo "could not start Xvfb" >&2; return 1; }
  export DISPLAY=":$n"
  for i in $(seq 1 1200); do
    xdpyinfo >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "Xvfb on $DISPLAY does not answer" >&2
  return 1
}

xvfb_stop() {
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null
  wait "$XVFB_PID" 2>/dev/null || true
}

wait_for_window() {  # title, seconds[, pid of the program: stop waiting once it has ended]
  local i
  for i in $(seq 1 $(($2 * 10))); do
    xdotool search --name "$1" >/dev/null 2>&1 && return 0
    [ -z "${3:-}" ] || kill -0 "$3" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# Takes screenshots of window $1 ("root" for the whole screen) into $2 until region $3 (WxH+X+Y) is not black,
# for $4 seconds at most: the first frame comes once the demo has loaded, opened its sound and reached the
# music's first row, which on a busy machine takes a while after the window appears.
wait_for_picture() {
  local i
  for i in $(seq 1 $(($4 * 4))); do
    import -window "$1" "$2" 2>/dev/null && [ "$(region_max "$2" "$3")" != 0 ] && return 0
    sleep 0.25
  done
  return 1
}

# Largest channel value (0..1) in a region WxH+X+Y of a picture.
region_max() { convert "$1" -crop "$2" +repage -format '%[fx:maxima]' info:; }
# Number of distinct colours in a region.
region_colours() { convert "$1" -crop "$2" +repage -format '%k' info:; }
# Standard deviation (0..1) of a region's channels: near 0 for a blank picture.
region_spread() { convert "$1" -crop "$2" +repage -format '%[fx:standard_deviation]' info:; }

# Helpers for the tests that run the demo in a real window: a private Xvfb, screenshots, pixel checks.
# Sourced by the *_test.sh scripts.

xvfb_start() {  # starts Xvfb on a free display and exports DISPLAY
  local n
  for n in $(seq 140 199); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    setsid Xvfb ":$n" -screen 0 320x240x16 -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    export DISPLAY=":$n"
    local i
    for i in $(seq 1 100); do
      xdpyinfo >/dev/null 2>&1 && return 0
      kill -0 "$XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
  done
  echo "could not start Xvfb" >&2
  return 1
}

xvfb_stop() {
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null
  wait "$XVFB_PID" 2>/dev/null || true
}

wait_for_window() {  # title, seconds
  local i
  for i in $(seq 1 $(($2 * 10))); do
    xdotool search --name "$1" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# Largest channel value (0..1) in a region WxH+X+Y of a picture.
region_max() { convert "$1" -crop "$2" +repage -format '%[fx:maxima]' info:; }
# Number of distinct colours in a region.
region_colours() { convert "$1" -crop "$2" +repage -format '%k' info:; }

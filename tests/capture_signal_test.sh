# The capture stopped by SIGINT or SIGTERM, or by a full disk: the exit status, the line that says so, a WAV
# whose header tells its true length, and no half-written frame or video left behind; an encoder that never
# reads and shrugs off SIGTERM is stopped with it.
set -u
. "$(dirname "$0")/capture_lib.sh"
wav_true() {  # the RIFF and data sizes of WAV $1 agree with its length
  local size
  size=$(stat -c %s "$1")
  [ "$size" -ge 44 ] && [ "$(le "$1" 4 4) $(le "$1" 40 4)" = "$((size - 8)) $((size - 44))" ]
}
frames_whole() {  # every file in folder $1 is a complete 320x240 PPM
  local f
  for f in "$1"/*; do [ "$(stat -c %s "$f")" = 230415 ] || return 1; done
}
wait_for_files() {  # until folder $1 holds at least $2 files (a sanitizer build on a busy machine: 2 min at most)
  local i
  for i in $(seq 2400); do
    [ "$(ls "$1" 2>/dev/null | wc -l)" -ge "$2" ] && return 0
    sleep 0.05
  done
  return 1
}
cd "$build" || exit 1

# A background job of a non-interactive shell starts with SIGINT ignored, which the capture keeps, as it
# should for nohup; env gives it the default disposition a terminal's job has.
for case in "INT 130" "TERM 143"; do
  set -- $case
  sig=$1 want=$2
  dir=$work/$sig
  env --default-signal=INT,TERM "$cap" --out "$dir" --wav "$dir.wav" 2>"$dir.err" &
  pid=$!
  wait_for_files "$dir" 20
  kill -s "$sig" "$pid"
  wait "$pid"
  rc=$?
  n=$(sed -n 's/^jiverocket-capture: interrupted after \([0-9]*\) frames$/\1/p' "$dir.err")
  check "SIG$sig: exit status $want and the frame count said ($rc, ${n:-no line})" test "$rc" = "$want" -a -n "$n"
  check "SIG$sig: as many whole frame files as frames said" test "$(ls "$dir" | wc -l)" = "${n:-x}"
  frames_whole "$dir"
  check "SIG$sig: no half-written frame" test $? = 0
  check "SIG$sig: the WAV header tells the true length" wav_true "$dir.wav"
  samples=$(( ($(stat -c %s "$dir.wav") - 44) / 2 ))
  # Frame f is drawn once the sound is out past its moment, f * 44100 / 50 samples.
  check "SIG$sig: the WAV holds the sound of the frames drawn ($samples samples for ${n:-?} frames)" \
    test "$samples" -gt $(( (${n:-1} - 1) * 882 ))
done

# Raw frames into a pipe nobody reads: the capture waits on the full pipe from its first frame, and the
# first SIGTERM ends it (stdio went on writing the rest of a frame cut short, so only a second one did).
# The WAV appears when start-up is done; the reader holds the pipe open until the capture has said its status.
rm -f "$work/full.rc"
{ env --default-signal=INT,TERM "$cap" --raw --wav "$work/full.wav" 2>"$work/full.err" & echo $! >"$work/full.pid"
  wait $!; echo $? >"$work/full.rc"; } | { for i in $(seq 1200); do [ -e "$work/full.rc" ] && break; sleep 0.1; done; }&
piper=$!
for i in $(seq 600); do [ -s "$work/full.pid" ] && [ -e "$work/full.wav" ] && break; sleep 0.1; done
sleep 0.5
kill -s TERM "$(cat "$work/full.pid")"
for i in $(seq 300); do [ -s "$work/full.rc" ] && break; sleep 0.1; done
[ -s "$work/full.rc" ] || kill -KILL "$(cat "$work/full.pid")" 2>/dev/null
wait "$piper"
check "--raw into a full pipe: the first SIGTERM ends it with status 143 ($(cat "$work/full.rc" 2>/dev/null || echo none))" \
  test "$(cat "$work/full.rc" 2>/dev/null) $(grep -c 'interrupted after' "$work/full.err")" = "143 1"
check "--raw into a full pipe: the WAV header tells the true length" wav_true "$work/full.wav"

# Interrupting an MP4 export leaves no video, no temporary file and no encoder running.
mkdir "$work/mp4"
env --default-signal=INT,TERM "$cap" --mp4 "$work/mp4/demo.mp4" 2>"$work/mp4.err" &
pid=$!
for i in $(seq 1 600); do [ -n "$(ls -A "$work/mp4")" ] && break; sleep 0.1; done  # the export has begun
sleep 0.5
kill -s INT "$pid"
wait "$pid"
rc=$?
check "MP4 interrupted: exit status 130 and the line ($rc)" test "$rc" = 130 -a "$(grep -c 'interrupted after' "$work/mp4.err")" = 1
check "MP4 interrupted: nothing left in its folder" test -z "$(ls -A "$work/mp4")"
none_running_on() {  # no process has folder $1 on its command line
  local c args
  for c in /proc/[0-9]*/cmdline; do
    args=$( { tr '\0' ' ' <"$c"; } 2>/dev/null)
    [[ $args == *"$1"* ]] && return 1
  done
  return 0
}
check "MP4 interrupted: no ffmpeg left running" none_running_on "$work/mp4/"

# An encoder that never reads its frames and ignores SIGTERM (a stand-in first on PATH): the capture, stuck
# writing to it, still ends on the signal, and takes the encoder and the temporaries with it. Before that
# was so, the capture never ended; the bound here is generous, and what it waits for is the exit.
mkdir "$work/stuck"
printf '#!/bin/bash\ntrap "" INT TERM\ntouch "$0.started"\nexec -a "$0-sleeping" sleep 1000\n' >"$work/stuck/ffmpeg"
chmod +x "$work/stuck/ffmpeg"
pids_on() {  # the processes with $1 on their command line
  local c args
  for c in /proc/[0-9]*/cmdline; do
    args=$( { tr '\0' ' ' <"$c"; } 2>/dev/null)
    [[ $args == *"$1"* ]] && { p=${c#/proc/}; echo "${p%/cmdline}"; }
  done
}
for case in "INT 130" "TERM 143"; do
  set -- $case
  rm -rf "$work/stuck/out" "$work/stuck/ffmpeg.started"
  mkdir "$work/stuck/out"
  PATH=$work/stuck:$PATH env --default-signal=INT,TERM "$cap" --mp4 "$work/stuck/out/demo.mp4" 2>"$work/stuck.err" &
  pid=$!
  for i in $(seq 600); do [ -e "$work/stuck/ffmpeg.started" ] && break; sleep 0.1; done
  kill -s "$1" "$pid"
  for i in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  ended=$(kill -0 "$pid" 2>/dev/null && echo no || echo yes)
  [ "$ended" = no ] && kill -KILL "$pid" $(pids_on "$work/stuck/ffmpeg") 2>/dev/null
  wait "$pid"
  rc=$?
  check "SIG$1 with an encoder that never reads: the capture ends, status $2 ($ended, $rc)" test "$ended $rc" = "yes $2"
  check "SIG$1 with an encoder that never reads: the line says so" grep -q 'interrupted after' "$work/stuck.err"
  check "SIG$1 with an encoder that never reads: nothing left in the MP4's folder" test -z "$(ls -A "$work/stuck/out")"
  left=$(pids_on "$work/stuck/ffmpeg-sleeping")
  [ -n "$left" ] && kill -KILL $left
  check "SIG$1 with an encoder that never reads: the encoder is gone" test -z "$left"
done

# ^C on a terminal reaches the whole foreground group; ffmpeg runs in a group of its own and is stopped by
# the capture, so the result is the same as a signal to the capture alone.
mkdir "$work/tty"
# The ^C is typed once the export has begun (its temporary files stand beside the MP4), however slowly the
# capture starts (a sanitizer build on a busy machine takes seconds).
# script runs its command with $SHELL, or sh when that is unset; the shell must be one that waits out a child
# that handles the ^C itself (bash does; dash dies of the ^C before it can print the status).
# The terminal stays open until the shell has said the status (or two minutes): a capture that takes its
# time to stop must not lose its terminal first.
(for i in $(seq 1 600); do [ -n "$(ls -A "$work/tty")" ] && break; sleep 0.1; done; sleep 0.5; printf '\003'
 for i in $(seq 1 1200); do grep -q 'rc=' "$work/tty.out" 2>/dev/null && break; sleep 0.1; done) |
  SHELL=$BASH script -qec "env --default-signal=INT '$cap' --mp4 '$work/tty/demo.mp4'; echo rc=\$?" /dev/null >"$work/tty.out" 2>&1
check "^C on a terminal: exit status 130 and the line" \
  test "$(grep -c 'rc=130' "$work/tty.out") $(grep -c 'interrupted after' "$work/tty.out")" = "1 1"
check "^C on a terminal: nothing left in the MP4's folder" test -z "$(ls -A "$work/tty")"

# A full disk: a 1 MB file system in a mount namespace of our own (needs root).
mkdir "$work/mnt"
if unshare -m true 2>/dev/null; then
  unshare -m bash -c '
    mount -t tmpfs -o size=1m tmpfs "$1" || exit 9
    "$2" --out "$1/f" --wav "$1/a.wav" --seconds 5 2>"$1/err"
    echo "$?" >"$1/rc"
    cp -r "$1" "$3/full"
    rm -rf "$1"/*
    mkdir "$1/v"
    "$2" --mp4 "$1/v/demo.mp4" --seconds 30 2>"$3/full/mp4.err"
    echo "$?" >"$3/full/mp4.rc"
    ls -A "$1/v" >"$3/full/mp4.left"
    rm -rf "$1"/*
    echo "a file of its own" >"$1/theirs.wav"
    "$2" --raw --wav "$1/theirs.wav" --seconds 30 >/dev/null 2>"$3/full/theirs.err"
    echo "$?" >"$3/full/theirs.rc"
    cp "$1/theirs.wav" "$3/full/" 2>/dev/null' _ "$work/mnt" "$cap" "$work" 2>/dev/null
  if [ -f "$work/full/rc" ]; then
    check "full disk: status 1 and the reason named" \
      test "$(cat "$work/full/rc") $(grep -c 'No space left on device' "$work/full/err")" = "1 1"
    frames_whole "$work/full/f"
    check "full disk: no half-written frame" test $? = 0
    check "full disk: the WAV is true or gone" bash -c '[ ! -e "$1" ] || { s=$(stat -c %s "$1"); [ "$(od -An -tu4 -j40 -N4 --endian=little "$1" | tr -d " ")" = $((s - 44)) ]; }' _ "$work/full/a.wav"
    check "full disk, MP4: status 1 and \"no video written\" said" \
      test "$(cat "$work/full/mp4.rc") $(grep -c 'no video written\|cannot write its sound' "$work/full/mp4.err")" = "1 1"
    check "full disk, MP4: nothing left in its folder" test ! -s "$work/full/mp4.left"
    check "full disk, MP4: ffmpeg's own words only inside the program's line" \
      test "$(grep -c -v '^jiverocket-capture: ' "$work/full/mp4.err")" = 0
    # A WAV that was there before is not the capture's to remove: it stays, its header telling what it holds.
    check "full disk, a WAV that was there: status 1, the file kept, its header true" \
      test "$(cat "$work/full/theirs.rc") $(wav_true "$work/full/theirs.wav" 2>/dev/null && echo true)" = "1 true"
  else
    echo "skip full disk: no tmpfs in a private mount namespace here"
  fi
fi
"$cap" --positions >/dev/full 2>"$work/err"
rc=$?
check "--positions to a full disk: status 1 and the reason named" test "$rc $(grep -c 'No space left on device' "$work/err")" = "1 1"
exit $status

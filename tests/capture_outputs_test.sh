# The capture's outputs: named against the folder it was started in (the installed layout, where start-up
# changes to the data's folder), names ffmpeg could take for a protocol or that are long, empty option values,
# a closed or full standard output, and named pipes where files are expected or meant.
set -u
build=$1
work=$(mktemp -d)
reader=
trap '[ -n "$reader" ] && kill "$reader" 2>/dev/null; rm -rf "$work"' EXIT
. "$(dirname "$0")/check_lib.sh"
command -v ffmpeg >/dev/null || { echo "FAIL ffmpeg is not installed (tools/setup.sh installs it)"; exit 1; }
cap="$build/jiverocket-capture"

# The installed layout: the program in bin/, its data in share/jiverocket/, found from anywhere. A frames/
# in the data's folder shows a run that writes there instead of where it was started.
cmake --install "$build" --prefix "$work/inst" >/dev/null || { echo "FAIL cmake --install"; exit 1; }
installed=$work/inst/bin/jiverocket-capture
share=$work/inst/share/jiverocket
mkdir "$share/frames"
long=$(printf 'x%.0s' $(seq 240)).mp4  # 244 characters, a legal name
# options | what the empty folder holds afterwards (top level, sorted) | files that must not be empty
for case in "--seconds 1|capture.wav frames|capture.wav frames/frame_00049.ppm" \
            "--frames-at 0,500|frames|frames/frame_00000.ppm frames/frame_00025.ppm" \
            "--png-at 0 --out shots|shots|shots/frame_00000.png" \
            "--seconds 1 --mp4 out.mp4|out.mp4|out.mp4" \
            "--seconds 1 --wav v1:final.wav --mp4 v1:final.mp4|v1:final.mp4 v1:final.wav|v1:final.mp4 v1:final.wav" \
            "--seconds 1 --mp4 $long|$long|$long"; do
  IFS='|' read -r opts holds full <<<"$case"
  rm -rf "$work/here"
  mkdir "$work/here"
  # shellcheck disable=SC2086
  (cd "$work/here" && "$installed" $opts >/dev/null 2>"$work/err")
  rc=$?
  shown=${opts/$long/(244 characters).mp4}
  check "installed, $shown: status 0 ($(tail -n 1 "$work/err"))" test "$rc" = 0
  check "installed, $shown: the outputs where it was started" test "$(ls -A "$work/here" | sort | tr '\n' ' ')" = "$holds "
  for f in $full; do
    check "installed, $shown: ${f/$long/(244 characters).mp4} is not empty" test -s "$work/here/$f"
  done
  check "installed, $shown: nothing written beside the data" \
    test "$(ls -A "$share" | tr '\n' ' ') $(ls -A "$share/frames" | wc -l)" = "data frames  0"
done
ffprobe -v error -show_entries stream=codec_name -of csv=p=0 "$work/here/$long" >"$work/streams" 2>&1
check "the video under a 244-character name holds H.264 and AAC" test "$(sort "$work/streams" | tr '\n' ' ')" = "aac h264 "

# An empty value would quietly mean another output, or none: refused before any work.
mkdir "$work/empty"
for opt in --mp4 --wav --out --frames-at --png-at; do
  (cd "$work/empty" && "$cap" --seconds 1 "$opt" '' >/dev/null 2>"$work/err")
  rc=$?
  check "$opt '': status 1, said, nothing written" \
    test "$rc $(grep -c -F -e "$opt needs a value that is not empty" "$work/err") $(ls -A "$work/empty" | wc -l)" = "1 1 0"
done

# Standard output closed or full. A closed one must not be taken by the WAV; a failed write or close is
# never a success.
cd "$work/empty" || exit 1
# options | how standard output is redirected | status | what is said (or, for status 0, the WAV's samples)
for case in "--raw --seconds 1 --wav $work/o1.wav|closed|1|standard output is closed" \
            "--positions|closed|1|standard output is closed" \
            "--seconds 1 --out $work/o3 --wav $work/o3.wav|closed|0|44100" \
            "--raw --seconds 1 --wav $work/o4.wav|full|1|No space left on device" \
            "--positions|full|1|No space left on device" \
            "--help|full|1|No space left on device" \
            "--version|full|1|No space left on device"; do
  IFS='|' read -r opts out want says <<<"$case"
  # shellcheck disable=SC2086
  if [ "$out" = closed ]; then "$cap" $opts 2>"$work/err" >&-; else "$cap" $opts 2>"$work/err" >/dev/full; fi
  rc=$?
  wav=$(sed -n 's/.*--wav \([^ ]*\).*/\1/p' <<<"$opts")
  if [ "$want" = 0 ]; then
    samples=$(( ($(stat -c %s "$wav") - 44) / 2 ))
    check "$opts, standard output $out: status 0, the WAV holds the sound ($samples samples)" \
      test "$rc" = 0 -a "$samples" -ge "$says" -a "$(le "$wav" 40 4)" = $((samples * 2))
  else
    check "$opts, standard output $out: status 1 and \"$says\" said" test "$rc $(grep -c -F "$says" "$work/err")" = "1 1"
    [ "$out" = closed ] && [ -n "$wav" ] && check "$opts, standard output closed: no WAV made" test ! -e "$wav"
  fi
done

# Named pipes: the video and a WAV it reads back must be regular files, and a frame file too (its writer
# would remove it); a WAV of its own is a stream written in place. A run that wrongly opens a pipe waits
# for a reader for good, so each run is bounded.
mkdir "$work/p" "$work/p/out"
mkfifo "$work/p/v.mp4" "$work/p/s.wav" "$work/p/out/frame_00000.ppm"
# options | what is said
for case in "--mp4 $work/p/v.mp4|is a named pipe, not a regular file" \
            "--mp4 $work/p/x.mp4 --wav $work/p/s.wav|the video reads its sound back from it" \
            "--out $work/p/out --wav $work/pa.wav|is a named pipe, not a regular file"; do
  IFS='|' read -r opts says <<<"$case"
  # shellcheck disable=SC2086
  timeout -s KILL 120 "$cap" --seconds 1 $opts >/dev/null 2>"$work/err"
  rc=$?
  check "$opts: status 1 and \"$says\" said ($(head -c 200 "$work/err"))" test "$rc $(grep -c -F "$says" "$work/err")" = "1 1"
done
check "the named pipes are still there" test -p "$work/p/v.mp4" -a -p "$work/p/s.wav" -a -p "$work/p/out/frame_00000.ppm"
check "no file left beside them" test "$(ls -A "$work/p" | tr '\n' ' ')" = "out s.wav v.mp4 "
cat "$work/p/s.wav" >"$work/got.wav" &
reader=$!
timeout -s KILL 120 "$cap" --seconds 1 --out "$work/pf" --wav "$work/p/s.wav" >/dev/null 2>"$work/err"
rc=$?
wait "$reader"
reader=
got=$(stat -c %s "$work/got.wav")
check "--wav to a named pipe: status 0, the pipe kept, the reader got the sound ($got bytes)" \
  test "$rc" = 0 -a -p "$work/p/s.wav" -a "$got" -ge $((44 + 88200)) -a "$(head -c 4 "$work/got.wav")" = RIFF
duration=$(ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 "$work/got.wav")
check "the streamed WAV plays its one second ($duration s)" awk -v d="$duration" 'BEGIN { exit !(d > 0.99 && d < 1.1) }'
exit $status

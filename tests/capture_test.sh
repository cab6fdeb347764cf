# The capture program: identical runs, a sound WAV header and length, framed pictures, position times, and
# outputs and options that are wrong found before any work starts.
set -u
. "$(dirname "$0")/capture_lib.sh"

cd "$build" || exit 1
for run in a b; do
  "$cap" --seconds 3 --out "$work/$run" --wav "$work/$run.wav" 2>"$work/$run.err" || { cat "$work/$run.err"; exit 1; }
done
check "two runs give the same frames" diff -r -q "$work/a" "$work/b"
check "two runs give the same WAV" cmp "$work/a.wav" "$work/b.wav"
check "3 s at 50 fps is 150 frames" test "$(ls "$work/a" | wc -l)" = 150

wav=$work/a.wav
size=$(stat -c %s "$wav")
data=$(le "$wav" 40 4)
samples=$((data / 2))
check "RIFF/WAVE header with fmt and data chunks" test "$(head -c 4 "$wav")$(tail -c +9 "$wav" | head -c 8)$(tail -c +37 "$wav" | head -c 4)" = "RIFFWAVEfmt data"
check "44,100 Hz mono 16-bit PCM" test "$(le "$wav" 16 4) $(le "$wav" 20 2) $(le "$wav" 22 2) $(le "$wav" 24 4) $(le "$wav" 28 4) $(le "$wav" 32 2) $(le "$wav" 34 2)" = "16 1 1 44100 88200 2 16"
check "chunk sizes agree with the file" test "$(le "$wav" 4 4) $data" = "$((size - 8)) $((size - 44))"
check "3 s of sound, within one 2048-sample buffer ($samples samples)" test "$samples" -ge 132300 -a "$samples" -lt $((132300 + 2048))

frame=$work/a/frame_00000.ppm
pixels() {  # bytes of screen rows $1.. ($2 rows) of the first frame with the zero bytes taken out
  tail -c +16 "$frame" | tail -c +$(($1 * 960 + 1)) | head -c $(($2 * 960)) | tr -d '\0' | wc -c
}
check "PPM header of a 320x240 frame" test "$(head -c 15 "$frame" | tr '\n' ' ')" = "P6 320 240 255 "
check "frame size" test "$(stat -c %s "$frame")" = $((15 + 320 * 240 * 3))
check "first frame: black borders" test "$(pixels 0 20) $(pixels 220 20)" = "0 0"
check "first frame: the picture is not blank" test "$(pixels 20 200)" -gt 0

# The raw stream is the frames' pixels and nothing else (the driver's prompt must not reach it).
"$cap" --raw --seconds 1 --wav "$work/raw.wav" >"$work/raw" 2>/dev/null
for f in $(seq -f %05g 0 49); do tail -c +16 "$work/a/frame_$f.ppm"; done >"$work/ppm"
check "raw stream equals the PPM pictures" cmp "$work/raw" "$work/ppm"
"$cap" --frames-at 2500 --out "$work/at" 2>/dev/null
check "--frames-at 2500 writes frame 125 as the full capture has it" cmp "$work/at/frame_00125.ppm" "$work/a/frame_00125.ppm"

"$cap" --png-at 2500 --out "$work/png" 2>/dev/null
check "--png-at 2500 writes frame 125 with the same pixels" \
  test "$(compare -metric AE "$work/png/frame_00125.png" "$work/a/frame_00125.ppm" null: 2>&1)" = 0
check "--png-at alone writes the still and nothing else" test "$(ls -A "$work/png")" = frame_00125.png

"$cap" --positions >"$work/pos"
check "--positions starts with position 0 at 0 ms" test "$(head -n 1 "$work/pos")" = "position 0 ms 0"
check "--positions: positions count up and times rise" awk '
  $1 != "position" || $3 != "ms" || $2 != NR - 1 || (NR > 1 && $4 <= last) { bad = 1 } { last = $4 }
  END { exit bad || NR < 2 }' "$work/pos"

mkdir "$work/empty" "$work/alone"
# A capture program with no data/ beside it either (the build's own finds the build's data/).
cp "$cap" "$work/alone/"
(cd "$work/empty" && "$work/alone/jiverocket-capture" --seconds 1 >/dev/null 2>"$work/err")
rc=$?
check "missing data: status 1 and the folder named" test "$rc $(grep -c -F 'jiverocket-capture: data/: no such folder' "$work/err")" = "1 1"
# --help lists every option on a line of its own; --version is the project's.
"$cap" --help >"$work/help"
check "--help: status 0" test $? = 0
for opt in --fps --seconds --out --wav --raw --mp4 --scale --frames-at --png-at --positions --help --version; do
  check "--help lists $opt" grep -q -E "^  (-h, )?$opt( |$)" "$work/help"
done
# What the scales make, and which to pick for a video that plays everywhere.
check "--help says odd scales make lossless 4:4:4 and to pick an even one" \
  test "$(tr -s ' \n' ' ' <"$work/help" | grep -o -e 'odd N keeps the colour whole as lossless 4:4:4' -e 'plays everywhere pick an even N' | wc -l)" = 2
version=$(sed -n 's/^project(jiverocket VERSION \([0-9.]*\).*/\1/p' "$2/CMakeLists.txt")
check "--version prints the project's version ($version)" test "$("$cap" --version)" = "jiverocket-capture $version"
"$cap" --bogus >/dev/null 2>"$work/err"
rc=$?
check "unknown option: status 1 and the usage line" test "$rc $(grep -c '^usage: jiverocket-capture' "$work/err")" = "1 1"

# Every output is checked before anything is loaded: no WAV is created for a run that cannot finish.
touch "$work/plain"
mkdir "$work/pre"
for case in "--out|$work/plain|is not a folder" "--out|$work/plain/sub|Not a directory" \
            "--wav|$work/missing/a.wav|No such file or directory" "--mp4|$work/missing/a.mp4|No such file or directory" \
            "--mp4|$work/pre|is a folder"; do
  IFS='|' read -r opt arg says <<<"$case"
  rm -f "$work/pre.wav"
  (cd "$work/pre" && "$cap" --seconds 1 --wav "$work/pre.wav" "$opt" "$arg" >/dev/null 2>"$work/err")
  rc=$?
  check "$opt $arg: status 1, \"$says\" said, no WAV made" \
    test "$rc $(grep -c -F "$says" "$work/err") $(ls "$work/pre.wav" 2>/dev/null | wc -l)" = "1 1 0"
done
check "no file left in the folders tried" test -z "$(ls -A "$work/pre")"
for case in "--fps 0" "--fps 1001" "--fps 5x" "--seconds 0" "--seconds -1" "--frames-at 10,,20" "--png-at 1e3" \
            "--raw --mp4 a.mp4" "--frames-at 0 --mp4 a.mp4" "--fps" "--positions --wav a.wav" "--positions --raw" \
            "--png-at 0 --positions"; do
  # shellcheck disable=SC2086
  "$cap" $case >/dev/null 2>"$work/err"
  rc=$?
  check "$case: status 1 and the usage line" test "$rc $(grep -c '^usage: jiverocket-capture' "$work/err")" = "1 1"
done
exit $status

# The capture's MP4 export: streams, size at each scale, tags and colour properties, a frame as sharp as its
# PNG still, a progress bar only on a terminal, and a missing, failing or lying ffmpeg that leaves no file
# and says so in one line.
set -u
. "$(dirname "$0")/capture_lib.sh"
command -v ffmpeg >/dev/null || { echo "FAIL ffmpeg is not installed (tools/setup.sh installs it)"; exit 1; }
cd "$build" || exit 1

mkdir "$work/v"
"$cap" --mp4 "$work/v/demo.mp4" --seconds 4 --png-at 1000,3000 --out "$work/stills" 2>"$work/err" ||
  { cat "$work/err"; exit 1; }
mp4=$work/v/demo.mp4
probe() {  # ffprobe's value of entry $1 (like stream=codec_name) for stream selector $2
  ffprobe -v error -select_streams "$2" -show_entries "$1" -of default=noprint_wrappers=1:nokey=1 "$mp4"
}
check "one H.264 stream, 640x480 4:2:0, at 50 frames a second" \
  test "$(probe stream=codec_name,width,height,pix_fmt,avg_frame_rate v | tr '\n' ' ')" = "h264 640 480 yuv420p 50/1 "
check "one AAC stream, 44,100 Hz mono" test "$(probe stream=codec_name,sample_rate,channels a | tr '\n' ' ')" = "aac 44100 1 "
check "200 frames" test "$(ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames \
  -of default=nw=1:nk=1 "$mp4")" = 200
duration=$(ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 "$mp4")
check "lasts 4 s, within 0.1 s ($duration)" awk -v d="$duration" 'BEGIN { exit !(d > 3.9 && d < 4.1) }'
# +faststart: the index (moov) comes before the media data (mdat), so the file plays while it downloads.
check "the index comes before the media data" test "$(grep -aoE -m1 'moov|mdat' "$mp4" | head -n 1)" = moov
check "nothing but the video in its folder" test "$(ls -A "$work/v")" = demo.mp4
check "title, artist and year tags" test "$(probe format_tags=title,artist,date v | tr '\n' '|')" = "Jive Rocket|Plonk Squad|2026|"
check "BT.709 matrix, primaries and transfer, studio range, as converted" \
  test "$(probe stream=color_space,color_primaries,color_transfer,color_range v | sort | tr '\n' ' ')" = "bt709 bt709 bt709 tv "

# Frame n of the video shows what the still of the same time shows, enlarged with exact pixel copies.
for case in "1000 50" "3000 150"; do
  set -- $case
  ffmpeg -v error -i "$mp4" -vf "select=eq(n\,$2)" -frames:v 1 "$work/mp4_$2.png"
  convert "$work/stills/frame_$(printf %05d "$2").png" -sample 200% "$work/still_$2.png"
  psnr=$(compare -metric PSNR "$work/mp4_$2.png" "$work/still_$2.png" null: 2>&1)
  check "frame at $1 ms matches its PNG still at 40 dB or more ($psnr dB)" \
    awk -v p="$psnr" 'BEGIN { exit !(p == "inf" || p + 0 >= 40) }'
done
# Other sizes: every demo pixel an NxN block. Odd sizes keep the colour whole (4:4:4): a 2x2 chroma block
# there would mix neighbouring demo pixels.
for case in "1 320 240 yuv444p" "3 960 720 yuv444p" "4 1280 960 yuv420p"; do
  set -- $case
  "$cap" --mp4 "$work/v/s$1.mp4" --scale "$1" --seconds 1 --png-at 500 --out "$work/s$1" 2>"$work/err" ||
    { cat "$work/err"; exit 1; }
  got=$(ffprobe -v error -select_streams v -show_entries stream=width,height,pix_fmt -of csv=p=0 "$work/v/s$1.mp4")
  check "--scale $1: $2x$3 $4" test "$got" = "$2,$3,$4"
  ffmpeg -v error -i "$work/v/s$1.mp4" -vf "select=eq(n\,25)" -frames:v 1 "$work/s$1.png"
  convert "$work/s$1/frame_00025.png" -sample "$((100 * $1))%" "$work/s$1_still.png"
  psnr=$(compare -metric PSNR "$work/s$1.png" "$work/s$1_still.png" null: 2>&1)
  check "--scale $1: the frame at 500 ms matches its still at 40 dB or more ($psnr dB)" \
    awk -v p="$psnr" 'BEGIN { exit !(p == "inf" || p + 0 >= 40) }'
done
for bad in 0 10 x; do
  "$cap" --mp4 "$work/v/bad.mp4" --scale "$bad" >/dev/null 2>"$work/err"
  check "--scale $bad: status 1 and the range said" test "$? $(grep -c 'from 1 to 9' "$work/err")" = "1 1"
done
"$cap" --scale 2 --seconds 1 >/dev/null 2>"$work/err"
check "--scale without --mp4: status 1 and said" test "$? $(grep -c 'needs --mp4' "$work/err")" = "1 1"
rm -f "$work"/v/s*.mp4

check "PNG stills are 320x240" test "$(identify -format '%w %h' "$work/stills/frame_00050.png")" = "320 240"
check "no progress bar when standard error is not a terminal" test "$(grep -c elapsed "$work/err")" = 0

# On a terminal: a progress bar with elapsed time and the time left, and --raw refuses to write there.
script -qec "'$cap' --seconds 2 --out '$work/tty' --wav '$work/tty.wav'" /dev/null >"$work/tty.out" 2>&1
check "a progress bar on a terminal" grep -q -E '\[[#.]{30}\] +[0-9]+%  [0-9]+:[0-9]{2} elapsed, [0-9?:]+ left' "$work/tty.out"
check "the bar's line is cleared before the closing line" grep -q -F "$(printf '\r\033[Kjiverocket-capture: 100 frames')" "$work/tty.out"
script -qec "'$cap' --raw --seconds 1 --wav '$work/raw.wav'; echo rc=\$?" /dev/null >"$work/raw.out" 2>&1
check "--raw refuses a terminal on standard output" grep -q 'rc=1' "$work/raw.out"
check "--raw on a terminal writes no WAV" test ! -e "$work/raw.wav"

# ffmpeg missing, failing or claiming a success it did not have: status 1, one line that says why (ffmpeg's
# own words folded into it), and nothing left beside the MP4's name.
mkdir "$work/fake"
fake() {  # name, then the body of a stand-in ffmpeg
  printf '#!/bin/bash\n%s\n' "$2" >"$work/fake/$1"
  chmod +x "$work/fake/$1"
}
fake exits 'exit 3'
fake killed 'head -c 2000000 >/dev/null; kill -9 $$'
fake mux 'for a; do [ "$a" = copy ] && exit 1; done; exec ffmpeg "$@"'
fake empty 'cat >/dev/null; exit 0'
fake junk 'cat >/dev/null; for a; do out=$a; done; echo junk >"${out#file:}"; exit 0'
fake noisy 'cat >/dev/null; echo "Error writing trailer of out.mp4: No space left on device" >&2
  echo "    Last message repeated 26 times" >&2; exit 1'
for case in "missing|not found" "exits|exit status 3" "killed|killed by signal 9" "mux|exit status 1" \
            "empty|ffmpeg wrote an empty file" "junk|checking it: ffprobe failed" \
            "noisy|exit status 1 (Error writing trailer of out.mp4: No space left on device; Last message repeated 26 times)"; do
  kind=${case%%|*} says=${case#*|}
  rm -rf "$work/bin" "$work/f"
  mkdir "$work/bin" "$work/f"
  [ "$kind" = missing ] || cp "$work/fake/$kind" "$work/bin/ffmpeg"
  # The stand-in for the mux step hands everything else to the real ffmpeg.
  [ "$kind" = mux ] && sed -i "s|exec ffmpeg|exec $(command -v ffmpeg)|" "$work/bin/ffmpeg"
  path=$work/bin:/usr/bin:/bin
  [ "$kind" = missing ] && path=$work/bin
  PATH=$path "$cap" --mp4 "$work/f/demo.mp4" --seconds 2 2>"$work/f.err" >/dev/null
  rc=$?
  check "ffmpeg $kind: status 1 and \"$says\" said in the one line" \
    test "$rc $(grep -c -F "$says" "$work/f.err") $(grep -c -v '^jiverocket-capture: ' "$work/f.err")" = "1 1 0"
  check "ffmpeg $kind: no file left" test -z "$(ls -A "$work/f")"
done
exit $status

#!/usr/bin/env bash
# Whole-demo MP4 export: wall time of `jiverocket-capture --mp4` against the goal of a tenth of the demo's
# length (at the default size), the file's size, and the PSNR of every video frame against the capture's own
# frames enlarged the same way.
#   bash bench/capture_mp4_bench.sh [BUILD_DIR [RUNS [SCALE]]]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-3}
scale=${3:-2}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$build"

times=()
for i in $(seq "$runs"); do
  start=$(date +%s.%N)
  ./jiverocket-capture --mp4 "$work/demo.mp4" --scale "$scale" 2>"$work/err" || { cat "$work/err"; exit 1; }
  end=$(date +%s.%N)
  times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }')")
  echo "run $i: ${times[-1]} s (load average $(cut -d' ' -f1 /proc/loadavg))"
done
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
length=$(ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 "$work/demo.mp4")
bytes=$(stat -c %s "$work/demo.mp4")
echo "scale $scale: $(ffprobe -v error -select_streams v -show_entries stream=width,height -of csv=s=x:p=0 "$work/demo.mp4")," \
  "demo length $length s, MP4 $bytes bytes ($(awk -v b="$bytes" -v l="$length" 'BEGIN { printf "%.1f", b * 8 / l / 1e6 }') Mbit/s)"
awk -v t="$median" -v l="$length" -v s="$scale" 'BEGIN {
  printf "median export %.2f s = %.3f of the demo length", t, t / l
  if (s == 2) printf " (goal 0.100): %s", t <= l / 10 ? "met" : "NOT met"
  printf "\n" }'

# Every frame of the video, decoded, against the capture's raw frames enlarged with exact pixel copies.
./jiverocket-capture --raw --wav /dev/null 2>/dev/null |
  ffmpeg -hide_banner -nostdin -i "$work/demo.mp4" -f rawvideo -pixel_format rgb24 -video_size 320x240 -framerate 50 \
    -i pipe:0 -lavfi "[0:v]format=rgb24[a];[1:v]scale=iw*$scale:ih*$scale:flags=neighbor,format=rgb24[b];[a][b]psnr=stats_file=$work/psnr" \
    -f null - 2>&1 | grep -o 'PSNR r.*' | sed 's/^/every frame: /'
awk '{ split($6, p, ":"); v = p[2] + 0; n++; if (p[2] != "inf" && v < 40) low++; if (p[2] != "inf" && (!seen || v < least)) { least = v; seen = 1 } }
  END { printf "%d of %d frames below 40 dB; the least %.2f dB\n", low, n, least }' "$work/psnr"

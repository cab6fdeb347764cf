# The whole demo in a real window with its own data: a screenshot in each of the ten scenes, taken by the
# clock from the module's position times, each one different and not blank; then the demo reaches position
# 25 and exits by itself with status 0. The screenshots and a contact sheet stay in BUILD_DIR/scenes.
set -u
build=$1
. "$(dirname "$0")/xvfb_lib.sh"
shots="$build/scenes"
rm -rf "$shots" && mkdir -p "$shots"
trap 'kill "${demo:-0}" 2>/dev/null; xvfb_stop' EXIT

capture="$build/jiverocket-capture"
[ -x "$capture" ] || { echo "no capture program at $capture"; exit 1; }
cd "$build" || exit 1
declare -A at
while read -r word pos unit ms; do
  [ "$word" = position ] && [ "$unit" = ms ] && at[$pos]=$ms
done < <("$capture" --positions)
for p in 0 2 4 7 9 11 15 18 21 23 25; do
  [ -n "${at[$p]:-}" ] || { echo "the module never reaches position $p"; exit 1; }
done
echo "position times (ms): 0:${at[0]} 2:${at[2]} 4:${at[4]} 7:${at[7]} 9:${at[9]} 11:${at[11]} 15:${at[15]} 18:${at[18]} 21:${at[21]} 23:${at[23]} 25:${at[25]}"

xvfb_start || exit 1
SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ./jiverocket -w >"$shots/out.txt" 2>"$shots/err.txt" &
demo=$!
wait_for_window "Jive Rocket" 30 "$demo" || { echo "no window appeared"; cat "$shots/err.txt"; exit 1; }
# The window opens just before the music starts: loading is done by then and row 0 follows at once.
start=$(date +%s%3N)

status=0
firsts=(0 2 4 7 9 11 15 18 21 23)
lasts=(2 4 7 9 11 15 18 21 23 25)
names=("title zoom" "title rings" "growing line drawing" "kaleidoscope rings" "fish and stars" "greetings"
       "disco" "fish, rings and mosaic" "credits" "finale")
for i in "${!firsts[@]}"; do
  scene=$((i + 1))
  from=${at[${firsts[$i]}]} to=${at[${lasts[$i]}]}
  when=$(( (from + to) / 2 ))
  [ "$scene" = 10 ] && when=$(( from + (to - from) * 3 / 4 ))  # the bottles have grown by then
  now=$(( $(date +%s%3N) - start ))
  [ "$when" -gt "$now" ] && sleep "$(awk "BEGIN { print ($when - $now) / 1000 }")"
  if ! kill -0 "$demo" 2>/dev/null; then
    echo "the demo ended before scene $scene"; cat "$shots/err.txt"; exit 1
  fi
  import -window root "$shots/scene$scene.png"
  colours=$(region_colours "$shots/scene$scene.png" 320x200+0+20)
  spread=$(region_spread "$shots/scene$scene.png" 320x200+0+20)
  top=$(region_max "$shots/scene$scene.png" 320x20+0+0)
  bottom=$(region_max "$shots/scene$scene.png" 320x20+0+220)
  echo "scene $scene ($(( when / 1000 )) s, ${names[$i]}): $colours colours, spread $spread, borders $top/$bottom"
  # A line drawing in progress has only two colours; blank means one colour, or next to no variation.
  [ "$colours" -ge 2 ] && awk "BEGIN { exit !($spread > 0.02) }" || { echo "scene $scene looks blank"; status=1; }
  [ "$top" = 0 ] && [ "$bottom" = 0 ] || { echo "scene $scene: the borders are not black"; status=1; }
done

for a in $(seq 1 10); do
  for b in $(seq $((a + 1)) 10); do
    diff=$(compare -metric AE "$shots/scene$a.png" "$shots/scene$b.png" null: 2>&1)
    [ "${diff%% *}" -gt 2000 ] 2>/dev/null || { echo "scenes $a and $b look alike ($diff pixels differ)"; status=1; }
  done
done

# Position 25 ends the demo; give it the time to get there and a little more.
deadline=$(( at[25] + 15000 ))
while kill -0 "$demo" 2>/dev/null && [ $(( $(date +%s%3N) - start )) -lt "$deadline" ]; do sleep 0.2; done
if kill -0 "$demo" 2>/dev/null; then
  echo "the demo did not end by itself at position 25"; status=1
else
  wait "$demo"; rc=$?
  echo "the demo ended by itself after $(( ($(date +%s%3N) - start) / 1000 )) s with status $rc"
  [ "$rc" = 0 ] || { cat "$shots/err.txt"; status=1; }
fi

montage "$shots"/scene{1,2,3,4,5,6,7,8,9,10}.png -tile 5x2 -geometry +4+4 -background '#202020' "$shots/contact.png"
exit $status

# Command lines of the capture, the demo and the set-up script as a careless or hostile user types them, each
# run in a scratch folder of its own: the exit status, the one line a refusal says, the files made, and the
# data and the files that were there before left as they were by every run that fails.
set -u
# Every run changes folder: the build and source folders are made absolute first.
build=$(cd "$1" && pwd)
src=$(cd "${2:-$(dirname "$0")/..}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/check_lib.sh"
cap="$build/jiverocket-capture"
# The demo copied where no data/ is beside it, so that only the folder it starts in can hold its files.
mkdir "$work/alone"
cp "$build/jiverocket" "$work/alone/"

# The scratch folder: data/ as the case says, a WAV of someone's own, a link to a data file and a hard link
# to another.
#   full: the demo's files   damaged: one picture not a picture   empty: an empty data/ (someone's own)
#   some: data/ with only the font   none: no data/ at all
fixture() {  # folder, data kind
  local d=$1
  rm -rf "$d" && mkdir "$d"
  case $2 in
    full | damaged) cp -r "$build/data" "$d/" ;;
    empty) mkdir "$d/data" ;;
    some) mkdir "$d/data" && cp "$build/data/fontti.raw" "$d/data/" ;;
  esac
  [ "$2" = damaged ] && echo "not a picture" >"$d/data/fiske2.cgm"
  echo "a sound of my own" >"$d/mine.wav"
  ln -s data/fontti.raw "$d/link.wav"
  [ -f "$d/data/stara.cgm" ] && ln "$d/data/stara.cgm" "$d/hard.cgm"
  return 0
}
fixture_names="data hard.cgm link.wav mine.wav"
snapshot() {  # what the fixture's files hold, and where the link points
  (cd "$1" && find data mine.wav hard.cgm -type f -exec md5sum {} + 2>/dev/null | sort; readlink link.wav)
}
made() {  # the names at the top of folder $1 that the fixture did not put there, sorted, space separated
  local n out=""
  for n in $(ls -A "$1" | sort); do
    case " $fixture_names " in *" $n "*) ;; *) out+="$n " ;; esac
  done
  echo "${out% }"
}

# program | data | arguments | standard output | status | what stderr's one line holds | names made afterwards
# Programs: cap (the capture), demo (beside the build's data/), alone (no data/ beside it), setup. A status
# of 143 is a demo that plays until a SIGTERM three seconds in. Standard output: null, or a file made in the
# folder. A refusal (status 1 or 2) leaves the fixture as it was.
while IFS='|' read -r prog data args out want says names; do
  [ -z "$prog" ] && continue
  d=$work/run
  fixture "$d" "$data"
  before=$(snapshot "$d")
  case $prog in
    cap) cmd=(${JR_EMULATOR:-} "$cap") ;;
    demo) cmd=(${JR_EMULATOR:-} "$build/jiverocket") ;;
    alone) cmd=(${JR_EMULATOR:-} "$work/alone/jiverocket") ;;
    setup) cmd=(bash "$src/tools/setup.sh") ;;
  esac
  bound=(timeout -s KILL 120)
  [ "$want" = 143 ] && bound=(timeout --preserve-status -s TERM 3)
  # shellcheck disable=SC2206
  words=($args)
  [ "$args" = "--list ''" ] && words=(--list '')
  (cd "$d" && if [ "$out" = null ]; then out_to=/dev/null; else out_to=$out; fi &&
    env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "${bound[@]}" "${cmd[@]}" "${words[@]}" </dev/null >"$out_to" 2>"$work/err")
  rc=$?
  what="$prog${data:+ ($data data/)} $args"
  # A demo that plays may say that the machine's audio device never asked for sound; nothing else.
  lines=$(grep -cv '^jiverocket: no sound: the audio device never asked for sound; playing on without it$' "$work/err")
  if [ "$want" = 143 ]; then
    check "$what: status 143, nothing said ($rc: $(head -c 300 "$work/err"))" test "$rc $lines" = "143 0"
  else
    check "$what: status $want and one line with \"$says\" ($rc: $(head -c 300 "$work/err"))" \
      test "$rc $lines $(grep -c -F -e "$says" "$work/err")" = "$want 1 1"
  fi
  check "$what: makes [$names] (made [$(made "$d")])" test "$(made "$d")" = "$names"
  if [ "$want" != 0 ] && [ "$want" != 143 ]; then
    check "$what: the data and the files already there are as they were" test "$(snapshot "$d")" = "$before"
  else
    check "$what: the data is as it was" test "$(snapshot "$d" | grep ' data/')" = "$(grep ' data/' <<<"$before")"
  fi
done <<EOF
cap|full|--seconds 1 --png-at 5000 --raw|null|1|--png-at: asks for frames after the end of the capture (--seconds 1)|
cap|full|--seconds 1 --png-at 5000 --mp4 v.mp4|null|1|--png-at: asks for frames after the end of the capture|
cap|full|--seconds 1 --png-at 5000|null|1|--png-at: asks for frames after the end of the capture|
cap|full|--seconds 1 --frames-at 0,1000|null|1|--frames-at: asks for frames after the end of the capture|
cap|full|--png-at 0,1790000 --raw --out shots|null|1|--png-at: asks for frames after the end of the demo|capture.wav shots
cap|full|--frames-at 1790000 --out shots|null|1|--frames-at: asks for frames after the end of the demo|shots
cap|full|--seconds 1 --wav data/da_zoot.mod|null|1|data/da_zoot.mod: is the demo's data file data/da_zoot.mod|
cap|full|--seconds 1 --mp4 data/ankels.cgm|null|1|data/ankels.cgm: is the demo's data file data/ankels.cgm|
cap|full|--seconds 1 --mp4 v.mp4 --wav data/groovehero.txt|null|1|is the demo's data file data/groovehero.txt|
cap|full|--seconds 1 --wav link.wav|null|1|link.wav: is the demo's data file data/fontti.raw|
cap|full|--seconds 1 --raw --wav hard.cgm|null|1|hard.cgm: is the demo's data file data/stara.cgm|
cap|damaged|--seconds 1 --wav mine.wav|null|1|data/fiske2.cgm: is not a CGM clear-text picture|
cap|damaged|--seconds 1 --mp4 v.mp4 --wav mine.wav|null|1|data/fiske2.cgm: is not a CGM clear-text picture|
cap|damaged|--seconds 1 --raw --png-at 0 --out shots|null|1|data/fiske2.cgm: is not a CGM clear-text picture|
cap|full|--seconds 1 --raw --wav /dev/stdout|out.raw|1|/dev/stdout: is standard output, where the frames go|out.raw
cap|full|--seconds 1 --raw --wav out.raw|out.raw|1|out.raw: is standard output, where the frames go|out.raw
cap|full|--seconds 1 --raw --wav /dev/null|null|0|50 frames, 1000 ms|
cap|full|--seconds 1 --raw --png-at 0 --out .|frame_00000.png|1|frame_00000.png: is standard output, where the frames go|frame_00000.png
cap|full|--seconds 1 --wav same --mp4 ./same|null|1|same: is also the --mp4 file|
cap|full|--seconds 1 --raw --png-at 0 --out . --wav frame_00000.png|null|1|frame_00000.png: is also the --wav file|
cap|full|--frames-at 0,500 --wav s.wav|null|0|26 frames, 520 ms|frames s.wav
cap|full|--png-at 0 --wav mine.wav --out shots|null|0|1 frames, 20 ms|shots
cap|full|--seconds 1 --mp4 -|null|1|--mp4 -: the video is written to a file, never to standard output|
cap|full|--seconds 1 --wav -|null|1|--wav -: names no file|
cap|full|--seconds 1 --wav ./-|null|0|50 frames, 1000 ms|- frames
cap|empty|--seconds 1|null|0|50 frames, 1000 ms|capture.wav frames
cap|some|--seconds 1|null|1|data/ in $work/run (the current folder) is incomplete: data/groovehero.txt is missing and 12 more|
alone|empty||null|1|data/: no such folder in $work/run (the current folder; its data/ holds none of the demo's files), $work/alone (the program's)|
alone|none||null|1|data/: no such folder in $work/run (the current folder), $work/alone (the program's)|
alone|some||null|1|data/ in $work/run (the current folder) is incomplete: data/groovehero.txt is missing and 12 more|
demo|empty||null|143||
demo|some||null|1|is incomplete: data/groovehero.txt is missing and 12 more|
setup|none|--list ''|null|2|setup.sh: no group ""|
EOF
exit $status

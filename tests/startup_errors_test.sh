# Start-up failures end the demo with one clear line on standard error and status 1, never a crash.
set -u
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

program="$build/jiverocket"
expect_failure() {  # description, expected text, folder, environment...
  local what=$1 text=$2 dir=$3
  shift 3
  (cd "$dir" && env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$@" timeout -s KILL 60 ${JR_EMULATOR:-} "$program" </dev/null >"$work/out" 2>"$work/err")
  local rc=$?
  local lines
  lines=$(wc -l <"$work/err")
  if [ "$rc" != 1 ] || ! grep -qF "$text" "$work/err" || [ "$lines" != 1 ]; then
    echo "FAIL $what: status $rc, stderr:"; cat "$work/err"; status=1
  else
    echo "ok   $what: $(cat "$work/err")"
  fi
}

mkdir -p "$work/empty" "$work/nofont" "$work/badpic" "$work/nostar" "$work/nomod" "$work/alone"
# Started from a folder without data/, the demo looks beside itself; a program with no data/ there either
# names every folder it searched.
cp "$build/jiverocket" "$work/alone/"
program="$work/alone/jiverocket"
expect_failure "no data folder anywhere" "data/: no such folder in $work/empty (the current folder), $work/alone (the program's)" "$work/empty"
program="$build/jiverocket"

cp -r "$build/data" "$work/nofont/" && rm "$work/nofont/data/fontti.raw"
expect_failure "no font" "data/fontti.raw" "$work/nofont"

cp -r "$build/data" "$work/badpic/" && echo "not a picture" >"$work/badpic/data/fiske2.cgm"
expect_failure "damaged picture" "data/fiske2.cgm: is not a CGM clear-text picture (no BEGMF first)" "$work/badpic"

cp -r "$build/data" "$work/nostar/" && rm "$work/nostar/data/stara2.cgm"
expect_failure "no second star" "data/stara2.cgm" "$work/nostar"

cp -r "$build/data" "$work/nomod/" && rm "$work/nomod/data/da_zoot.mod"
expect_failure "no module" "data/da_zoot.mod" "$work/nomod"

expect_failure "no video driver" "SDL" "$build" SDL_VIDEODRIVER=nosuchdriver

# What is wrong with a file is told apart: a folder in its place, a font of the wrong size, a damaged module,
# a named pipe (which must not hold the start-up) or a device, a picture far too large to read, and a damaged
# star picture, whose reason the second star picture's load must leave in place.
for c in "folder:data/afrogirl.txt:Is a directory" "folder:data/da_zoot.mod:Is a directory" "folder:data/ankels.cgm:Is a directory" \
         "short:data/fontti.raw:is 1000 bytes; it must be 122880" "garbage:data/da_zoot.mod:cut short at byte 100 of 1084" \
         "huge:data/bottles.cgm:data/bottles.cgm: has an element of more than 4096 points" \
         "pipe:data/groovehero.txt:data/groovehero.txt: is a named pipe, not a regular file" \
         "pipe:data/stara2.cgm:data/stara2.cgm: is a named pipe, not a regular file" \
         "pipe:data/fontti.raw:data/fontti.raw: is a named pipe, not a regular file" \
         "pipe:data/da_zoot.mod:data/da_zoot.mod: is a named pipe, not a regular file" \
         "device:data/heropic.cgm:data/heropic.cgm: is a device, not a regular file" \
         "sparse:data/afrogirl.txt:data/afrogirl.txt: is 2147483648 bytes, more than the 16777216 a data file may hold" \
         "damaged:data/stara.cgm:data/stara.cgm: is not a CGM clear-text picture (no BEGMF first): byte 0 begins \"not\"" \
         "damaged:data/stara2.cgm:data/stara2.cgm: is not a CGM clear-text picture (no BEGMF first): byte 0 begins \"not\""; do
  IFS=: read -r kind file text <<<"$c"
  rm -rf "$work/case" && mkdir "$work/case" && cp -r "$build/data" "$work/case/"
  rm -f "$work/case/$file"
  case $kind in
    folder) mkdir "$work/case/$file" ;;
    short) head -c 1000 "$build/$file" >"$work/case/$file" ;;
    garbage) head -c 100 /dev/zero >"$work/case/$file" ;;
    pipe) mkfifo "$work/case/$file" ;;
    device) ln -s /dev/null "$work/case/$file" ;;
    sparse) head -c 100 "$build/$file" >"$work/case/$file" && truncate -s 2G "$work/case/$file" ;;
    damaged) echo "not a picture" >"$work/case/$file" ;;
    huge) { printf 'BEGMF "t";\ncolrtable 1\n 255 0 0;\nintstyle SOLID;\nfillcolr 1;\npolygon'
            for i in $(seq 0 4999); do printf ' (%d,%d)' $((i % 100 * 10)) $((i / 100 * 10 + i % 2)); done
            printf ';\nENDMF;\n'; } >"$work/case/$file" ;;
  esac
  expect_failure "$kind $file" "$text" "$work/case"
done

# Started elsewhere, the demo finds data/ beside its own program and plays (stopped here by a signal).
(cd "$work/empty" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout --preserve-status -s TERM 3 ${JR_EMULATOR:-} "$build/jiverocket" \
   </dev/null >/dev/null 2>"$work/err")
rc=$?
# An audio device that has not asked for sound within 2 s (a busy machine) gives way to the silent device,
# which says so in its one line and plays on, as the console's front end does without /dev/dsp: nothing
# else may be said.
grep -v '^jiverocket: no sound: \(the audio device never asked for sound\|/dev/dsp: .*\); playing on without it$' "$work/err" >"$work/other"
if [ "$rc" = 143 ] && [ ! -s "$work/other" ]; then echo "ok   data/ beside the program: played until SIGTERM"
else echo "FAIL data/ beside the program: status $rc, stderr:"; cat "$work/err"; status=1; fi
exit $status

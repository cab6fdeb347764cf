# Start-up failures end the demo with one clear line on standard error and status 1, never a crash.
set -u
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

expect_failure() {  # description, expected text, folder, environment...
  local what=$1 text=$2 dir=$3
  shift 3
  (cd "$dir" && env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$@" timeout -s KILL 20 ${JR_EMULATOR:-} "$build/jiverocket" </dev/null >"$work/out" 2>"$work/err")
  local rc=$?
  local lines
  lines=$(wc -l <"$work/err")
  if [ "$rc" != 1 ] || ! grep -qF "$text" "$work/err" || [ "$lines" != 1 ]; then
    echo "FAIL $what: status $rc, stderr:"; cat "$work/err"; status=1
  else
    echo "ok   $what: $(cat "$work/err")"
  fi
}

mkdir -p "$work/empty" "$work/nofont" "$work/badpic" "$work/nostar" "$work/nomod"
expect_failure "no data folder" "data/groovehero.txt" "$work/empty"

cp -r "$build/data" "$work/nofont/" && rm "$work/nofont/data/fontti.raw"
expect_failure "no font" "data/fontti.raw" "$work/nofont"

cp -r "$build/data" "$work/badpic/" && echo "not a picture" >"$work/badpic/data/fiske2.cgm"
expect_failure "damaged picture" "data/fiske2.cgm" "$work/badpic"

cp -r "$build/data" "$work/nostar/" && rm "$work/nostar/data/stara2.cgm"
expect_failure "no second star" "data/stara2.cgm" "$work/nostar"

cp -r "$build/data" "$work/nomod/" && rm "$work/nomod/data/da_zoot.mod"
expect_failure "no module" "data/da_zoot.mod" "$work/nomod"

expect_failure "no video driver" "SDL" "$build" SDL_VIDEODRIVER=nosuchdriver
exit $status

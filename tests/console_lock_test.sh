# Two console builds from two checkouts share one toolchain cache: a run that finds another building waits for
# it and then reuses what is there, and runs at once on a ready cache both succeed without building anything.
# Only the console build has a cache to test (tools/console.sh passes its toolchain folder to CMake).
set -u
build=$1
src=$(cd "$2" && pwd)
toolchain=$(sed -n 's/^JR_CONSOLE_TOOLCHAIN:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null)
[ -n "$toolchain" ] || { echo "skipped: not a console build"; exit 77; }
. "$src/tests/check_lib.sh"
cache=$(dirname "$toolchain")
work=$(mktemp -d)
holder=
trap '[ -n "$holder" ] && kill $holder 2>/dev/null; rm -rf "$work"' EXIT
run() {  # name: the toolchain stages only, into $work/name.log and its status into $work/name.rc
  JR_CONSOLE_CACHE=$cache CONSOLE_TOOLCHAIN_ONLY=1 bash "$src/tools/console.sh" >"$work/$1.log" 2>&1
  echo $? >"$work/$1.rc"
}
stamp() { stat -c %i "$toolchain/.complete"; }
before=$(stamp)

# Both at once on the ready cache.
run a & run b & wait
check "two runs at once both succeed" [ "$(cat "$work/a.rc" "$work/b.rc")" = "0
0" ]
check "neither built anything" bash -c "! grep -h '^=== console: building' '$work/a.log' '$work/b.log'"

# A run that meets the lock waits for it: this test holds it until the run says it is waiting.
mkfifo "$work/held"
flock "$cache/.lock" cat "$work/held" >/dev/null &
holder=$!
exec 7>"$work/held"   # returns once the holder's cat reads the FIFO, which it opens only with the lock held
run c 7>&- &   # without the FIFO, which must close when this test closes it
waiter=$!
until grep -q 'waiting for it' "$work/c.log" 2>/dev/null || ! kill -0 $waiter 2>/dev/null; do sleep 0.1; done
check "a run that meets the lock waits" grep -q 'waiting for it' "$work/c.log"
check "and has not gone on while the lock is held" bash -c "! grep -q 'is ready' '$work/c.log'"
exec 7>&-   # the holder's cat ends, and with it the lock
wait $waiter
check "then it reuses the ready toolchain" grep -q "compiler .* is ready" "$work/c.log"
check "its status is 0" [ "$(cat "$work/c.rc")" = 0 ]
check "the toolchain folder was never rebuilt" [ "$(stamp)" = "$before" ]
[ $status = 0 ] || cat "$work"/*.log
exit $status

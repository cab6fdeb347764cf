# The console's front end plays the whole demo with its sound going to a file, as the wall clock plays it:
# the file holds the capture's sound from its start, byte for byte, and at least 95 % of it, and the demo ends
# by handing over to the menu. In the console build it runs under qemu's system call trace, which must show
# Linux 2.4's calls only (ARM numbers 0..237), none of the later ones, and the execve of the menu.
set -u
. "$(dirname "$0")/console_lib.sh"
cd "$build" || exit 1
recorded=$(sed -n 's/^wav //p' "$src/tests/capture_checksum.txt")

# The capture's sound, made meanwhile (the demo takes its own time, the capture as long as it needs).
${JR_EMULATOR:-} ./jiverocket-capture --wav "$work/capture.wav" >/dev/null 2>"$work/capture.err" &
capture=$!
tracer=()
if [ "$console_build" = 1 ]; then
  tracer=(-strace)
elif command -v strace >/dev/null && strace -qq -o /dev/null true 2>/dev/null; then
  program_strace=(strace -qq -f -e trace=execve -o "$work/trace")
fi
SDL_VIDEODRIVER=dummy JR_DSP=$work/demo.raw ${program_strace[@]+"${program_strace[@]}"} ${JR_EMULATOR:-} \
  ${tracer[@]+"${tracer[@]}"} "$program" </dev/null >"$work/out" 2>"$work/err"
rc=$?
[ "$console_build" = 1 ] && cp "$work/err" "$work/trace"
wait "$capture" || { cat "$work/capture.err"; echo "FAIL the capture did not run"; exit 1; }

check "the demo ends by itself and hands over (status $rc)" [ "$rc" = 0 ]
check "the capture's sound is the recorded one" [ "$(sha256sum <"$work/capture.wav" | cut -d' ' -f1)" = "$recorded" ]
tail -c +45 "$work/capture.wav" >"$work/capture.raw"
got=$(bytes_of "$work/demo.raw") want=$(bytes_of "$work/capture.raw")
check "the sound file holds the capture's sound from its start" cmp -s -n "$got" "$work/demo.raw" "$work/capture.raw"
check "and covers at least 95 % of it ($got of $want bytes)" [ "$got" -ge $((want * 95 / 100)) -a "$got" -le "$want" ]
if [ -f "$work/trace" ]; then
  # The menu's execve is the run's last act: here, where it fails, only the exit's freeing and the exit follow.
  sed -n '/execve("\/usr\/gp2x\/gp2xmenu"/,$p' "$work/trace" | tail -n +2 | grep -v '^[0-9]* \(munmap\|brk\|exit\)(' |
    grep -v '^+++\|^---' >"$work/after"
  check "the run ends by the menu's execve" grep -q 'execve("/usr/gp2x/gp2xmenu"' "$work/trace"
  check "nothing but the exit after it" [ ! -s "$work/after" ]
  [ -s "$work/after" ] && head -n 5 "$work/after"
fi
if [ "$console_build" = 1 ]; then
  check_linux24_calls "$work/trace"
fi
exit $status

# Helpers for the script tests that check one thing a line. Sourced by the *_test.sh scripts; they exit with
# $status, which check sets to 1 at the first failure.
status=0

check() {  # description, then a command that must succeed
  local what=$1
  shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; status=1; fi
}

le() {  # unsigned little-endian number of $3 bytes at offset $2 of file $1
  od -An -tu"$3" -j "$2" -N "$3" --endian=little "$1" | tr -d ' '
}

# Checks a qemu-arm -strace log (file $1) against Linux 2.4's ARM system calls: every call named is in the
# old-ABI table at 0..237 (Debian's armel cross headers give the numbers), none is unknown, and none of the
# calls that only later kernels have is made. Writes its lists beside the log.
check_linux24_calls() {  # trace file
  local trace=$1 unistd=/usr/arm-linux-gnueabi/include/asm/unistd-oabi.h call n
  sed -n 's/^[0-9]* \([a-z_0-9]*\)(.*/\1/p' "$trace" | sort -u >"$trace.calls"
  check "the trace names its calls" [ -s "$trace.calls" ]
  while read -r call; do
    n=$(sed -n "s/^#define __NR_$call (__NR_SYSCALL_BASE + \([0-9]*\))$/\1/p" "$unistd")
    if [ -z "$n" ] || [ "$n" -gt 237 ]; then echo "$call ${n:-(no number)}"; fi
  done <"$trace.calls" >"$trace.late"
  check "every call is one of Linux 2.4's ARM table (0..237): $(tr '\n' ' ' <"$trace.calls")" [ ! -s "$trace.late" ]
  [ -s "$trace.late" ] && cat "$trace.late"
  check "no unknown system call" bash -c "! grep -q 'Unknown syscall' '$trace'"
  for call in clone futex exit_group set_tid_address clock_gettime clock_gettime64 statx; do
    check "no $call" bash -c "! grep -q '^[0-9]* $call(' '$trace'"
  done
}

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

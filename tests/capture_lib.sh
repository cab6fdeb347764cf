# The start the capture's test scripts share: the build folder (their first argument), the capture program in
# it, a work folder removed at the end, and the check helpers. Sourced by tests/capture*_test.sh.
build=$1
cap="$build/jiverocket-capture"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "${BASH_SOURCE[0]}")/check_lib.sh"

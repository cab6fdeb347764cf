# The start the capture's test scripts share: the build folder (their first argument), the capture program in
# it, a work folder removed at the end, and the check helpers. Sourced by tests/capture*_test.sh.
# The build folder and the source folder (their second argument, where a script takes one) as absolute
# paths: the scripts change folder before they use them.
build=$(cd "${1:?usage: the build folder [the source folder]}" && pwd) || exit 1
if [ $# -ge 2 ]; then set -- "$build" "$(cd "$2" && pwd)" "${@:3}" || exit 1; fi
cap="$build/jiverocket-capture"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "${BASH_SOURCE[0]}")/check_lib.sh"

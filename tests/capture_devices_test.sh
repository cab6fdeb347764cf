# The capture and device files, made in a temporary folder (mknod needs root): a device is never replaced,
# renamed over or removed; a WAV to a device that takes it (null) is written in place, one that refuses it
# (full) fails with its reason.
set -u
build=$1
[ "$(id -u)" = 0 ] || { echo "skip: mknod needs root"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/check_lib.sh"
cap="$build/jiverocket-capture"
mkdir "$work/dev" "$work/out"
mknod -m 666 "$work/dev/null" c 1 3 && mknod -m 666 "$work/dev/full" c 1 7 &&
  mknod -m 666 "$work/out/frame_00000.ppm" c 1 3 || { echo "skip: no device nodes here"; exit 77; }
# A file system mounted nodev refuses to open them.
{ echo >"$work/dev/null"; } 2>/dev/null || { echo "skip: device nodes do not open on this file system"; exit 77; }
is_node() {  # path $1 is still the character device $2 (major:minor in hex, as stat prints them)
  [ -c "$1" ] && [ "$(stat -c %t:%T "$1")" = "$2" ]
}

# options | status | what is said ("" for status 0)
for case in "--mp4 $work/dev/null|1|is a device, not a regular file" \
            "--mp4 $work/v.mp4 --wav $work/dev/null|1|the video reads its sound back from it" \
            "--wav $work/dev/full --out $work/f1|1|No space left on device" \
            "--wav $work/dev/null --out $work/f2|0|" \
            "--wav $work/dev/null --out $work/out|1|is a device, not a regular file"; do
  IFS='|' read -r opts want says <<<"$case"
  # shellcheck disable=SC2086
  "$cap" --seconds 1 $opts >/dev/null 2>"$work/err"
  rc=$?
  check "$opts: status $want ${says:+and \"$says\" said} ($(head -c 200 "$work/err"))" \
    test "$rc" = "$want" -a "$(grep -c -F -e "${says:-frames, 1000 ms}" "$work/err")" = 1
done
check "the device nodes are still the devices they were" \
  bash -c "$(declare -f is_node); is_node '$work/dev/null' 1:3 && is_node '$work/dev/full' 1:7 && is_node '$work/out/frame_00000.ppm' 1:3"
check "nothing else beside them" test "$(ls -A "$work/dev" | tr '\n' ' ')|$(ls -A "$work/out" | tr '\n' ' ')" = "full null |frame_00000.ppm "
check "frames written while the sound went to the null device" test "$(ls "$work/f2" | wc -l)" = 50
check "no frame folder left by the run whose WAV failed at once" test ! -e "$work/f1"
exit $status

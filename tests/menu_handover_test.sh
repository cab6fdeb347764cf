# When the demo ends it changes to /usr/gp2x and replaces itself with /usr/gp2x/gp2xmenu. On a desktop there
# is no such program, so this test gives the demo the stand-in menu in a private view of /usr (a mount
# namespace with an overlay, which needs root) and checks the hand-over after a click.
set -u
build=$1
if [ "$(id -u)" != 0 ] || ! unshare -m true 2>/dev/null; then
  echo "skipped: needs root and mount namespaces"; exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/upper" "$work/work"

unshare -m bash -s "$build" "$work" "$(dirname "$0")" <<'INNER'
set -u
build=$1 work=$2 tests=$3
mount --make-rprivate / &&
  mount -t overlay overlay -o "lowerdir=/usr,upperdir=$work/upper,workdir=$work/work" /usr || {
  echo "skipped: no overlay mount here"; exit 0; }
mkdir -p /usr/gp2x && cp "$build/tools/gp2xmenu/gp2xmenu" /usr/gp2x/gp2xmenu
. "$tests/xvfb_lib.sh"
trap 'kill "${demo:-0}" 2>/dev/null; xvfb_stop' EXIT
xvfb_start || exit 1
cd "$build" || exit 1
SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ./jiverocket -w >"$work/out.txt" 2>"$work/err.txt" &
demo=$!
wait_for_window "Jive Rocket" 120 "$demo" || { echo "no window appeared"; cat "$work/err.txt"; exit 1; }
sleep 1
xdotool mousemove 160 120 click 1
for i in $(seq 1 30); do kill -0 "$demo" 2>/dev/null || break; sleep 0.1; done
wait "$demo"; rc=$?
cat "$work/out.txt"
[ "$rc" = 0 ] || { echo "status $rc"; cat "$work/err.txt"; exit 1; }
grep -q "gp2xmenu: started as /usr/gp2x/gp2xmenu from /usr/gp2x with 0 argument(s)" "$work/out.txt" || {
  echo "the menu program was not started as expected"; exit 1; }
INNER

# Unpacks the release packages of a build and runs the program from them, headless: the .tar.gz (its
# layout, its top folder's launcher and info text, --version, a short run from the unpacked folder), the
# .deb (its fields and files, installed, run from an empty folder with its capture, removed), the page's
# zip (served, started in headless Chromium) and the console folder (its layout, the icon, and the launcher
# the menu starts). In a cross build the programs run through $JR_EMULATOR (qemu).
# The archives are made here with cpack from the build, unless JR_RELEASE_TGZ, JR_RELEASE_DEB and
# JR_RELEASE_CONSOLE name finished ones (tools/release.sh does so); the page's zip is checked when
# JR_RELEASE_WEB names one.
set -u
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
emu=${JR_EMULATOR:-}
work=$(mktemp -d)
set -m   # every program started below leads a process group of its own, which a kill ends whole
installed_deb=0
cleanup() {
  # A package this test installed into the machine is removed again, even when a check failed.
  [ "$installed_deb" = 1 ] && dpkg -r jiverocket >/dev/null 2>&1
  [ -n "${XVFB_PID:-}" ] && xvfb_stop
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; exit 1; }
. "$(dirname "$0")/xvfb_lib.sh"
# The size of the window a program opens on the private X screen, once it shows one, into $size (not
# through a command substitution: its subshell would put the program in no process group of its own); the
# program is ended.
window_size() {  # folder to start in, command...
  local dir=$1 pid id
  size=none
  shift
  (cd "$dir" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy exec "$@") >"$work/win.out" 2>"$work/win.err" &
  pid=$!
  if wait_for_window "Jive Rocket" 120 "$pid"; then
    id=$(xdotool search --name "Jive Rocket" | head -n 1)
    size=$(xwininfo -id "$id" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
  fi
  kill -9 -- -"$pid" 2>/dev/null; wait "$pid" 2>/dev/null
}
version=$(sed -n 's/^project(jiverocket VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
[ -n "$version" ] || fail "no project version in CMakeLists.txt"
data_files=$(cd "$src/data" && ls)

cpack=$(sed -n 's/^CMAKE_CPACK_COMMAND:INTERNAL=//p' "$build/CMakeCache.txt")
make_archive() {  # config file, pattern of the archive it makes
  "${cpack:-cpack}" --config "$build/$1" -B "$work/pack" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log"; fail "cpack --config $1"; }
  ls "$work"/pack/$2
}
tgz=${JR_RELEASE_TGZ:-$(make_archive CPackConfig.cmake '*.tar.gz')}
console=${JR_RELEASE_CONSOLE:-$(make_archive CPackConsoleConfig.cmake '*.zip')}

# The machine an ELF program is for: the two bytes of e_machine (40 ARM, 62 x86-64).
elf_machine() { od -An -tu2 -j18 -N2 "$1" | tr -d ' '; }
# Width and height of a PNG, from its IHDR chunk; empty when the signature is not a PNG's.
png_size() {
  [ "$(od -An -tx1 -N8 "$1" | tr -d ' ')" = 89504e470d0a1a0a ] || return
  echo "$(od -An -tu1 -j16 -N4 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4}')x$(od -An -tu1 -j20 -N4 "$1" |
    awk '{print $1*16777216+$2*65536+$3*256+$4}')"
}
same_data() {  # folder: every data file of the project is there, the same bytes
  for f in $data_files; do cmp -s "$src/data/$f" "$1/$f" || fail "$1/$f differs from data/$f or is missing"; done
}

# Runs a command headless until its music plays: SDL's disk audio driver writes silence while the device is
# paused and the mixed music once playback has started, after all loading and the screen (the console's own
# front end writes its music to the file JR_DSP names, from the first row). The command must
# still be running then; it is killed (a headless demo takes no touch), with SIGKILL or, when stop_signal
# names one, with that signal, after which it must exit as the demo does (128 + the signal's number).
# Arguments: a name for messages, the folder to start in, the command.
stop_signal=
plays_music() {
  local what=$1 dir=$2 audio="$work/audio.raw" pid i
  shift 2
  rm -f "$audio"
  (cd "$dir" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$audio" JR_DSP="$audio" exec "$@") \
    >"$work/run.out" 2>"$work/run.err" &
  pid=$!
  for i in $(seq 1 300); do   # up to a minute: the armel program starts under qemu, beside other tests
    [ -s "$audio" ] && [ "$(tr -d '\0' <"$audio" | head -c 1 | wc -c)" = 1 ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    echo "status $?"; cat "$work/run.err"; fail "$what stopped before its music played"
  fi
  [ "$i" -lt 300 ] || { kill -9 -- -"$pid"; cat "$work/run.err"; fail "$what played no music within a minute"; }
  if [ -z "$stop_signal" ]; then
    kill -9 -- -"$pid"; wait "$pid" 2>/dev/null
    echo "ok: $what got past start-up and played"
    return
  fi
  local rc
  kill -"$stop_signal" "$pid"
  for i in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then kill -9 -- -"$pid"; fail "$what did not end within 10 s of SIG$stop_signal"; fi
  wait "$pid"
  rc=$?
  [ "$rc" = $((128 + $(kill -l "$stop_signal"))) ] || { cat "$work/run.err"; fail "$what ended with $rc on SIG$stop_signal"; }
  echo "ok: $what got past start-up, played, and ended on SIG$stop_signal with status $rc"
}

# --- the .tar.gz: the install layout under one folder named as the archive ---
name=$(basename "$tgz" .tar.gz)
arch=$(uname -m)
[ -n "$emu" ] && arch=armel
[ "$name" = "jiverocket-$version-linux-$arch" ] || fail "the archive is named $name, not jiverocket-$version-linux-$arch"
mkdir "$work/tgz" && tar -xzf "$tgz" -C "$work/tgz" || fail "cannot unpack $tgz"
[ "$(ls "$work/tgz")" = "$name" ] || fail "the archive does not unpack into one folder $name"
top=$work/tgz/$name
[ -x "$top/bin/jiverocket" ] || fail "no executable bin/jiverocket"
if [ -x "$build/jiverocket-capture" ]; then
  [ -x "$top/bin/jiverocket-capture" ] || fail "the build has the capture program but the archive lacks it"
fi
same_data "$top/share/jiverocket/data"
man=$top/share/man/man6/jiverocket.6
grep -q '^\.TH JIVEROCKET 6 .*jiverocket '"$version" "$man" 2>/dev/null || fail "no man page of section 6 for $version"
for option in '\\-w' '\\-\\-scale' '\\-\\-help' '\\-\\-version' 'gp2xmenu' 'jiverocket-capture'; do
  grep -q -- "$option" "$man" || fail "the man page does not mention $option"
done
grep -q '@' "$man" && fail "the man page keeps an unfilled @...@ field"
doc=$top/share/doc/jiverocket
grep -q '^MIT License' "$doc/LICENSE" 2>/dev/null || fail "no MIT licence in share/doc/jiverocket"
cmp -s "$src/assets/LICENSES.md" "$doc/LICENSES.md" || fail "the content licences are missing from share/doc"
[ -f "$doc/assets/font/OFL.txt" ] || fail "the font licence is missing from share/doc"
program_machine=$(elf_machine "$top/bin/jiverocket")
echo "ok: $name unpacks with program, data, man page and licences"

# --version answers without a screen or data/ (once the program knows the option).
if grep -qs -- '"--version"' "$src"/shell/*.cpp; then
  (cd "$work" && timeout 60 $emu "$top/bin/jiverocket" --version >"$work/version.out" 2>&1)
  rc=$?
  [ "$rc" = 0 ] || { cat "$work/version.out"; fail "--version exited with $rc"; }
  grep -q "$version" "$work/version.out" || { cat "$work/version.out"; fail "--version does not say $version"; }
  echo "ok: --version says $(head -1 "$work/version.out")"
else
  echo "note: the program does not take --version yet"
fi

# A short run from the unpacked folder that holds data/, and one from elsewhere: the program finds
# ../share/jiverocket/data beside its own folder.
plays_music "the unpacked program" "$top/share/jiverocket" $emu ../../bin/jiverocket
mkdir -p "$work/elsewhere"
plays_music "the unpacked program started elsewhere" "$work/elsewhere" $emu "$top/bin/jiverocket"

# --- the archive's top folder: launcher, info text, short description, screenshot ---
for f in jiverocket README.txt file_id.diz screenshot.png scenes.png; do [ -e "$top/$f" ] || fail "the archive's top folder lacks $f"; done
{ [ -x "$top/jiverocket" ] && [ "$(head -1 "$top/jiverocket")" = '#!/bin/sh' ] && sh -n "$top/jiverocket"; } ||
  fail "the launcher at the top is not an executable sh script"
size=$(png_size "$top/screenshot.png")
[ "$size" = 320x240 ] || fail "screenshot.png is not a PNG of the demo's own 320x240 ($size)"
info=$top/README.txt
grep -q "^Jive Rocket $version" "$info" || fail "the info text does not name the version $version"
# Credits for code, music, pictures and font, each with its licence, and how to start it.
for line in '^Code: .*MIT' '^Music: .*CC0' '^Pictures and line drawings: .*public-domain' \
  '^Font: .*SIL Open Font License' "^ *$name/jiverocket -w"; do
  grep -Eq "$line" "$info" || fail "the info text has no line matching $line"
done
# The group, the release's date and the greetings, as the demo shows them (its writer draws capitals), in
# the info text and the short description; the greetings are read from the demo's own table.
greetings=$(sed -n '/^static const char\* const kriit/,/};/p' "$src/shell/timeline.cpp" | grep -o '"[a-z0-9]\+"' |
  tr -d '"' | tr a-z A-Z)
[ "$(wc -w <<<"$greetings")" -ge 5 ] || fail "no greetings found in shell/timeline.cpp"
for text in "$info" "$top/file_id.diz"; do
  grep -q 'PLONK SQUAD' "$text" || fail "$(basename "$text") does not name the group PLONK SQUAD"
  grep -Eq '(20[0-9][0-9]-[01][0-9]-[0-3][0-9]|[0-9]+ (January|February|March|April|May|June|July|August|September|October|November|December) 20[0-9][0-9])' "$text" ||
    fail "$(basename "$text") gives no release date"
  for g in $greetings; do grep -qw "$g" "$text" || fail "$(basename "$text") does not greet $g"; done
done
{ [ "$(wc -l <"$top/file_id.diz")" -le 10 ] &&
  [ "$(awk '{ if (length > n) n = length } END { print n }' "$top/file_id.diz")" -le 45 ]; } ||
  fail "file_id.diz is longer than 10 lines of 45 characters"
# The glibc the text promises is enough for every symbol version the programs ask for.
promised=$(sed -n 's/.*GNU libc \([0-9][0-9.]*\) or later.*/\1/p' "$info" | head -1)
[ -n "$promised" ] || fail "the info text does not say which glibc it needs"
objdump=objdump
[ -n "$emu" ] && command -v arm-linux-gnueabi-objdump >/dev/null && objdump=arm-linux-gnueabi-objdump
if [ "$("$objdump" -p "$top/bin/jiverocket" | grep -c DYNAMIC)" -gt 0 ]; then
  needed=$("$objdump" -T "$top"/bin/* | grep -o 'GLIBC_[0-9][0-9.]*' | sed 's/GLIBC_//' | sort -uV | tail -1)
  [ -n "$needed" ] || fail "$objdump finds no glibc symbol versions in bin/"
  [ "$(printf '%s\n' "$needed" "$promised" | sort -V | tail -1)" = "$promised" ] ||
    fail "the programs need glibc $needed, the info text promises $promised"
else
  needed="none: they are linked statically"  # the console build's programs carry their C library
fi
echo "ok: the top folder has the launcher, the info text (glibc $promised; the programs need $needed), file_id.diz and a $size screenshot"
if [ -z "$emu" ]; then
  mkdir -p "$work/empty"
  plays_music "the archive's launcher started from an empty folder" "$work/empty" "$top/jiverocket"
  # Through a link in another folder, itself reached through a relative link: the launcher finds its own.
  mkdir -p "$work/links/bin"
  ln -s "$top/jiverocket" "$work/links/jr"
  ln -s ../jr "$work/links/bin/jiverocket"
  plays_music "the archive's launcher started through two links" "$work/empty" "$work/links/bin/jiverocket"
  plays_music "the archive's launcher found on PATH" "$work/empty" env PATH="$work/links/bin:$PATH" jiverocket
fi

# --- the Debian package (the machine's own architecture only) ---
deb=${JR_RELEASE_DEB:-}
if [ -z "$deb" ] && [ -z "$emu" ] && [ -f "$build/CPackDebConfig.cmake" ]; then
  if command -v dpkg-shlibdeps >/dev/null; then
    deb=$(make_archive CPackDebConfig.cmake '*.deb')
  else
    echo "note: no dpkg-shlibdeps (dpkg-dev) to make the .deb with; it is not checked"
  fi
fi
if [ -n "$deb" ]; then
  field() { dpkg-deb -f "$deb" "$1"; }
  [ "$(field Package) $(field Version)" = "jiverocket $version" ] || fail "the .deb is not jiverocket $version"
  [ "$(field Section)" = games ] || fail "the .deb's section is $(field Section), not games"
  for lib in libc6 libsdl1.2debian libstdc++6; do
    field Depends | grep -q "$lib (>= " || fail "the .deb does not depend on $lib with a version ($(field Depends))"
  done
  dpkg-deb -x "$deb" "$work/debroot" || fail "cannot unpack $deb"
  r=$work/debroot
  { [ -x "$r/usr/games/jiverocket" ] && [ -x "$r/usr/games/jiverocket-capture" ]; } || fail "the .deb has no programs in /usr/games"
  same_data "$r/usr/share/games/jiverocket/data"
  desktop=$r/usr/share/applications/jiverocket.desktop
  # The program by its full path: root's PATH, for one, has no /usr/games.
  { grep -qx 'Exec=/usr/games/jiverocket.*' "$desktop" && grep -qx 'Icon=jiverocket' "$desktop"; } ||
    fail "no menu entry that starts the demo by its full path with its icon"
  metainfo=$r/usr/share/metainfo/org.example.jiverocket.metainfo.xml
  [ -f "$metainfo" ] || fail "the .deb has no AppStream metainfo"
  if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$metainfo" >"$work/appstream.txt" 2>&1 || { cat "$work/appstream.txt"; fail "appstreamcli validate finds errors in the metainfo"; }
    echo "ok: appstreamcli validate: $(tail -1 "$work/appstream.txt")"
  fi
  icons=0
  for icon in "$r"/usr/share/icons/hicolor/*/apps/jiverocket.png; do
    [ "$(png_size "$icon")" = "$(basename "$(dirname "$(dirname "$icon")")")" ] || fail "$icon is not a PNG of its folder's size"
    icons=$((icons + 1))
  done
  [ "$icons" -ge 3 ] || fail "the .deb has $icons icon sizes"
  man_deb=$r/usr/share/man/man6/jiverocket.6.gz
  zcat "$man_deb" | grep -q '^\.TH JIVEROCKET 6' || fail "no man page of section 6 in the .deb"
  zcat "$man_deb" | grep -q '/usr/share/games/jiverocket/data' || fail "the man page does not name the package's data folder"
  copyright=$r/usr/share/doc/jiverocket/copyright
  head -1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable form"
  for licence in Expat CC0-1.0 OFL-1.1 public-domain; do
    grep -q "^License: $licence\$" "$copyright" || fail "the copyright file lacks the $licence licence"
  done
  if command -v lintian >/dev/null; then
    lintian --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1
    if grep -q '^E:' "$work/lintian.txt"; then cat "$work/lintian.txt"; fail "lintian finds errors in the .deb"; fi
    echo "ok: lintian: no errors, $(grep -c '^W:' "$work/lintian.txt") warnings"
  fi
  echo "ok: $(basename "$deb"): section games, depends on $(field Depends | tr -d '\n')"

  # Installed into the machine (as root, when no other jiverocket is installed there, one test at a time),
  # else unpacked into a folder of its own: the program finds its data from its games/ folder either way.
  # Another checkout's test holding the lock for two minutes sends this one the unpacked way, well inside
  # the test's own time limit.
  mkdir -p "$work/debempty"
  games=$r/usr/games
  if [ "$(id -u)" = 0 ] && ! dpkg-query -W -f='${Status}' jiverocket 2>/dev/null | grep -q 'ok installed' &&
     [ -d /run/lock ] && exec 9>/run/lock/jiverocket-release-test.lock && flock -w 120 9 &&
     ! dpkg-query -W -f='${Status}' jiverocket 2>/dev/null | grep -q 'ok installed'; then
    installed_deb=1
    dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i $deb"; }
    games=/usr/games
    echo "ok: dpkg -i installed $(basename "$deb") into the machine"
  else
    echo "note: the .deb is tried unpacked, not installed (that needs root and no jiverocket installed already)"
  fi
  stop_signal=TERM plays_music "the packaged program started from an empty folder" "$work/debempty" "$games/jiverocket"
  # The capture, started from the empty folder too: it looks for data/ as the demo does.
  capture_dir=$work/debempty
  (cd "$capture_dir" && timeout 120 "$games/jiverocket-capture" --png-at 0 --out "$work/debempty/shots") \
    >"$work/capture.out" 2>&1 || { cat "$work/capture.out"; fail "the packaged capture failed"; }
  [ "$(png_size "$work/debempty/shots/frame_00000.png")" = 320x240 ] ||
    { ls -R "$work/debempty"; fail "the packaged capture wrote no 320x240 still"; }
  echo "ok: the packaged capture wrote its first frame as a still (started in $capture_dir)"
  # On a 1280x800 screen: a bare -w is 320x240; --scale fit is the largest whole scale whose framed window
  # fits, 2 with no work area named (800 less a panel, a title bar and a frame), 3 where the whole screen is.
  if command -v Xvfb >/dev/null && xvfb_start 1280x800x24; then
    window_size "$work/debempty" "$games/jiverocket" -w
    [ "$size" = 320x240 ] || { cat "$work/win.err"; fail "the packaged program's -w opened a $size window, not 320x240"; }
    window_size "$work/debempty" "$games/jiverocket" -w --scale fit
    [ "$size" = 640x480 ] || { cat "$work/win.err"; fail "the packaged program's --scale fit opened a $size window, not 640x480"; }
    xprop -root -format _NET_WORKAREA 32c -set _NET_WORKAREA "0, 0, 1280, 800"
    window_size "$work/debempty" "$games/jiverocket" -w --scale fit
    [ "$size" = 960x720 ] || { cat "$work/win.err"; fail "with the whole screen free --scale fit opened a $size window, not 960x720"; }
    window_size "$work/debempty" "$top/jiverocket" -w
    [ "$size" = 960x720 ] || { cat "$work/win.err"; fail "the archive's launcher -w opened a $size window, not 960x720"; }
    xvfb_stop; XVFB_PID=
    echo "ok: on a 1280x800 screen -w opens 320x240, --scale fit 640x480 (960x720 with the whole screen free), the launcher's -w fits too"
  else
    echo "note: no Xvfb here; the window's fit is not tried"
  fi
  if [ "$installed_deb" = 1 ]; then
    dpkg -r jiverocket >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -r jiverocket"; }
    installed_deb=0
    { [ ! -e /usr/games/jiverocket ] && [ ! -e /usr/share/games/jiverocket ]; } || fail "dpkg -r left the program or its data"
    echo "ok: dpkg -r removed it"
  fi
  exec 9>&-
fi

# --- the page's zip: served over http, it loads and starts on a click ---
web=${JR_RELEASE_WEB:-}
if [ -n "$web" ]; then
  { command -v chromium >/dev/null && command -v node >/dev/null; } || fail "chromium and node are needed to try the page"
  if [ ! -f "$src/web/node_modules/playwright-core/package.json" ]; then
    (cd "$src/web" && npm ci --no-audit --no-fund >"$work/npm.log" 2>&1) || { cat "$work/npm.log"; fail "npm ci"; }
  fi
  bash "$src/tests/web/served_zip.sh" "$web" "$src/web/node_modules" || fail "the page's zip"
elif [ -z "$emu" ]; then
  echo "note: no page zip given (JR_RELEASE_WEB, which tools/release.sh sets); the page is not checked"
fi

# --- the console archive: one folder with the program, its launcher, its icon and data/ ---
mkdir "$work/console" && cmake -E chdir "$work/console" cmake -E tar xf "$console" || fail "cannot unpack $console"
[ "$(ls "$work/console")" = jiverocket ] || fail "the console archive does not unpack into one folder jiverocket"
folder=$work/console/jiverocket
[ -x "$folder/jiverocket" ] || fail "no executable program in the console folder"
[ "$(elf_machine "$folder/jiverocket")" = "$program_machine" ] || fail "the console program is for another machine"
case $(basename "$console") in
  *gp2x*) [ "$program_machine" = 40 ] || fail "the console archive holds a program that is not for ARM" ;;
esac
[ -x "$folder/jiverocket.gpe" ] || fail "the launcher jiverocket.gpe is missing or not executable"
[ "$(head -1 "$folder/jiverocket.gpe")" = '#!/bin/sh' ] || fail "the launcher is not a /bin/sh script"
sh -n "$folder/jiverocket.gpe" || fail "the launcher is not valid sh"
[ "$(png_size "$folder/jiverocket.png")" = 32x32 ] || fail "the icon jiverocket.png is not a 32x32 PNG"
same_data "$folder/data"
for f in LICENSE LICENSES.md OFL.txt README.txt; do [ -s "$folder/$f" ] || fail "the console folder lacks $f"; done
grep -qx '\[info\]' "$folder/jiverocket.ini" && grep -q '^name=' "$folder/jiverocket.ini" && grep -q '^path=.*/jiverocket/jiverocket.gpe"$' "$folder/jiverocket.ini" &&
  grep -q '^icon=.*/jiverocket/jiverocket.png"$' "$folder/jiverocket.ini" || fail "the menu entry jiverocket.ini lacks [info], name=, path= or icon="
# The console build's zip (which tools/release.sh names) has the README of the console's models.
if [ -n "${JR_RELEASE_CONSOLE:-}" ]; then
  for m in F100 F200 Wiz Caanoo; do grep -q "^| $m " "$folder/README.txt" || fail "the README's table of models lacks the $m"; done
fi
echo "ok: $(basename "$console") holds program, launcher, 32x32 icon, data/ and licences"

# The menu starts the launcher by its path from a folder of its own: the program must start in the
# launcher's folder. A stand-in in its place notes the folder and starts the real program (through qemu
# in a cross build), which must get as far as its music.
mv "$folder/jiverocket" "$folder/jiverocket.real"
printf '#!/bin/sh\npwd > started_in\nexec %s ./jiverocket.real "$@"\n' "$emu" >"$folder/jiverocket"
chmod +x "$folder/jiverocket"
plays_music "the console launcher" / sh "$folder/jiverocket.gpe"
[ "$(cat "$folder/started_in" 2>/dev/null)" = "$folder" ] || fail "the launcher did not start the program in its folder"

# When the program stops early, the launcher hands over to the menu program itself. The menu lies in
# /usr/gp2x, which a private view of /usr (root, a mount namespace with an overlay) can provide.
if [ "$(id -u)" = 0 ] && unshare -m true 2>/dev/null; then
  printf '#!/bin/sh\nexit 1\n' >"$folder/jiverocket"
  mkdir -p "$work/upper" "$work/ovl"
  unshare -m sh -s "$work" "$folder" >"$work/menu.out" 2>&1 <<'INNER'
work=$1 folder=$2
mount --make-rprivate / &&
  mount -t overlay overlay -o "lowerdir=/usr,upperdir=$work/upper,workdir=$work/ovl" /usr || {
  echo "no overlay"; exit 0; }
mkdir -p /usr/gp2x && printf '#!/bin/sh\necho "menu $0 in $(pwd)"\n' >/usr/gp2x/gp2xmenu && chmod +x /usr/gp2x/gp2xmenu
cd / && sh "$folder/jiverocket.gpe"
INNER
  if grep -q "no overlay" "$work/menu.out"; then
    echo "note: no overlay mount here; the launcher's return to the menu is not tried"
  else
    grep -qx "menu /usr/gp2x/gp2xmenu in /usr/gp2x" "$work/menu.out" || {
      cat "$work/menu.out"; fail "the launcher did not return to the menu after the program stopped"; }
    echo "ok: the launcher returns to the menu when the program stops"
  fi
else
  echo "note: needs root and mount namespaces to try the launcher's return to the menu"
fi
echo "release packages pass"

# Unpacks the release archives of a build and runs the program from them, headless: the .tar.gz (its
# layout, --version, a short run from the unpacked folder) and the console folder (its layout, the icon,
# and the launcher the menu starts). In a cross build the programs run through $JR_EMULATOR (qemu).
# The archives are made here with cpack from the build, unless JR_RELEASE_TGZ and JR_RELEASE_CONSOLE name
# finished ones (tools/release.sh does so).
set -u
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
emu=${JR_EMULATOR:-}
work=$(mktemp -d)
set -m   # every program started below leads a process group of its own, which a kill ends whole
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; exit 1; }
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
# paused and the mixed music once playback has started, after all loading and the screen. The command must
# still be running then; it is killed (a headless demo takes no touch). Arguments: a name for messages, the
# folder to start in, the command.
plays_music() {
  local what=$1 dir=$2 audio="$work/audio.raw" pid i
  shift 2
  rm -f "$audio"
  (cd "$dir" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$audio" exec "$@") \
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
  kill -9 -- -"$pid"; wait "$pid" 2>/dev/null
  [ "$i" -lt 300 ] || { cat "$work/run.err"; fail "$what played no music within a minute"; }
  echo "ok: $what got past start-up and played"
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
echo "release archives pass"

# Debian package lists and their installation, for the scripts under tools/ (source it; it sets nothing else).
#
#   . tools/lib/packages.sh
#   jr_install $(jr_group play) || exit 1   # installs what is missing as root, else prints the line

# What each kind of work needs; jr_group below combines them by purpose, and "all" takes every list here.
jr_packages_build=(cmake g++ make pkg-config libsdl1.2-dev)                # the demo
# The capture program and the asset generators are configured with the demo, so their libraries come along.
jr_packages_tools=(libpng-dev libfreetype-dev libpugixml-dev libcli11-dev)
jr_packages_desktop=(x11-utils)                                            # xprop: the desktop's work area, by hand
jr_packages_test=(libgtest-dev libgmock-dev libbenchmark-dev libxmp-dev libmikmod-dev)  # tests, benchmarks
jr_packages_window=(xvfb xdotool imagemagick x11-utils)                    # a real window, screenshots, clicks
jr_packages_sound=(sox)                                                    # measuring what the tests hear
jr_packages_peers=(xmp openmpt123)                                         # peer players for the module
jr_packages_measure=(valgrind gawk qemu-user gcc)                          # instruction counts (x86, ARM)
jr_packages_fuzz=(clang-14 libclang-rt-14-dev)                             # fuzzing
jr_packages_cgm=(fig2dev xfig-libs)                                        # real CGM pictures from xfig drawings
jr_packages_generators=(fonts-league-spartan)                              # the font the font image is drawn from
jr_packages_arm=(g++-arm-linux-gnueabi qemu-user-static)                   # the 32-bit ARM build under qemu
jr_packages_video=(ffmpeg)                                                 # the capture's MP4
jr_packages_web=(emscripten)                                               # the browser build
jr_packages_browser=(chromium)                                             # the page in headless Chromium
# The browser test's one npm package comes through npm, which a node from elsewhere may already bring.
command -v npm >/dev/null || jr_packages_browser+=(npm)
jr_packages_release=(dpkg-dev lintian appstream)                           # the .deb: its dependencies, its checks
# The console build: Debian's source packages made into an ARMv4T musl toolchain and sysroot (tools/console.sh).
jr_packages_console=(dpkg-dev xz-utils libgmp-dev libmpfr-dev libmpc-dev linux-libc-dev-armel-cross)
# The console program booted on a real kernel (tools/boot.sh): Debian's linux source built with the armel cross
# compiler, an initramfs, full-system qemu driven through QMP.
jr_packages_boot=(qemu-system-arm bc bison flex libssl-dev cpio gzip python3 util-linux)

# Each purpose and the lists it takes, for tools/setup.sh GROUP...
declare -A jr_groups=(
  [play]="build tools desktop"                     # build the demo and watch it in a window
  [video]="build tools video"                      # build it and watch it as a video (no display)
  [test]="build tools test window sound cgm generators video fuzz arm web browser console boot"  # tools/test.sh's suites
  [web]="web"                                      # the page (tools/web.sh)
  [arm]="build arm"                                # the 32-bit ARM build under qemu (tools/arm-test.sh)
  [fuzz]="fuzz"                                    # the fuzz targets (fuzz/run.sh)
  [regen]="build tools test generators"            # regenerating data/ (tools/regen.sh)
  [measure]="build tools test sound peers measure arm"  # benchmarks, instruction counts, listening
  [release]="build tools test window video arm web browser release console"  # tools/release.sh
  [console]="build console"                        # the static ARMv4T console build (tools/console.sh)
  [boot]="build arm console boot"                  # that build booted on a real kernel (tools/boot.sh)
)
# The order the groups are listed in (an associative array keeps none).
jr_group_names=(play video test web arm fuzz regen measure release console boot all)

# The packages of a group, one a line, each once; "all" is every list in this file. Returns 1 for an
# unknown group.
jr_group() {
  local lists list
  if [ "$1" = all ]; then
    lists=$(compgen -A variable jr_packages_ | sed 's/^jr_packages_//')
  elif [ -n "$1" ] && [ -n "${jr_groups[$1]+set}" ]; then
    lists=${jr_groups[$1]}
  else
    return 1
  fi
  for list in $lists; do
    local -n jr_list=jr_packages_$list
    printf '%s\n' "${jr_list[@]}"
    unset -n jr_list
  done | awk '!seen[$0]++'
}

# The packages of the arguments that are not installed, one a line.
jr_missing() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}

# Installs the missing packages of the arguments. Not root: prints the exact apt-get line and returns 1.
jr_install() {
  local missing
  mapfile -t missing < <(jr_missing "$@")
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages. Run as root:" >&2
    echo "apt-get install -y --no-install-recommends ${missing[*]}" >&2
    return 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
}

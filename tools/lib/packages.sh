# Debian package lists and their installation, for the scripts under tools/ (source it; it sets nothing else).
#
#   . tools/lib/packages.sh
#   jr_install "${jr_packages_build[@]}" || exit 1   # installs what is missing as root, else prints the line

# What each kind of work needs; tools/setup.sh installs all of them.
jr_packages_build=(cmake g++ make pkg-config libsdl1.2-dev)                # the demo
jr_packages_test=(libgtest-dev libgmock-dev libbenchmark-dev)              # tests and benchmarks
jr_packages_window=(xvfb xdotool imagemagick x11-utils)                    # a real window, screenshots, clicks
jr_packages_peers=(libxmp-dev xmp libopenmpt-dev openmpt123 libmikmod-dev) # peer players for the module
jr_packages_measure=(sox valgrind)                                         # measuring sound and instructions
jr_packages_fuzz=(clang-14 libclang-rt-14-dev)                             # fuzzing
jr_packages_cgm=(fig2dev xfig-libs)                                        # real CGM pictures from xfig drawings
jr_packages_generators=(libfreetype-dev fonts-league-spartan libpugixml-dev libcli11-dev)  # the asset generators
jr_packages_arm=(g++-arm-linux-gnueabi qemu-user-static)                   # the 32-bit ARM build under qemu
jr_packages_video=(ffmpeg libpng-dev)                                      # the capture's MP4 and PNG stills
jr_packages_web=(emscripten chromium)                                      # the browser build, headless Chromium
# The browser test's one npm package comes through npm, which a node from elsewhere may already bring.
command -v npm >/dev/null || jr_packages_web+=(npm)
# The console build: Debian's source packages made into an ARMv4T musl toolchain and sysroot (tools/console.sh).
jr_packages_console=(dpkg-dev xz-utils libgmp-dev libmpfr-dev libmpc-dev linux-libc-dev-armel-cross)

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

#!/usr/bin/env bash
# Builds the console program: an ARMv4T musl toolchain for the old ARM ABI from Debian's source packages (cached
# outside the tree), then the demo, the capture program and the tests, fully static, into build-console/.
#
#   bash tools/console.sh            # toolchain when needed, then build-console/ (no tests run)
#   bash tools/console.sh -LE long   # ... then ctest under qemu with these arguments
#
# JOBS sets the build's parallelism (default: all cores). JR_CONSOLE_CACHE names the cache folder (default
# ${XDG_CACHE_HOME:-$HOME/.cache}/jiverocket-console). CONSOLE_TOOLCHAIN_ONLY=1 stops once the toolchain exists;
# CONSOLE_BUILD_DIR builds somewhere else than build-console.
# Three stages, each in a folder named by a hash of its inputs: the compiler (musl, GCC: its recipe block below,
# the source packages' versions, the host tools), the old-ABI runtime (the compiler's key, its recipe block and
# the patches of tools/console-patches it applies) and the libraries (zlib, libpng, SDL, libxmp, GoogleTest: the
# runtime's key, their recipe block, the SDL patch, the versions). A changed input makes a new folder, an
# unchanged one is reused; so a change to the runtime's patches rebuilds musl and the libraries, not GCC.
# Two runs at once (two checkouts) may share the cache: the stages are built under a lock on it, each run in a
# work folder of its own; the second run waits, then reuses what the first made. Needs root only to install
# missing Debian packages.
set -euo pipefail
script=$(realpath "$0")   # its recipe blocks are read for the keys
cd "$(dirname "$0")/.."
. tools/lib/packages.sh
jr_install "${jr_packages_build[@]}" "${jr_packages_arm[@]}" "${jr_packages_console[@]}" || exit 1
jobs=${JOBS:-$(nproc)}
cache=${JR_CONSOLE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/jiverocket-console}
target=arm-linux-musleabi
mkdir -p "$cache"
say() { printf '=== console: %s\n' "$*"; }
patches=$PWD/tools/console-patches

# --- One run at a time builds in the cache (fd 9, until the toolchain is ready); a run that builds programs
# with a toolchain holds a shared lock on .users (fd 8), and old toolchains are removed only when no other
# run holds it.
exec 9>"$cache/.lock" 8>"$cache/.users"
if ! flock -n 9; then
  say "another run is building in $cache: waiting for it"
  flock 9
fi
# Work folders left by a run that was killed: no other run can be inside one while this one holds the lock.
rm -rf "$cache"/work.*
work=$(mktemp -d "$cache/work.XXXXXX")
trap 'rm -rf "$work"' EXIT

# --- The source packages, through an apt configuration of our own in the cache (tools/lib/apt_source.sh),
# which tools/boot.sh shares: both take the cache's apt lock around it.
. tools/lib/apt_source.sh

# compiler recipe:begin -- from here to "compiler recipe:end": part of the compiler's key.
flags='-march=armv4t -marm -mtune=arm920t -mfloat-abi=soft -O2'

# Unpacks a fetched source package (with its Debian patches) into $work/src-NAME and prints that folder.
unpack() {  # package=version
  local pkg=${1%%=*} v=${1#*=}
  rm -rf "$work/src-$pkg"
  dpkg-source --no-check -x "$cache/dl/${pkg}_${v#*:}.dsc" "$work/src-$pkg" >/dev/null
  echo "$work/src-$pkg"
}

# musl, built with Debian's armel cross compiler for ARMv4T: static libc for the programs, and the shared one
# that libstdc++'s configure links its checks against. Its v6/v7 atomics are chosen only at run time, on a
# kernel that reports ARMv6K or later; on the console the kernel's helpers serve.
build_musl() {
  local d; d=$(unpack "$1")
  (cd "$d" && CROSS_COMPILE=arm-linux-gnueabi- CC=arm-linux-gnueabi-gcc CFLAGS="$flags" ./configure --target=arm \
     --prefix=/usr --syslibdir=/lib >/dev/null && make -j"$jobs" >/dev/null 2>"$work/musl.log" &&
   make install DESTDIR="$sysroot" >/dev/null) || { tail -n 30 "$work/musl.log" >&2; return 1; }
  # The dynamic loader's name is an absolute link into the machine; inside the sysroot it names libc.so itself.
  ln -sfn ../usr/lib/libc.so "$sysroot/lib/ld-musl-arm.so.1"
}

# GCC 12 from Debian's gcc-12 source, for C and C++ only, targeting musl with ARMv4T, ARM state and soft float
# as its defaults; binutils are Debian's armel ones under the target's names.
build_gcc() {
  local d tool; d=$(unpack "$1")
  mkdir -p "$prefix/bin" "$prefix/$target/bin"
  for tool in addr2line ar as c++filt elfedit gprof ld ld.bfd nm objcopy objdump ranlib readelf size strings strip; do
    ln -sfn "$(command -v arm-linux-gnueabi-$tool)" "$prefix/bin/$target-$tool"
    ln -sfn "$(command -v arm-linux-gnueabi-$tool)" "$prefix/$target/bin/$tool"
  done
  # Debian's orig tarball holds the upstream source as an inner tarball.
  local gsrc=$work/gcc-src
  mkdir -p "$gsrc"
  tar -xf "$d"/gcc-*-dfsg.tar.* -C "$gsrc" --strip-components=1
  mkdir -p "$work/gcc-build"
  (cd "$work/gcc-build" &&
   "$gsrc/configure" --target=$target --prefix="$prefix" --with-sysroot="$sysroot" \
     --enable-languages=c,c++ --with-arch=armv4t --with-mode=arm --with-float=soft --with-tune=arm920t \
     --disable-multilib --disable-bootstrap --disable-nls --disable-werror --disable-shared \
     --disable-libsanitizer --disable-libgomp --disable-libquadmath --disable-libssp --disable-libitm \
     --disable-libvtv --disable-libatomic --disable-libcc1 --disable-lto --disable-plugin \
     --disable-libstdcxx-pch --enable-threads=posix --enable-tls --enable-__cxa_atexit \
     --with-pkgversion="jiverocket console" >"$work/gcc-configure.log" 2>&1 &&
   make -j"$jobs" all-gcc all-target-libgcc all-target-libstdc++-v3 >"$work/gcc-make.log" 2>&1 &&
   # Debian's source leaves out the manuals; the install step would otherwise try to rebuild their index.
   touch gcc/s-tm-texi &&
   make install-gcc install-target-libgcc install-target-libstdc++-v3 >"$work/gcc-install.log" 2>&1) || {
    echo "console: the compiler did not build; the last lines of its logs:" >&2
    tail -n 30 "$work"/gcc-*.log >&2
    return 1
  }
}
# compiler recipe:end

# runtime recipe:begin -- from here to "runtime recipe:end", with the patches it applies: the runtime's key.
# The old ARM ABI's runtime, for Linux 2.4 (the first models) and the later models' old-ABI user space: a
# copy of the compiler whose files are hard links into the compiler's folder, but for its own sysroot and
# libgcc.a. The sysroot's musl is patched (tools/console-patches/musl-*.patch: the swi numbering, the
# stat64 layout, the thread pointer, the fall-backs for what Linux 2.4 lacks) and built static only; libgcc's
# atomics through the kernel's helper page and its EABI cache flush are swapped for libgcc-oabi.c's.
build_runtime() {  # musl=version
  local d f lg
  for f in "$prefix"/*; do
    case ${f##*/} in sysroot|libraries-*) ;; *) cp -al "$f" "$rt/" ;; esac
  done
  d=$(unpack "$1")
  for f in "$patches"/musl-*.patch; do patch -d "$d" -p1 -s < "$f" || return 1; done
  (cd "$d" && CROSS_COMPILE=arm-linux-gnueabi- CC=arm-linux-gnueabi-gcc CFLAGS="$flags" ./configure --target=arm \
     --prefix=/usr --syslibdir=/lib --disable-shared >/dev/null && make -j"$jobs" >/dev/null 2>"$work/musl.log" &&
   make install DESTDIR="$rt/sysroot" >/dev/null) || { tail -n 30 "$work/musl.log" >&2; return 1; }
  # The compiler finds its libgcc.a and sysroot beside itself, so in the copy they are the copy's.
  lg=$("$rt/bin/$target-gcc" -print-libgcc-file-name)
  case $lg in "$rt"/*) ;; *) echo "console: the copied compiler uses $lg" >&2; return 1 ;; esac
  "$rt/bin/$target-gcc" $flags -Wall -Werror -c "$patches/libgcc-oabi.c" -o "$work/libgcc-oabi.o"
  cp "$lg" "$work/libgcc.a"
  "$rt/bin/$target-ar" d "$work/libgcc.a" linux-atomic.o linux-atomic-64bit.o _clear_cache.o
  "$rt/bin/$target-ar" rs "$work/libgcc.a" "$work/libgcc-oabi.o"
  if "$rt/bin/$target-ar" t "$work/libgcc.a" | grep -E '^(linux-atomic|_clear_cache)'; then
    echo "console: libgcc.a still holds the objects above" >&2; return 1
  fi
  mv -f "$work/libgcc.a" "$lg"   # a new file: the compiler's folder keeps its own libgcc.a
}
# runtime recipe:end

# libraries recipe:begin -- from here to "libraries recipe:end": part of the libraries' key.
# The libraries, static, with the old-ABI compiler, into a folder of their own beside it ($libs/usr). Their
# configure checks link statically too: the old-ABI C library has no shared form.
cross_env() { env PATH="$rt/bin:$PATH" CC=$target-gcc CXX=$target-g++ AR=$target-ar RANLIB=$target-ranlib \
  CFLAGS="$flags" CXXFLAGS="$flags" CPPFLAGS="-I$libs/usr/include" LDFLAGS="-static -L$libs/usr/lib" \
  PKG_CONFIG_LIBDIR="$libs/usr/lib/pkgconfig" PKG_CONFIG_SYSROOT_DIR="$libs" "$@"; }
autotools() {  # folder, configure options...: configure, build and install a static library
  local d=$1 f; shift
  # Older releases' config.sub does not know a musl system; the compiler's own copy does.
  for f in $(find "$d" -name config.sub); do cp "$gsrc_config/config.sub" "$f"; done
  (cd "$d" && cross_env ./configure --host=$target --prefix=/usr --disable-shared --enable-static "$@" \
     >"$work/configure.log" 2>&1 &&
   cross_env make -j"$jobs" >"$work/make.log" 2>&1 && cross_env make install DESTDIR="$libs" >/dev/null 2>&1) || {
    tail -n 30 "$work/configure.log" "$work/make.log" >&2; return 1; }
}
# The kernel's interface headers (the frame buffer, the virtual terminals, OSS, input) come from Debian's
# headers for the armel cross compilers; sys/soundcard.h, which glibc keeps and musl does not, names OSS's.
build_kernel_headers() {
  local d=/usr/arm-linux-gnueabi/include
  mkdir -p "$libs/usr/include/sys"
  for h in $(dpkg-query -L linux-libc-dev-armel-cross | sed -n "s|^$d/\([^/]*\)$|\1|p"); do
    [ -d "$d/$h" ] && cp -r "$d/$h" "$libs/usr/include/"
  done
  printf '#include <linux/soundcard.h>\n' > "$libs/usr/include/sys/soundcard.h"
}
build_zlib() {
  local d; d=$(unpack "$1")
  (cd "$d" && cross_env CHOST=$target ./configure --prefix=/usr --static >/dev/null &&
   cross_env make -j"$jobs" libz.a >/dev/null && cross_env make install DESTDIR="$libs" >/dev/null)
}
build_libpng() { autotools "$(unpack "$1")" --disable-arm-neon --without-binconfigs; }
build_libxmp() { autotools "$(unpack "$1")"; }
# SDL 1.2 with the frame buffer, OSS and the dummy drivers only: no X11, no sound servers, no OpenGL. No
# threads either (the old-ABI C library can make none): SDL_OpenAudio then fails, as its audio thread cannot
# start, and the program feeds the sound device itself. The frame buffer driver draws without a console
# terminal or a mouse too (tools/console-patches/sdl-fbcon-without-tty-or-mouse.patch).
build_sdl() {
  local d; d=$(unpack "$1")
  patch -d "$d" -p1 -s < "$patches/sdl-fbcon-without-tty-or-mouse.patch" || return 1
  autotools "$d" --enable-video-fbcon --enable-video-dummy --enable-audio-oss --enable-diskaudio \
    --enable-dummyaudio --enable-joystick --enable-input-events --disable-threads --disable-pthreads \
    --disable-video-x11 --disable-x11-shared --disable-dga --disable-video-dga --disable-video-opengl \
    --disable-video-directfb --disable-video-svga --disable-video-ggi --disable-video-aalib \
    --disable-video-caca --disable-video-vgl --disable-video-wscons --disable-video-ps3 --disable-video-qtopia \
    --disable-video-picogui --disable-video-xbios --disable-video-gem --disable-video-photon \
    --disable-alsa --disable-esd --disable-pulseaudio --disable-arts --disable-nas --disable-audio-sndio \
    --disable-input-tslib --disable-cdrom --disable-rpath --disable-nasm --disable-loadso
}
build_googletest() {
  local d; d=$(unpack "$1")
  cross_env cmake -S "$d" -B "$work/gtest-build" -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR=arm \
    -DCMAKE_C_COMPILER="$rt/bin/$target-gcc" -DCMAKE_CXX_COMPILER="$rt/bin/$target-g++" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_LIBDIR=lib -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
  cross_env cmake --build "$work/gtest-build" -j"$jobs" >/dev/null
  DESTDIR=$libs cmake --install "$work/gtest-build" >/dev/null
}
# libraries recipe:end

compiler_packages=(musl gcc-12)
library_packages=(zlib libpng1.6 libsdl1.2 libxmp googletest)
exec 7>"$cache/apt.lock"
flock 7
jr_apt_prepare "$cache"
versions=()
for p in "${compiler_packages[@]}" "${library_packages[@]}"; do versions+=("$(jr_apt_fetch "$cache" "$p")") || exit 1; done
flock -u 7
recipe() { sed -n "/^# $1 recipe:begin/,/^# $1 recipe:end/p" "$script"; }
compiler_key=$({ recipe compiler; printf '%s\n' "${versions[@]:0:2}"
                 arm-linux-gnueabi-gcc --version | head -1; arm-linux-gnueabi-ld --version | head -1
                 gcc --version | head -1; } | sha256sum | cut -c1-16)
runtime_key=$({ echo "$compiler_key"; recipe runtime; cat "$patches"/musl-*.patch "$patches"/libgcc-oabi.c; } |
              sha256sum | cut -c1-16)
libraries_key=$({ echo "$runtime_key"; recipe libraries; cat "$patches"/sdl-*.patch; printf '%s\n' "${versions[@]:2}"
                  dpkg-query -W linux-libc-dev-armel-cross; } |
                sha256sum | cut -c1-16)
prefix=$cache/toolchain-$compiler_key
sysroot=$prefix/sysroot
rt=$cache/oabi-$runtime_key
libs=$rt/libraries-$libraries_key
# The compiler's own config.sub, which the libraries' older configure scripts borrow.
gsrc_config=$prefix/share/config
step() {  # name, package=version
  local t0=$SECONDS
  "build_$1" "$2"
  say "$1 built in $((SECONDS - t0)) s"
}
if [ -f "$prefix/.complete" ]; then
  say "compiler $compiler_key is ready ($prefix)"
else
  say "building compiler $compiler_key from ${versions[*]:0:2}"
  rm -rf "$prefix"
  mkdir -p "$sysroot"
  touch "$prefix/.console-sh"   # made here: a later run may remove it
  step musl "${versions[0]}"
  step gcc "${versions[1]}"
  mkdir -p "$gsrc_config"
  cp "$work/gcc-src/config.sub" "$work/gcc-src/config.guess" "$gsrc_config/"
  printf '%s\n' "${versions[@]:0:2}" > "$prefix/versions"
  touch "$prefix/.complete"
  rm -rf "${work:?}"/*
fi
if [ -f "$rt/.complete" ]; then
  say "old-ABI runtime $runtime_key is ready ($rt)"
else
  say "building the old-ABI runtime $runtime_key"
  rm -rf "$rt"
  mkdir -p "$rt"
  touch "$rt/.console-sh"
  step runtime "${versions[0]}"
  touch "$rt/.complete"
  rm -rf "${work:?}"/*
fi
if [ -f "$libs/.complete" ]; then
  say "libraries $libraries_key are ready ($libs)"
else
  say "building libraries $libraries_key from ${versions[*]:2}"
  rm -rf "$libs"
  mkdir -p "$libs"
  touch "$libs/.console-sh"
  step kernel_headers "linux-libc-dev-armel-cross=$(dpkg-query -W -f='${Version}' linux-libc-dev-armel-cross)"
  step zlib "${versions[2]}"
  step libpng "${versions[3]}"
  step sdl "${versions[4]}"
  step libxmp "${versions[5]}"
  step googletest "${versions[6]}"
  printf '%s\n' "${versions[@]:2}" > "$libs/versions"
  touch "$libs/.complete"
fi
rm -rf "$work"
# Compilers, runtimes and libraries that this script made for other recipes or sources go, when no other run
# is building with one; nothing else is touched.
if flock -n -x 8; then
  for old in "$cache"/toolchain-* "$cache"/oabi-* "$rt"/libraries-*; do
    if [ "$old" != "$prefix" ] && [ "$old" != "$rt" ] && [ "$old" != "$libs" ] && [ -f "$old/.console-sh" ]; then
      rm -rf "$old"
    fi
  done
fi
flock -s 8   # this run builds with $rt from here on
flock -u 9
[ "${CONSOLE_TOOLCHAIN_ONLY:-0}" = 1 ] && exit 0

# --- The programs and the tests, with the toolchain just made or found.
dir=${CONSOLE_BUILD_DIR:-build-console}
# The compiler flags are cached from the toolchain file's first reading: a changed toolchain file or another
# toolchain starts afresh.
if [ -f "$dir/CMakeCache.txt" ] && { [ "$dir/CMakeCache.txt" -ot cmake/console-armv4t.cmake ] ||
     ! grep -qxF "JR_CONSOLE_LIBRARIES:UNINITIALIZED=$libs" "$dir/CMakeCache.txt"; }; then
  rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
fi
say "building $dir"
cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/console-armv4t.cmake \
  -DJR_CONSOLE_TOOLCHAIN="$rt" -DJR_CONSOLE_LIBRARIES="$libs" \
  -DJR_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJR_BENCH=OFF -DJR_TOOLS=ON >/dev/null
cmake --build "$dir" -j"$jobs"
if [ $# -gt 0 ]; then
  say "testing $dir under qemu's ARMv4T core"
  (cd "$dir" && ctest --output-on-failure -j"$jobs" "$@")
fi

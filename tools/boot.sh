#!/usr/bin/env bash
# Boots the console program on a real Linux kernel under qemu-system-arm (versatilepb: ARM926, PL110 frame
# buffer, PL041 sound, PL050 mouse), from an initramfs that holds only a small /init, the program and its data.
#
#   bash tools/boot.sh --kernel-only                     # fetch and build the kernel when needed, print its folder
#   bash tools/boot.sh [DRIVER OPTIONS]                   # ... then boot build-console/ and drive it through QMP
#   bash tools/boot.sh --log boot.log --wav sound.wav --dump 40:a.ppm --click 60 --no-tty0
#
# The kernel is Debian's own `linux` source package, versatile_defconfig and tools/boot/kernel.config, built
# with Debian's armel cross compiler into the console cache (JR_CONSOLE_CACHE, default
# ${XDG_CACHE_HOME:-$HOME/.cache}/jiverocket-console) under kernel-KEY, KEY a hash of the linux version, the
# fragment, the recipe below and the cross compiler; a lock keeps two runs from building the same key at once,
# and no other key's kernel is touched. BOOT_BUILD_DIR names the console build (default build-console), JOBS the
# kernel build's parallelism (default: all cores). The driver's options: python3 tools/boot/drive.py --help.
set -euo pipefail
script=$(realpath "$0")   # its recipe block is read for the key
cd "$(dirname "$0")/.."
root=$PWD
. tools/lib/packages.sh
. tools/lib/apt_source.sh
jr_install "${jr_packages_arm[@]}" "${jr_packages_console[@]}" "${jr_packages_boot[@]}" || exit 1
jobs=${JOBS:-$(nproc)}
cache=${JR_CONSOLE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/jiverocket-console}
build=${BOOT_BUILD_DIR:-build-console}
mkdir -p "$cache"
say() { printf '=== boot: %s\n' "$*" >&2; }

# kernel recipe:begin -- from here to "kernel recipe:end": part of the kernel's key.
cross=arm-linux-gnueabi-
dtb=versatile-pb.dtb
# Unpacks the source package (with Debian's patches), configures it and builds the compressed kernel, the
# device tree and the kernel's own initramfs writer into $out.
build_kernel() {  # linux=version, work folder, out folder
  local v=${1#*=} work=$2 out=$3 src=$2/src
  rm -rf "$work"
  mkdir -p "$work"
  dpkg-source --no-check -x "$cache/dl/linux_${v#*:}.dsc" "$src" >/dev/null
  (cd "$src" &&
   make ARCH=arm CROSS_COMPILE=$cross versatile_defconfig >"$work/config.log" 2>&1 &&
   ARCH=arm scripts/kconfig/merge_config.sh -m .config "$root/tools/boot/kernel.config" >>"$work/config.log" 2>&1 &&
   make ARCH=arm CROSS_COMPILE=$cross olddefconfig >>"$work/config.log" 2>&1) || {
    tail -n 30 "$work/config.log" >&2; return 1; }
  # Every option of the fragment must have come through as written (a missing dependency drops one silently).
  local line missing=0
  while IFS= read -r line; do
    case "$line" in
      CONFIG_*=*) grep -qxF "$line" "$src/.config" || { echo "boot: the kernel's configuration lacks $line" >&2; missing=1; } ;;
      "# CONFIG_"*" is not set") line=${line#\# }; line=${line% is not set}
        if grep -q "^$line=" "$src/.config"; then echo "boot: the kernel's configuration sets $line" >&2; missing=1; fi ;;
    esac
  done < "$root/tools/boot/kernel.config"
  [ $missing -eq 0 ] || return 1
  (cd "$src" && make ARCH=arm CROSS_COMPILE=$cross KBUILD_BUILD_TIMESTAMP="linux $v" KBUILD_BUILD_USER=jiverocket \
     KBUILD_BUILD_HOST=console -j"$jobs" zImage $dtb >"$work/make.log" 2>&1) || {
    echo "boot: the kernel did not build; the last lines of its log:" >&2; tail -n 30 "$work/make.log" >&2; return 1; }
  mkdir -p "$out"
  cp "$src/arch/arm/boot/zImage" "$src/arch/arm/boot/dts/$dtb" "$src/.config" "$out/"
  cp "$src/usr/gen_init_cpio" "$out/"
}
# kernel recipe:end

# One run at a time reads and writes the apt folder; the next finds the lists and the source package there.
exec 8>"$cache/apt.lock"
flock 8
jr_apt_prepare "$cache"
linux=$(jr_apt_fetch "$cache" linux)
flock -u 8
key=$({ sed -n '/^# kernel recipe:begin/,/^# kernel recipe:end/p' "$script"; echo "$linux"
        cat tools/boot/kernel.config; ${cross}gcc --version | head -1; ${cross}ld --version | head -1
        gcc --version | head -1; } | sha256sum | cut -c1-16)
kernel=$cache/kernel-$key
exec 9>"$cache/kernel-$key.lock"
flock 9
if [ -f "$kernel/.complete" ]; then
  say "kernel $key is ready ($kernel)"
else
  say "building kernel $key from $linux with $jobs jobs"
  t0=$SECONDS
  rm -rf "$kernel"
  build_kernel "$linux" "$cache/kernel-work-$key" "$kernel" || { rm -rf "$cache/kernel-work-$key"; exit 1; }
  rm -rf "$cache/kernel-work-$key"
  echo "$linux" > "$kernel/version"
  touch "$kernel/.complete"
  say "kernel built in $((SECONDS - t0)) s"
fi
flock -u 9
if [ "${1:-}" = --kernel-only ]; then echo "$kernel"; exit 0; fi

# --- The initramfs: /init (which is also the stand-in menu /usr/gp2x/gp2xmenu), the program and its data.
[ -x "$build/jiverocket" ] || { echo "boot: no $build/jiverocket (build it with tools/console.sh)" >&2; exit 1; }
cc=$(sed -n 's/^set(CMAKE_C_COMPILER "\(.*\)")$/\1/p' "$build"/CMakeFiles/*/CMakeCCompiler.cmake | head -1)
[ -x "$cc" ] || { echo "boot: no C compiler named in $build's CMake files" >&2; exit 1; }
stage=$(mktemp -d -t jiverocket-boot.XXXXXX)
trap 'rm -rf "$stage"' EXIT
# The kernel's interface headers (the frame buffer's ioctls) from Debian's armel cross headers, alone.
mkdir -p "$stage/include"
for h in linux asm asm-generic; do ln -s "/usr/arm-linux-gnueabi/include/$h" "$stage/include/$h"; done
"$cc" -static -O2 -Wall -Wextra -Werror -I"$stage/include" -o "$stage/init" tools/boot/init.c
touch -d @0 "$stage/init"   # the initramfs is the same bytes for the same program and data
{
  printf '%s\n' "dir /dev 755 0 0" "nod /dev/console 600 0 0 c 5 1" "dir /proc 755 0 0" "dir /sys 755 0 0" \
    "dir /tmp 1777 0 0" "file /init $stage/init 755 0 0" "dir /usr 755 0 0" "dir /usr/gp2x 755 0 0" \
    "slink /usr/gp2x/gp2xmenu /init 777 0 0" "dir /jiverocket 755 0 0" \
    "file /jiverocket/jiverocket $(realpath "$build/jiverocket") 755 0 0" "dir /jiverocket/data 755 0 0"
  for f in "$build"/data/*; do printf 'file /jiverocket/data/%s %s 644 0 0\n' "${f##*/}" "$(realpath "$f")"; done
} > "$stage/list"
"$kernel/gen_init_cpio" -t 0 "$stage/list" | gzip -n -6 > "$stage/initramfs.cpio.gz"
say "initramfs: $(stat -c %s "$stage/initramfs.cpio.gz") bytes"
python3 tools/boot/drive.py --kernel "$kernel/zImage" --dtb "$kernel/$dtb" --initrd "$stage/initramfs.cpio.gz" "$@"

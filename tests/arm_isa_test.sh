# The console's ARM920T runs ARMv4T code only: no instruction of the engine's libraries (shell, effects, cgm,
# music, sound) may come from ARMv5 or later. Disassembles each library of an ARM build and names every such
# instruction with its function; any other build has nothing to check (skipped). In the console build
# (cmake/console-armv4t.cmake) the whole linked programs are checked as well, C library and libstdc++ included:
# static, tagged v4T, no ARMv5 instruction outside an allow-list (the C library's run-time-selected atomics,
# libgcc's iWMMXt unwinding routines), and nothing of libgcc's check for a newer kernel.
set -u
build=$1
objdump=arm-linux-gnueabi-objdump
libs=()
for d in shell effects cgm music sound; do libs+=("$build/$d/lib$d.a"); done
for lib in "${libs[@]}"; do [ -f "$lib" ] || { echo "FAIL missing $lib"; exit 1; }; done
if ! grep -q '^CMAKE_SYSTEM_PROCESSOR:.*=arm' "$build/CMakeCache.txt" 2>/dev/null &&
   ! grep -q 'CMAKE_SYSTEM_PROCESSOR "arm"' "$build"/CMakeFiles/*/CMakeSystem.cmake 2>/dev/null; then
  echo "skipped: not an ARM build"; exit 77
fi
command -v "$objdump" >/dev/null || { echo "FAIL $objdump is not installed"; exit 1; }

# Mnemonics from ARMv5 on (v5T/v5TE: blx, clz, bkpt, the DSP multiplies and saturating adds, ldrd/strd, pld,
# the *2 coprocessor forms, mcrr/mrrc; v6 and later: exclusive loads and stores, byte reversal, extends,
# saturation, packing, bit fields, movw/movt, barriers), each also with a condition suffix. The long multiplies
# (umull, smull, umlal, smlal) are ARMv4 and stay allowed.
v5='blx|clz|bkpt|ldrd|strd|pld|pldw|pli|smul[bt][bt]|smulw[bt]|smla[bt][bt]|smlaw[bt]|smlal[bt][bt]|qadd|qsub|qdadd|qdsub'
v5+='|ldc2l?|stc2l?|mcr2|mrc2|cdp2|mcrr2?|mrrc2?'
v6='ldrexb?h?d?|strexb?h?d?|clrex|rev|rev16|revsh|rbit|[su]xt[ab]?(b|h|b16)|sel|[su]sat(16)?|pkh(bt|tb)|bfi|bfc|[su]bfx'
v6+='|movw|movt|mls|dmb|dsb|isb|cps(ie|id)?|srs(ia|ib|da|db)?|rfe(ia|ib|da|db)?|setend|[us]div|umaal|smmul r?|smmla r?|smmls r?|sm[ul]sd x?|smladx?|smlaldx?|smlsdx?|smlsldx?|yield|wfe|wfi|sev'
v6=${v6// /}
cond='(eq|ne|cs|cc|hs|lo|mi|pl|vs|vc|hi|ls|ge|lt|gt|le|al)?'
# Prints "LIBRARY: FUNCTION: INSTRUCTION" for every such instruction in the given archives or objects.
scan() {
  for lib in "$@"; do
    "$objdump" -d --no-show-raw-insn "$lib" | awk -v re="^($v5|$v6)$cond([.][nw])?$" -v lib="${lib##*/}" '
      /^[0-9a-f]+ <.*>:$/ { fn = $2; gsub(/[<>:]/, "", fn); next }
      /^ *[0-9a-f]+:\t/ { split($0, f, "\t"); split(f[2], m, " "); if (m[1] ~ re) print lib ": " fn ": " f[2] " " f[3] }'
  done
}

# The scan itself must see what it looks for: an ARMv5TE object with a clz and an ldrd has to be named.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'int lead(unsigned x) { return __builtin_clz(x); }\nlong long pair(const long long* p) { return p[1]; }\n' > "$work/v5.c"
arm-linux-gnueabi-gcc -O2 -march=armv5te -marm -c "$work/v5.c" -o "$work/v5.o" || { echo "FAIL cannot build the ARMv5TE sample"; exit 1; }
probe=$(scan "$work/v5.o")
if ! grep -q ': lead: clz' <<<"$probe" || ! grep -q ': pair: ldrd' <<<"$probe"; then
  echo "FAIL the scan does not find clz and ldrd in an ARMv5TE object:"; echo "$probe"; exit 1
fi

found=$(scan "${libs[@]}")
if [ -n "$found" ]; then
  echo "FAIL instructions from ARMv5 or later in the engine's libraries:"
  echo "$found" | arm-linux-gnueabi-c++filt 2>/dev/null || echo "$found"
  exit 1
fi
echo "ok   no ARMv5-or-later instruction in ${libs[*]##*/}"

grep -q '^JR_CONSOLE_TOOLCHAIN:' "$build/CMakeCache.txt" 2>/dev/null || exit 0
readelf=arm-linux-gnueabi-readelf
cpu_arch() { "$readelf" -A "$1" | sed -n 's/^ *Tag_CPU_arch: //p'; }
# The attribute check must see an ARMv5TE object as such.
[ "$(cpu_arch "$work/v5.o")" = v5TE ] || { echo "FAIL readelf -A does not tag the ARMv5TE sample v5TE"; exit 1; }
programs=("$build/jiverocket" "$build/jiverocket-capture" "$build/tests/pt_replay_test")
for p in "${programs[@]}"; do [ -x "$p" ] || { echo "FAIL missing $p"; exit 1; }; done
# musl picks its atomics at run time: these ARMv6/v7 routines run only when the kernel reports ARMv6K or
# later, and the console's kernel helpers serve otherwise. libgcc's unwinder saves and restores the iWMMXt
# control registers (ldc2/stc2) only for a frame whose unwind table says it used them, which no ARMv4T code does.
allowed='^(__a_cas_v6|__a_cas_v7|__a_barrier_v6|__a_barrier_v7|__gnu_Unwind_Save_WMMXC|__gnu_Unwind_Restore_WMMXC)$'
failed=0
for p in "${programs[@]}"; do
  name=${p##*/}
  if "$readelf" -lW "$p" | grep -q 'INTERP\|DYNAMIC'; then
    echo "FAIL $name is not fully static:"; "$readelf" -lW "$p" | grep 'INTERP\|DYNAMIC\|interpreter'; failed=1
  fi
  arch=$(cpu_arch "$p")
  [ "$arch" = v4T ] || { echo "FAIL $name is tagged Tag_CPU_arch: ${arch:-none}, not v4T"; failed=1; }
  # libgcc's 64-bit atomics for pre-ARMv6 cores bring a start-up check that the kernel has the 64-bit
  # compare-and-swap helper (Linux 3.1 and later), which ends the program on the console's kernels.
  if "$objdump" -t "$p" | grep -q '__check_for_sync8_kernelhelper\|__kernel_cmpxchg64' ||
     grep -qa 'A newer kernel is required' "$p"; then
    echo "FAIL $name carries libgcc's check for a newer kernel (a 64-bit atomic)"; failed=1
  fi
  found=$(scan "$p" | awk -F': ' -v ok="$allowed" '$2 !~ ok')
  if [ -n "$found" ]; then
    echo "FAIL instructions from ARMv5 or later in $name:"
    echo "$found" | head -40 | arm-linux-gnueabi-c++filt 2>/dev/null
    echo "($(wc -l <<<"$found") in all)"; failed=1
  fi
done
# What the allow-list let through, named in the report.
kept=$(scan "${programs[0]}" | awk -F': ' '{ print $2 }' | sort -u | tr '\n' ' ')
[ "$failed" = 0 ] || exit 1
echo "ok   ${programs[*]##*/}: static, Tag_CPU_arch v4T, no kernel-version check, ARMv5+ only in: ${kept:-nothing}"

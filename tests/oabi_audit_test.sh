# The console programs speak only the old ARM ABI's kernel interface, as Linux 2.4 on the first models has it:
# every swi carries its call number (0x900000 + 0..237, the end of Linux 2.4's table) or is the ARM cache
# flush (0x9f0002); no word of the loaded image is an address in the kernel's helper page (0xffff0fxx), which
# Linux 2.4 does not have; and a few seconds of the capture under qemu's system call trace make only calls of
# that table, none of the later ones the C library would otherwise reach for.
set -u
build=$1
src=$(cd "$2" && pwd)
grep -q '^JR_CONSOLE_TOOLCHAIN:' "$build/CMakeCache.txt" 2>/dev/null || { echo "skipped: not a console build"; exit 77; }
. "$src/tests/check_lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$build" || exit 1

for prog in jiverocket jiverocket-capture; do
  arm-linux-gnueabi-objdump -d "$prog" | awk '$0 ~ /\t(swi|svc)[ \t]/ { print $NF }' | sort -u >"$work/$prog.swi"
  check "$prog has system calls to look at" [ -s "$work/$prog.swi" ]
  awk '{ n = strtonum($1); if (!((n >= 0x900000 && n <= 0x9000ed) || n == 0x9f0002)) print }' "$work/$prog.swi" \
    >"$work/$prog.bad"
  check "$prog: every swi is old-ABI numbered, 0..237 or the cache flush" [ ! -s "$work/$prog.bad" ]
  [ -s "$work/$prog.bad" ] && head "$work/$prog.bad"
  # Every 4-byte word of the loaded segments, code and data.
  python3 - "$prog" >"$work/$prog.words" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
phoff, phentsize, phnum = struct.unpack_from('<I', data, 28)[0], *struct.unpack_from('<HH', data, 42)
for i in range(phnum):
    p_type, p_offset, p_vaddr, _, p_filesz = struct.unpack_from('<5I', data, phoff + i * phentsize)
    if p_type != 1:  # PT_LOAD
        continue
    start = p_offset + (-p_vaddr % 4)
    for off in range(start, p_offset + p_filesz - 3, 4):
        word = struct.unpack_from('<I', data, off)[0]
        if word & 0xffffff00 == 0xffff0f00:
            print('0x%08x at 0x%08x' % (word, p_vaddr + off - p_offset))
PY
  check "$prog: no word of the image is a helper-page address (0xffff0fxx)" [ ! -s "$work/$prog.words" ]
  [ -s "$work/$prog.words" ] && head "$work/$prog.words"
done

# A few seconds of the capture, with its trace of system calls.
${JR_EMULATOR:-} -strace ./jiverocket-capture --seconds 3 --raw --wav "$work/a.wav" >/dev/null 2>"$work/trace"
check "the capture runs under the trace" grep -q '^[0-9]* exit(0)' "$work/trace"
check_linux24_calls "$work/trace"
exit $status

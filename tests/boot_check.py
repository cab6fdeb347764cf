#!/usr/bin/env python3
"""Compares what a booted console program played and showed with the capture's sound and frames.

  boot_check.py sound CAPTURE.wav RECORDED.wav [--part]
      The recording (qemu's, stereo) against the capture's mono sound: both channels must be equal, and the
      capture's samples are followed through the recording in runs of identical samples, in order. Prints each
      stretch between runs, the share of the capture's samples inside runs, and "offset N": the recording's
      sample index where the capture's sample 0 lies, going by the longest run (for pairing screendumps
      with moments; the stretches between runs move it by a few samples at most). Exit status 0
      when at least 99.9 % of the capture's samples are in runs; with --part (a demo ended early) the
      capture's samples after the last run are left out of the count.
  boot_check.py frame DUMP.ppm DIR FIRST LAST
      The top left 320x240 of a screendump against the capture's frames DIR/frame_NNNNN.ppm numbered FIRST
      to LAST, as RGB565 (each side's 8-bit channels cut to 5, 6 and 5 bits, however each widened them).
      Prints the frames it equals, or the two it is torn between (the rows above some row from one, the rest
      from another at most 100 frames away); exit status 0 for either, 1 for neither.
"""
import array
import struct
import sys

RATE = 44100
MIN_RUN = 256        # samples: a shorter stretch of equal samples is not counted as a run
KEY = 256            # samples sought when the two fall out of step
SEEK = 2 * RATE      # how far ahead in the recording a lost step is sought


def read_wav(path):
    """(channels, rate, samples as array('h')) of a 16-bit PCM WAV."""
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise SystemExit(f"{path}: not a WAV file")
    pos, fmt = 12, None
    while pos + 8 <= len(data):
        tag, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if tag == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
        elif tag == b"data":
            if fmt is None or fmt[0] != 1 or fmt[5] != 16:
                raise SystemExit(f"{path}: not 16-bit PCM")
            samples = array.array("h")
            samples.frombytes(body[:len(body) // 2 * 2])
            if sys.byteorder != "little":
                samples.byteswap()
            return fmt[1], fmt[2], samples
        pos += 8 + size + (size & 1)
    raise SystemExit(f"{path}: no sound data")


def common_length(a, i, b, j):
    """How many samples a[i:] and b[j:] have in common from their start."""
    n = 0
    step = 4096
    limit = min(len(a) - i, len(b) - j)
    while step:
        while n + step <= limit and a[i + n:i + n + step] == b[j + n:j + n + step]:
            n += step
        step //= 2
    return n


def find_sample_run(hay, needle, start, end):
    """The first index >= start (and < end) where needle lies in hay, on sample boundaries; -1 if none."""
    h, n = hay.tobytes(), needle.tobytes()
    pos = start * 2
    while True:
        pos = h.find(n, pos, end * 2 + len(n))
        if pos < 0:
            return -1
        if pos % 2 == 0:
            return pos // 2
        pos += 1


def seconds(samples):
    return f"{samples / RATE:.3f} s"


def sound(capture_path, recorded_path, part=False):
    channels, rate, cap = read_wav(capture_path)
    if channels != 1 or rate != RATE:
        raise SystemExit(f"{capture_path}: expected mono {RATE} Hz")
    channels, rate, rec = read_wav(recorded_path)
    if rate != RATE:
        print(f"FAIL the recording runs at {rate} Hz, the capture at {RATE} Hz")
        return 1
    if channels == 2:
        left, right = rec[0::2], rec[1::2]
        if left != right:
            print("FAIL the recording's two channels differ (the mono sound was not doubled as it is)")
            return 1
        rec = left
    elif channels != 1:
        print(f"FAIL the recording has {channels} channels")
        return 1
    first = next((k for k, v in enumerate(cap) if v), None)
    if first is None:
        print("FAIL the capture is silent")
        return 1
    # Runs of identical samples, followed in order; between two, the capture's samples that were not heard
    # and the recording's samples that are not the capture's.
    runs = []
    i, j = first, 0
    while i + KEY <= len(cap):
        k = i
        found = -1
        while k + KEY <= len(cap) and k - i <= SEEK:
            at = find_sample_run(rec, cap[k:k + KEY], j, min(len(rec), j + SEEK + (k - i)))
            if at >= 0:
                found = at
                break
            k += KEY // 4
        if found < 0:
            break
        # Back up inside the stretch skipped: the run may start before the key that found it.
        while k > i and found > j and cap[k - 1] == rec[found - 1]:
            k, found = k - 1, found - 1
        n = common_length(cap, k, rec, found)
        if n >= MIN_RUN:
            runs.append((k, found, n))
            i, j = k + n, found + n
        else:
            i, j = k + max(n, 1), found + max(n, 1)
    if not runs:
        print("FAIL no run of the capture's samples was found in the recording")
        return 1
    inside = sum(n for _, _, n in runs)
    # The capture's silent lead-in before its first sound is not sought; it counts as heard when the
    # recording has at least as many silent samples before the first run.
    lead = first if runs[0][1] >= runs[0][0] else 0
    # A recording of a demo ended early is measured up to its own last run.
    total = runs[-1][0] + runs[-1][2] if part else len(cap)
    share = (inside + lead) / total
    print(f"runs {len(runs)}: {inside + lead} of the capture's {total} samples ({share * 100:.4f} %) in runs "
          "identical to the capture's, in order")
    prev_i, prev_j = runs[0][0], runs[0][1]
    print(f"  before the first run: the recording's first {prev_j} samples ({seconds(prev_j)}), "
          f"{sum(1 for v in rec[:prev_j] if v)} of them not silent; the capture's {prev_i} "
          f"({seconds(prev_i)}), {first} silent")
    for (ci, rj, n), (ci2, rj2, _) in zip(runs, runs[1:]):
        lost, extra = ci2 - (ci + n), rj2 - (rj + n)
        print(f"  at {seconds(ci + n)} of the capture: {lost} of its samples missing, {extra} other samples "
              f"in the recording")
    last_i, last_j, last_n = runs[-1]
    print(f"  after the last run: {len(cap) - (last_i + last_n)} of the capture's samples, "
          f"{len(rec) - (last_j + last_n)} of the recording's")
    longest = max(runs, key=lambda r: r[2])
    print(f"offset {longest[1] - longest[0]}")
    return 0 if share >= 0.999 else 1


def read_ppm(path):
    data = open(path, "rb").read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P6" or fields[3] != b"255":
        raise SystemExit(f"{path}: not an 8-bit binary PPM")
    return int(fields[1]), int(fields[2]), data[pos + 1:]


ROW_MASK = int.from_bytes(bytes([0xF8, 0xFC, 0xF8]) * 320, "big")
TEAR_SPAN = 100      # frames: the two frames a torn screendump shows lie at most this far apart


def rows565(path):
    """The top left 320x240 of a PPM, row by row, each a number holding only its pixels' RGB565 bits."""
    w, h, pixels = read_ppm(path)
    if w < 320 or h < 240:
        raise SystemExit(f"{path}: {w}x{h} is smaller than 320x240")
    return [int.from_bytes(pixels[y * w * 3:(y * w + 320) * 3], "big") & ROW_MASK for y in range(240)]


def frame(dump, folder, first, last):
    """Whole: the dump equals a frame. Torn: the guest was writing the next frame as qemu read the screen,
    so the rows above some row equal one frame and the rest another, close by."""
    want = rows565(dump)
    frames = {n: rows565(f"{folder}/frame_{n:05d}.ppm") for n in range(int(first), int(last) + 1)}
    whole = [n for n, rows in frames.items() if rows == want]
    if whole:
        print(f"equal to frames {whole[0]}-{whole[-1]} ({len(whole)} of them)")
        return 0
    top, bottom = {}, {}
    for n, rows in frames.items():
        top[n] = next((y for y in range(240) if rows[y] != want[y]), 240)
        bottom[n] = next((k for k in range(240) if rows[239 - k] != want[239 - k]), 240)
    for a in frames:
        for b in frames:
            if a != b and abs(a - b) <= TEAR_SPAN and top[a] + bottom[b] >= 240 and top[a] < 240:
                print(f"torn: rows 0-{top[a] - 1} equal frame {a}, rows {top[a]}-239 frame {b}")
                return 0
    close = max(frames, key=lambda n: sum(1 for y in range(240) if frames[n][y] == want[y]))
    same = sum(1 for y in range(240) if frames[close][y] == want[y])
    print(f"none: the closest, frame {close}, has {same} of the 240 rows")
    return 1


def main():
    if len(sys.argv) in (4, 5) and sys.argv[1] == "sound" and sys.argv[4:] in ([], ["--part"]):
        return sound(sys.argv[2], sys.argv[3], len(sys.argv) == 5)
    if len(sys.argv) == 6 and sys.argv[1] == "frame":
        return frame(*sys.argv[2:])
    print(__doc__.strip(), file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())

// Kaleidoscope: each top-half row mirrored left to right, then copied to its partner in the bottom half.
#include "kaleido.h"

#include <cstddef>
#include <cstring>

static constexpr int64_t buffer_bytes = 320 * 256;

// A word that may alias the buffer's bytes.
using mirror_word = uint32_t __attribute__((may_alias));

// Kept apart from the size check: with the check's bounds in view GCC lays the loop out worse for a
// 64-bit host (measured 30 % slower).
[[gnu::noinline]] static void mirror(uint8_t* buffer, int w, int h) {
  const std::ptrdiff_t width = w;
  const int half_width = w / 2;
  const int half_height = h / 2;
  // Where the rows start on word boundaries (the handheld cannot load unaligned words) four bytes at a
  // time, elsewhere eight through memcpy, which a 64-bit host turns into single moves: a byte swap of a
  // word reverses its bytes in memory on either byte order. The words read lie in the left half and those
  // written in the right half, so they never meet.
  const bool aligned = ((reinterpret_cast<uintptr_t>(buffer) | static_cast<uintptr_t>(w)) & 3) == 0;
  const bool words = aligned && sizeof(void*) == 4;
  for (int y = 0; y < half_height; y++) {
    uint8_t* row = buffer + y * width;
    uint8_t* mirror = row + width - 1;
    int j = 0;
    if (words) {
      const auto* in = reinterpret_cast<const mirror_word*>(row);
      auto* out = reinterpret_cast<mirror_word*>(row + width - 4);
      for (; j + 4 <= half_width; j += 4) *out-- = __builtin_bswap32(*in++);
    } else {
      for (; j + 8 <= half_width; j += 8) {
        uint64_t word;
        std::memcpy(&word, row + j, 8);
        word = __builtin_bswap64(word);
        std::memcpy(mirror - j - 7, &word, 8);
      }
    }
    for (; j < half_width; j++) mirror[-j] = row[j];
    std::memcpy(buffer + (h - 1 - y) * width, row, static_cast<std::size_t>(width));
  }
}

void kaleido(uint8_t* buffer, int w, int h) {
  // Any shape of rows that fits the buffer is mirrored; the product is taken in 64 bits so that it cannot wrap.
  if (w <= 0 || h <= 0 || int64_t{w} * h > buffer_bytes) return;
  mirror(buffer, w, h);
}

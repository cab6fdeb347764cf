// Kaleidoscope: each top-half row mirrored left to right, then copied to its partner in the bottom half.
#include "kaleido.h"

#include <cstddef>
#include <cstring>


static constexpr int buffer_width = 320;
static constexpr int buffer_rows = 256;

using mirror_word = uint32_t __attribute__((may_alias));

void kaleido(uint8_t* buffer, int w, int h) {
  if (w <= 0 || h <= 0 || w > buffer_width || h > buffer_rows) return;
  const std::ptrdiff_t width = w;
  const int half_width = w / 2;
  const int half_height = h / 2;
  // Four bytes at a time where the rows start on word boundaries (the handheld cannot load unaligned
  // words): a byte swap of a word reverses its bytes in memory on either byte order. The words read lie in
  // the left half and those written in the right half, so they never meet.
  const bool words = ((reinterpret_cast<uintptr_t>(buffer) | static_cast<uintptr_t>(w)) & 3) == 0;
  for (int y = 0; y < half_height; y++) {
    uint8_t* row = buffer + y * width;
    uint8_t* mirror = row + width - 1;
    int j = 0;
    if (words) {
      const auto* in = reinterpret_cast<const mirror_word*>(row);
      auto* out = reinterpret_cast<mirror_word*>(row + width - 4);
      for (; j + 4 <= half_width; j += 4) *out-- = __builtin_bswap32(*in++);
    }
    for (; j < half_width; j++) mirror[-j] = row[j];
    std::memcpy(buffer + (h - 1 - y) * width, row, static_cast<std::size_t>(width));
  }
}

// Kaleidoscope: each top-half row mirrored left to right, then copied to its partner in the bottom half.
#include "kaleido.h"

#include <cstddef>
#include <cstring>

void kaleido(uint8_t* buffer, int w, int h) {
  if (w <= 0 || h <= 0) return;
  const std::ptrdiff_t width = w;
  const int half_width = w / 2;
  const int half_height = h / 2;
  for (int y = 0; y < half_height; y++) {
    uint8_t* row = buffer + y * width;
    uint8_t* mirror = row + width - 1;
    // Eight bytes at a time: a byte swap of a word reverses its bytes in memory on either byte order.
    // The chunks read lie in the left half and those written in the right half, so they never meet.
    int j = 0;
    for (; j + 8 <= half_width; j += 8) {
      uint64_t word;
      std::memcpy(&word, row + j, 8);
      word = __builtin_bswap64(word);
      std::memcpy(mirror - j - 7, &word, 8);
    }
    for (; j < half_width; j++) mirror[-j] = row[j];
    std::memcpy(buffer + (h - 1 - y) * width, row, static_cast<std::size_t>(width));
  }
}

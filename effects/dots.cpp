// Dot field: a table of disc rows for 256 sizes, and per frame one size per cell and a fill per cell row.
#include "dots.h"

#include <cmath>
#include <cstring>

static constexpr int screen_width = 320;
static constexpr int screen_rows = 200;
static constexpr int cell = 32;

uint8_t circle[256][32][2];

// The largest w with w * w <= n, bit by bit.
static uint32_t root_of(uint32_t n) {
  uint32_t root = 0;
  for (uint32_t bit = 1u << 30; bit; bit >>= 2) {
    if (n >= root + bit) {
      n -= root + bit;
      root = (root >> 1) + bit;
    } else {
      root >>= 1;
    }
  }
  return root;
}

void dots_init() {
  // The radius r * 23 / 256 squared is 529 r^2 / 65536, exact in a double, and so is each difference
  // v = 529 r^2 / 65536 - j^2 = n / 65536. Its root truncated is the integer root of n shifted down by 8:
  // a root below a whole number k lies at least 1 / (2^17 k) below it, far more than a double's rounding,
  // so the double root truncated is the same. No floating point at start-up.
  for (int r = 0; r < 256; r++) {
    for (int row = 0; row < cell; row++) {
      const int j = row - 16;
      const int32_t n = 529 * r * r - 65536 * j * j;
      uint8_t width = 0, offset = 0;
      if (n >= 0) {
        const int w = static_cast<int>(root_of(static_cast<uint32_t>(n)) >> 8);  // n < 23^2 * 65536, so w fits
        if (w <= 15) {
          width = static_cast<uint8_t>(2 * w);
          offset = static_cast<uint8_t>(16 - w);
        } else {
          width = 32;
        }
      }
      circle[r][row][0] = width;
      circle[r][row][1] = offset;
    }
  }
}

void dots(uint8_t* buffer, int flags, int colour, int32_t phase) {
  const int rule = flags % 128;  // the remainder keeps the sign of flags, so negative rules fall to the default
  const bool inverse = (flags & 128) != 0;
  const uint8_t ink = static_cast<uint8_t>(colour & 0xff);
  // Sizes are worked out in 64 bits and then limited, so no phase can overflow them.
  const int64_t twice = 2 * static_cast<int64_t>(phase);

  for (int cy = 0; cy * cell < screen_rows; cy++) {
    const int y0 = cy * cell;
    const int rows = screen_rows - y0 < cell ? screen_rows - y0 : cell;
    for (int cx = 0; cx < 10; cx++) {
      const int x0 = cx * cell;
      // The two values of the cell, at its first row: distance to the centre and the wave.
      const double dx = x0 - 144;
      const double dy = y0 - 84;
      const int len = static_cast<int>(std::sqrt(dx * dx + dy * dy));
      const int e = static_cast<int>((std::cos(y0 * 0.025) + std::sin(x0 * 0.025)) * 50 - 100);

      int64_t r;
      switch (rule) {
        case 0: r = 2 * (5 * (cx + cy) + static_cast<int64_t>(phase)) - 200; break;
        case 1: r = twice + 13 * cx - 200; break;
        case 2: r = len + twice - 200; break;
        case 3: r = twice - e; break;
        case 4: r = twice + e; break;
        default: r = phase; break;
      }
      if (r < 0) r = 0;
      if (r > 255) r = 255;

      const uint8_t(*spans)[2] = circle[r];
      uint8_t* row = buffer + y0 * screen_width + x0;
      if (inverse) {
        for (int k = 0; k < rows; k++, row += screen_width) {
          const int half = spans[k][0] / 2;
          const std::size_t side = static_cast<std::size_t>(16 - half);
          if (side == 0) continue;
          std::memset(row, ink, side);
          std::memset(row + 16 + half, ink, side);
        }
      } else {
        for (int k = 0; k < rows; k++, row += screen_width) {
          const int n = spans[k][0];
          if (n) std::memset(row + spans[k][1], ink, static_cast<std::size_t>(n));
        }
      }
    }
  }
}

// Mosaic: a table of source offsets built once, so a frame is one pass of look-ups and byte copies.
#include "mosaic.h"

static constexpr int screen_width = 320;
static constexpr int screen_rows = 200;
static constexpr int largest_block = 170;  // the last size whose sources stay in rows 0..199

int32_t lookup[64000];

void mosaic_init(int n) {
  // A size below 1 would never advance the block walk; one above 170 would take rows past 199.
  if (n < 1) n = 1;
  if (n > largest_block) n = largest_block;
  for (int by = 0; by < screen_rows; by += n) {
    const int sy = 100 + (70 * by - 7000) / 100;
    const int rows = by + n <= screen_rows ? n : screen_rows - by;
    for (int bx = 0; bx < screen_width; bx += n) {
      const int sx = 160 + (70 * bx - 11200) / 100;
      const int columns = bx + n <= screen_width ? n : screen_width - bx;
      for (int i = 0; i < rows; i++) {
        int32_t* out = lookup + (by + i) * screen_width + bx;
        const int32_t from = (sy + i) * screen_width + sx;
        for (int j = 0; j < columns; j++) out[j] = from + j;
      }
    }
  }
}

void mosaic(const uint8_t* src, uint8_t* dst) {
  // Eight look-ups a turn: 64,000 is a multiple of eight, and the loop overhead is then an eighth.
  const int32_t* table = lookup;
  const int32_t* end = lookup + 64000;
  do {
    dst[0] = src[table[0]];
    dst[1] = src[table[1]];
    dst[2] = src[table[2]];
    dst[3] = src[table[3]];
    dst[4] = src[table[4]];
    dst[5] = src[table[5]];
    dst[6] = src[table[6]];
    dst[7] = src[table[7]];
    table += 8;
    dst += 8;
  } while (table != end);
}

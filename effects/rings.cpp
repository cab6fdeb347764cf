// Rings: seven eccentric rings swinging on circles, each row one or two spans looked up in a root table.
#include "rings.h"

#include <cmath>
#include <cstring>

static constexpr int screen_width = 320;
static constexpr int last_row = 199;
static constexpr int root_entries = 90000;

int16_t skurt[root_entries];

void rings_init() {
  // The truncated root grows by one exactly where i reaches the next square; a double sqrt truncated gives
  // the same, since every root below 300 is far inside double precision. No floating point: the handheld
  // would run a software sqrt for each entry.
  int root = 0;
  for (int i = 0; i < root_entries; i++) {
    if ((root + 1) * (root + 1) <= i) root++;
    skurt[i] = static_cast<int16_t>(root);
  }
}

void horline(int x1, int x2, int y, uint8_t* buffer, uint8_t colour) {
  if (x1 < 0) x1 = 0;
  if (x2 > screen_width - 1) x2 = screen_width - 1;
  if (x2 < x1) return;
  std::memset(buffer + y * screen_width + x1, colour, static_cast<std::size_t>(x2 - x1 + 1));
}

void rings(uint8_t* buffer, int32_t t, int width, int mode, uint8_t colour) {
  if (mode != 1 && mode != 2) return;
  // The time terms; the factors are the doubles nearest 1/1900, 1/1000, 1/666 and 1/300.
  const double time = t;
  const double t1 = time * 0.0005263157894736842;
  const double t2 = time * 0.001;
  const double t3 = time * 0.0015015015015015015;
  const double t4 = time * 0.0033333333333333335;

  for (int k = 0; k < 7; k++) {
    const int outer = 290 - 40 * k;
    const int64_t inner = static_cast<int64_t>(outer) - width;
    if (inner * inner >= root_entries) continue;  // the hole would index past the root table
    const int outer2 = outer * outer;
    const int inner2 = static_cast<int>(inner * inner);

    int cx, cy, h;
    if (mode == 1) {
      // s is rounded to single precision before it is used; the paths of the rings depend on that.
      double s = static_cast<double>(static_cast<float>(std::sin(outer * 0.002 + t1)));
      double a = t2 + s;
      cx = static_cast<int>(std::sin(a) * -100.0 + 160.0);
      cy = static_cast<int>((std::cos(a) + 1.0) * 100.0);
      h = static_cast<int>(std::sin(outer * 0.0033333333333333335 + t3) * 32.0);
    } else {
      double a = outer * -0.005 + t4;
      int base = 224 + (-15 * outer) / 40;
      cx = static_cast<int>(base + std::sin(a) * 75.0);
      cy = static_cast<int>(std::cos(a) * 75.0 + 100.0);
      h = -15;
    }

    // Rows above the buffer are skipped and the scan ends at the last visible row.
    const int first = -outer > -cy ? -outer : -cy;
    const int last = outer < last_row - cy ? outer : last_row - cy;
    const int hole = cx - h;
    for (int j = first; j <= last; j++) {
      const int y = cy + j;
      const int j2 = j * j;
      const int a = skurt[outer2 - j2];
      const int rest = inner2 - j2;
      if (rest > 0) {
        const int b = skurt[rest];
        horline(cx - a, hole - b, y, buffer, colour);
        horline(hole + b, cx + a, y, buffer, colour);
      } else {
        horline(cx - a, cx + a, y, buffer, colour);
      }
    }
  }
}

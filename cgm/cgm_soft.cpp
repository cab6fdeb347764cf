// The picture rasteriser: triangle spans, thick lines as stacks of dots, single dots, the clear.
#include "cgm_soft.h"

#include <cstring>
#include <utility>

#include "fixed.h"

constexpr int32_t columns = 320;
constexpr int32_t rows = 200;
constexpr int32_t half_fraction = 1 << (scale_shift - 1);  // a half in 14-bit fraction
constexpr int32_t span_round = 0x7FFF;                     // 16.16 to the nearest column, halves going down
constexpr int32_t edge_none = 10000 << model_shift;

// Leftmost and rightmost x (16.16 pixels) of the triangle being filled, per row.
static int32_t left[rows], right[rows];

// Quarter pixels whose nearest pixel lies in 0..limit.
static int64_t first_quarter() { return -2; }
static int64_t last_quarter(int32_t limit) { return 4 * static_cast<int64_t>(limit) + 1; }

// The pixels first_pixel .. first_pixel + count - 1 along one axis, clipped to 0..limit. False when empty.
static bool clip_run(int64_t first_pixel, int64_t count, int32_t limit, int32_t* from, int32_t* to) {
  int64_t lo = first_pixel, hi = first_pixel + count - 1;
  if (lo < 0) lo = 0;
  if (hi > limit) hi = limit;
  if (lo > hi) return false;
  *from = static_cast<int32_t>(lo);
  *to = static_cast<int32_t>(hi);
  return true;
}

// Dots 4 quarter pixels apart fall on consecutive pixels, so a stack of dots is a run of pixels.
static int64_t pixel_of(int64_t quarter) { return (quarter + 2) >> 2; }

void cgm_dot_row(uint8_t* buffer, int64_t x_first, int32_t y, int64_t count, int32_t colour) {
  int32_t row = quarter_to_pixel(y), from, to;
  if (row < 0 || row >= rows || !clip_run(pixel_of(x_first), count, columns - 1, &from, &to)) return;
  std::memset(buffer + row * columns + from, static_cast<uint8_t>(colour), static_cast<size_t>(to - from + 1));
}

void cgm_dot(uint8_t* buffer, int32_t x, int32_t y, int32_t colour) {
  int32_t column = quarter_to_pixel(x), row = quarter_to_pixel(y);
  if (column >= 0 && column < columns && row >= 0 && row < rows)
    buffer[row * columns + column] = static_cast<uint8_t>(colour);
}

void cgm_line_steps(uint8_t* buffer, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width,
                    int32_t colour) {
  if (width <= 0) return;
  int64_t dx = static_cast<int64_t>(x1) - x0, dy = static_cast<int64_t>(y1) - y0;
  bool x_major = (dx < 0 ? -dx : dx) > (dy < 0 ? -dy : dy);
  int32_t major0 = x_major ? x0 : y0, minor0 = x_major ? y0 : x0;
  int32_t major1 = x_major ? x1 : y1, minor1 = x_major ? y1 : x1;
  if (major0 > major1) {
    std::swap(major0, major1);
    std::swap(minor0, minor1);
  }
  // The 14-bit shifts and their difference wrap as 32-bit words; the length is at least 1.
  int32_t rise = static_cast<int32_t>((static_cast<uint32_t>(minor1) << scale_shift) -
                                      (static_cast<uint32_t>(minor0) << scale_shift));
  uint32_t slope = static_cast<uint32_t>(static_cast<int32_t>(rise / (static_cast<int64_t>(major1) - major0)));
  uint32_t acc = (static_cast<uint32_t>(minor0) << scale_shift) + half_fraction;

  // Steps whose major coordinate lies off the buffer place nothing: start at the first one on it, with
  // the accumulator it would have reached (the same wrapped sum).
  int32_t major_limit = x_major ? columns - 1 : rows - 1, minor_limit = x_major ? rows - 1 : columns - 1;
  int64_t m = major0 < first_quarter() ? first_quarter() : major0;
  int64_t end = major1 > last_quarter(major_limit) ? last_quarter(major_limit) : major1;
  if (m > end) return;
  acc += static_cast<uint32_t>(m - major0) * slope;

  // Width 1 is one dot at c; wider stacks run from c - 2 * width, one pixel per dot, across the major axis.
  int64_t back = width == 1 ? 0 : 2 * static_cast<int64_t>(width);
  int64_t count = width;
  int32_t stride = x_major ? columns : 1, step = x_major ? 1 : columns;
  auto ink = static_cast<uint8_t>(colour);
  for (; m <= end; m++, acc += slope) {
    int32_t c = static_cast<int32_t>(acc) >> scale_shift;
    int64_t from = pixel_of(c - back), to = from + count - 1;
    if (from < 0) from = 0;
    if (to > minor_limit) to = minor_limit;
    uint8_t* p = buffer + pixel_of(m) * step + from * stride;
    for (int64_t n = from; n <= to; n++, p += stride) *p = ink;
  }
}

void cgm_line(uint8_t* buffer, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width, int32_t colour) {
  if (x0 == x1 && y0 == y1) {
    cgm_dot(buffer, x0, y0, colour);  // one dot, whatever the width
    return;
  }
  cgm_line_steps(buffer, x0, y0, x1, y1, width, colour);
}

// Widens left/right along one edge; rows above the buffer are stepped over in one go.
static void tri_edge(int32_t xa, int32_t ra, int32_t xb, int32_t rb, int32_t bottom) {
  if (ra == rb) return;
  if (ra > rb) {
    std::swap(xa, xb);
    std::swap(ra, rb);
  }
  int32_t run = static_cast<int32_t>((static_cast<uint32_t>(xb) - static_cast<uint32_t>(xa)) << scale_shift);
  uint32_t slope = static_cast<uint32_t>(static_cast<int32_t>(run / (static_cast<int64_t>(rb) - ra)));
  uint32_t x = static_cast<uint32_t>(xa) << scale_shift;
  int32_t end = rb < bottom ? rb : bottom;
  int32_t r = ra;
  if (r < 0) {
    x += static_cast<uint32_t>(-static_cast<int64_t>(r)) * slope;
    r = 0;
  }
  for (; r <= end; r++, x += slope) {
    int32_t v = static_cast<int32_t>(x);
    if (v < left[r]) left[r] = v;
    if (v > right[r]) right[r] = v;
  }
}

static int32_t nearest_column(int32_t v) { return static_cast<int32_t>((static_cast<int64_t>(v) + span_round) >> model_shift); }

void cgm_tri(uint8_t* buffer, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
             int32_t colour) {
  int32_t r0 = quarter_to_pixel(y0), r1 = quarter_to_pixel(y1), r2 = quarter_to_pixel(y2);
  int32_t top = r0 < r1 ? r0 : r1, bottom = r0 > r1 ? r0 : r1;
  if (r2 < top) top = r2;
  if (r2 > bottom) bottom = r2;
  if (top < 0) top = 0;
  if (bottom > rows - 1) bottom = rows - 1;
  if (top > bottom) return;
  for (int32_t r = top; r <= bottom; r++) {
    left[r] = edge_none;
    right[r] = -edge_none;
  }
  tri_edge(x0, r0, x1, r1, bottom);
  tri_edge(x1, r1, x2, r2, bottom);
  tri_edge(x2, r2, x0, r0, bottom);

  for (int32_t r = top; r <= bottom; r++) {
    int32_t xr = nearest_column(right[r]);
    if (xr < 0) continue;
    int32_t xl = nearest_column(left[r]);
    if (xl > columns - 1) continue;
    if (xr > columns - 1) xr = columns - 1;
    if (xl < 0) xl = 0;
    if (xl <= xr)
      std::memset(buffer + r * columns + xl, static_cast<uint8_t>(colour), static_cast<size_t>(xr - xl + 1));
  }
}

void cgm_render(const cgm_picture* picture, uint8_t* buffer, cgm_transform transform) {
  for (const cgm_prim* p = picture->prims; p; p = p->next) {
    if ((p->flags & 2) && p->ntri > 0) {
      int32_t colour = static_cast<int32_t>(p->fill_color & 0xFF);
      const int32_t* t = p->tri;
      for (int32_t i = 0; i < p->ntri; i++, t += 6) {
        int32_t s[6];
        transform(t[0], t[1], &s[0], &s[1]);
        transform(t[2], t[3], &s[2], &s[3]);
        transform(t[4], t[5], &s[4], &s[5]);
        cgm_tri(buffer, s[0], s[1], s[2], s[3], s[4], s[5], colour);
      }
    }
    if ((p->flags & 1) && p->nvert > 1) {
      int32_t colour = static_cast<int32_t>(p->line_color & 0xFF);
      const int32_t* v = p->vert;
      for (int32_t i = 0; i + 1 < p->nvert; i++, v += 2) {
        int32_t s[4];
        transform(v[0], v[1], &s[0], &s[1]);
        transform(v[2], v[3], &s[2], &s[3]);
        cgm_line(buffer, s[0], s[1], s[2], s[3], p->width, colour);
      }
    }
  }
}

void cgm_clear(const cgm_picture*, uint8_t* buffer) { std::memset(buffer, 0, static_cast<size_t>(columns * rows)); }

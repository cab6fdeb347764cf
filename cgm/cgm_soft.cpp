// The picture rasteriser: triangle spans, thick lines as stacks of dots, single dots, the clear.
#include "cgm_soft.h"

#include <cstring>
#include <utility>

#include "divide.h"
#include "fill.h"
#include "fixed.h"

constexpr int32_t columns = 320;
constexpr int32_t rows = 200;
constexpr int32_t half_fraction = 1 << (scale_shift - 1);  // a half in 14-bit fraction
constexpr int32_t span_round = 0x7FFF;                     // 16.16 to the nearest column, halves going down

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
template <typename T>
static T pixel_of(T quarter) {
  return (quarter + 2) >> 2;
}

void cgm_dot_row(uint8_t* buffer, int64_t x_first, int32_t y, int64_t count, int32_t colour) {
  int32_t row = quarter_to_pixel(y), from, to;
  if (row < 0 || row >= rows || !clip_run(pixel_of(x_first), count, columns - 1, &from, &to)) return;
  fill_bytes(buffer + row * columns + from, to - from + 1, static_cast<uint8_t>(colour));
}

void cgm_dot(uint8_t* buffer, int32_t x, int32_t y, int32_t colour) {
  int32_t column = quarter_to_pixel(x), row = quarter_to_pixel(y);
  if (column >= 0 && column < columns && row >= 0 && row < rows)
    buffer[row * columns + column] = static_cast<uint8_t>(colour);
}

// The visible steps first..last of a line, taken a pixel of the major axis at a time. The steps that fall
// on one major pixel each place a run of `count` pixels across; their minor coordinates move by at most one
// quarter pixel a step (the slope is at most 1), so the runs overlap or touch, and one run from the first
// step's start to the last step's end covers the same pixels. T is wide enough for every accumulator value.
// Every major pixel but the first and the last holds 4 steps, so its first and last accumulator lie 3
// slopes apart and the next pixel's first one 4 slopes on. Without Clip the caller knows every run lies
// across the buffer whole.
template <typename T, bool XMajor, bool Clip, bool Rising>
static void line_pixels(uint8_t* buffer, T acc, T slope, int32_t first, int32_t last, T back, int32_t count,
                        uint8_t ink) {
  [[maybe_unused]] constexpr int32_t minor_limit = XMajor ? rows - 1 : columns - 1;
  constexpr int32_t along = XMajor ? 1 : columns, across = XMajor ? columns : 1;
  const T lift = 2 - back;  // pixel_of(c - back) is (c + lift) >> 2
  // The run at `at` (the buffer at the major pixel's first minor pixel) whose steps have the accumulators
  // a_first .. a_last. The minor coordinate moves one way along the whole line: the first step of a pixel
  // has the lower one when the slope rises.
  auto run = [&](uint8_t* at, T a_first, T a_last) {
    T c_first = a_first >> scale_shift, c_last = a_last >> scale_shift;
    T from = ((Rising ? c_first : c_last) + lift) >> 2, to = (((Rising ? c_last : c_first) + lift) >> 2) + (count - 1);
    if constexpr (Clip) {
      if (from < 0) from = 0;
      if (to > minor_limit) to = minor_limit;
      if (from > to) return;
    }
    uint8_t* p = at + static_cast<int32_t>(from) * across;
    int32_t n = static_cast<int32_t>(to - from) + 1;
    if constexpr (XMajor) {
      for (; n >= 4; n -= 4, p += 4 * columns) {
        p[0] = ink;
        p[columns] = ink;
        p[2 * columns] = ink;
        p[3 * columns] = ink;
      }
      for (; n > 0; n--, p += columns) *p = ink;
    } else {
      fill_bytes(p, n, ink);
    }
  };
  int32_t major = pixel_of(first);
  int32_t m_end = 4 * major + 1 < last ? 4 * major + 1 : last;  // the first pixel's last step
  T a_end = acc + static_cast<T>(m_end - first) * slope;
  uint8_t* at = buffer + major * along;
  run(at, acc, a_end);
  acc = a_end + slope;
  const T three = 3 * slope, four = 4 * slope;
  // The pixels whose 4 steps all come before last: 4 * major + 1 <= last.
  const int32_t full_end = (last - 1) >> 2;
  for (major++, at += along; major <= full_end; major++, at += along, acc += four) run(at, acc, acc + three);
  if (4 * major - 2 <= last) run(at, acc, acc + static_cast<T>(last - (4 * major - 2)) * slope);
}

// line_pixels for the direction of the slope.
template <typename T, bool XMajor, bool Clip>
[[gnu::always_inline]] static inline void line_pixels_rising(uint8_t* buffer, T acc, T slope, int32_t first,
                                                             int32_t last, T back, int32_t count, uint8_t ink) {
  if (slope >= 0)
    line_pixels<T, XMajor, Clip, true>(buffer, acc, slope, first, last, back, count, ink);
  else
    line_pixels<T, XMajor, Clip, false>(buffer, acc, slope, first, last, back, count, ink);
}

// Sets up and steps one line in T: int64_t is exact for any ends and width; int32_t is exact for ends within
// 2^16 quarter pixels of 0 and a width below 2^12 (every accumulator then lies between the ends' minor
// coordinates shifted by 14, below 2^30), the lines the scenes draw.
template <typename T>
[[gnu::always_inline]] static inline void line_in(uint8_t* buffer, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width, uint8_t ink) {
  T dx = static_cast<T>(x1) - x0, dy = static_cast<T>(y1) - y0;
  bool x_major = (dx < 0 ? -dx : dx) > (dy < 0 ? -dy : dy);
  T major0 = x_major ? x0 : y0, minor0 = x_major ? y0 : x0;
  T major1 = x_major ? x1 : y1, minor1 = x_major ? y1 : x1;
  if (major0 > major1) {
    std::swap(major0, major1);
    std::swap(minor0, minor1);
  }
  // The slope in 14-bit fraction, truncated toward zero; the length is at least 1 and |slope| <= 1 << 14.
  T length = major1 - major0;
  T rise = (minor1 - minor0) * (T{1} << scale_shift);
  T slope = rise > INT32_MIN && rise <= INT32_MAX && length <= INT32_MAX
                ? static_cast<T>(divide_truncating(static_cast<int32_t>(rise), static_cast<int32_t>(length)))
                : rise / length;

  // Steps whose major coordinate lies off the buffer place nothing: start at the first one on it, with
  // the accumulator it would have reached.
  const T major_limit = x_major ? columns - 1 : rows - 1, minor_limit = x_major ? rows - 1 : columns - 1;
  T first = major0 < -2 ? -2 : major0;
  T last = major1 > 4 * major_limit + 1 ? 4 * major_limit + 1 : major1;
  if (first > last) return;
  // The minor coordinates of the steps lie between those of the ends: a line wholly beside the buffer is
  // passed over.
  T back = width == 1 ? 0 : 2 * static_cast<T>(width);
  T lowest = minor0 < minor1 ? minor0 : minor1, highest = minor0 < minor1 ? minor1 : minor0;
  const T lowest_pixel = pixel_of(lowest - back), highest_pixel = pixel_of(highest - back) + (width - 1);
  if (highest_pixel < 0 || lowest_pixel > minor_limit) return;
  T acc = minor0 * (T{1} << scale_shift) + half_fraction + (first - major0) * slope;
  // Every step's minor coordinate lies between the ends' (the slope is truncated toward zero and the half
  // added at the start rounds), so a line whose ends' runs lie across the buffer has all its runs there.
  const bool inside = lowest_pixel >= 0 && highest_pixel <= minor_limit;
  const auto f = static_cast<int32_t>(first), l = static_cast<int32_t>(last);
  if (x_major) {
    if (!inside)
      line_pixels_rising<T, true, true>(buffer, acc, slope, f, l, back, width, ink);
    else
      line_pixels_rising<T, true, false>(buffer, acc, slope, f, l, back, width, ink);
  } else {
    if (!inside)
      line_pixels_rising<T, false, true>(buffer, acc, slope, f, l, back, width, ink);
    else
      line_pixels_rising<T, false, false>(buffer, acc, slope, f, l, back, width, ink);
  }
}

// The run across that the steps on major pixel `major` place, from minor coordinates c_a to c_b (either
// order), clipped to the buffer; `major` must lie on it.
template <bool XMajor>
[[gnu::always_inline]] static inline void line_run(uint8_t* buffer, int32_t major, int32_t c_a, int32_t c_b,
                                                   int32_t back, int32_t width, uint8_t ink) {
  constexpr int32_t minor_limit = XMajor ? rows - 1 : columns - 1;
  int32_t from = pixel_of((c_a < c_b ? c_a : c_b) - back), to = pixel_of((c_a < c_b ? c_b : c_a) - back) + (width - 1);
  if (from < 0) from = 0;
  if (to > minor_limit) to = minor_limit;
  if (from > to) return;
  int32_t n = to - from + 1;
  if constexpr (XMajor) {
    uint8_t* p = buffer + from * columns + major;
    do {
      *p = ink;
      p += columns;
    } while (--n);
  } else {
    fill_bytes(buffer + major * columns + from, n, ink);
  }
}

// A line whose ends fall on one major pixel or on two neighbouring ones, stepped as line_in steps it. Over
// its at most 7 steps the truncated slope loses less than 7 / 2^14, which the half added at the start
// covers: the first step's minor coordinate is the start's and the last one's the end's, and only the
// coordinates where the steps cross from one major pixel to the next need the slope. False, drawing
// nothing, for any longer line. Ends and width as line_in<int32_t>.
template <bool XMajor>
[[gnu::always_inline]] static inline bool line_short(uint8_t* buffer, int32_t a0, int32_t n0, int32_t a1, int32_t n1,
                                                     int32_t width, uint8_t ink) {
  if (a0 > a1) {
    std::swap(a0, a1);
    std::swap(n0, n1);
  }
  constexpr int32_t major_limit = XMajor ? columns - 1 : rows - 1;
  int32_t major = pixel_of(a0), span = pixel_of(a1) - major;
  if (span > 1) return false;
  int32_t back = width == 1 ? 0 : 2 * width;
  if (span == 0) {
    if (major >= 0 && major <= major_limit) line_run<XMajor>(buffer, major, n0, n1, back, width, ink);
    return true;
  }
  int32_t slope = divide_small((n1 - n0) * (1 << scale_shift), a1 - a0);
  int32_t acc = n0 * (1 << scale_shift) + half_fraction + (4 * major + 1 - a0) * slope;  // the first pixel's last step
  if (major >= 0 && major <= major_limit) line_run<XMajor>(buffer, major, n0, acc >> scale_shift, back, width, ink);
  if (major + 1 >= 0 && major + 1 <= major_limit)
    line_run<XMajor>(buffer, major + 1, (acc + slope) >> scale_shift, n1, back, width, ink);
  return true;
}

[[gnu::always_inline]] static inline bool line_tiny(uint8_t* buffer, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                                    int32_t width, uint8_t ink) {
  int32_t dx = x1 - x0, dy = y1 - y0;
  if ((dx < 0 ? -dx : dx) > (dy < 0 ? -dy : dy)) return line_short<true>(buffer, x0, y0, x1, y1, width, ink);
  return line_short<false>(buffer, y0, x0, y1, x1, width, ink);
}

// Ends within 2^16 quarter pixels of 0 and widths below 2^12 step in 32 bits.
static bool line_narrow(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width) {
  constexpr int32_t narrow = 1 << 16;
  return x0 > -narrow && x0 < narrow && y0 > -narrow && y0 < narrow && x1 > -narrow && x1 < narrow &&
         y1 > -narrow && y1 < narrow && width < (1 << 12);
}

void cgm_line_general(uint8_t* buffer, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width,
                      int32_t colour) {
  if (width <= 0) return;
  auto ink = static_cast<uint8_t>(colour);
  if (line_narrow(x0, y0, x1, y1, width))
    line_in<int32_t>(buffer, x0, y0, x1, y1, width, ink);
  else
    line_in<int64_t>(buffer, x0, y0, x1, y1, width, ink);
}

bool cgm_line_tiny(uint8_t* buffer, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width,
                   int32_t colour) {
  return width > 0 && line_narrow(x0, y0, x1, y1, width) &&
         line_tiny(buffer, x0, y0, x1, y1, width, static_cast<uint8_t>(colour));
}

void cgm_line_steps(uint8_t* buffer, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width,
                    int32_t colour) {
  if (width <= 0) return;
  auto ink = static_cast<uint8_t>(colour);
  if (line_narrow(x0, y0, x1, y1, width)) {
    if (!line_tiny(buffer, x0, y0, x1, y1, width, ink)) line_in<int32_t>(buffer, x0, y0, x1, y1, width, ink);
  } else {
    line_in<int64_t>(buffer, x0, y0, x1, y1, width, ink);
  }
}

void cgm_line(uint8_t* buffer, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width, int32_t colour) {
  if (x0 == x1 && y0 == y1) {
    cgm_dot(buffer, x0, y0, colour);  // one dot, whatever the width
    return;
  }
  cgm_line_steps(buffer, x0, y0, x1, y1, width, colour);
}

// Triangles whose corners all lie within 2^16 quarter pixels of column 0 step their edges in 32-bit words
// (every x along an edge lies between its ends, below 2^30 in 16.16); the others in 64 bits.
constexpr int32_t narrow_x = 1 << 16;
constexpr int64_t wide_x_limit = int64_t{1} << 30;  // 16384 pixels: as far off the buffer as any span needs

// The x (16.16 pixels) of the edge from (xa, ra) to (xb, rb), rb > ra, at `row`, and its step per row:
// ((xb - xa) << 14) / (rb - ra), truncated toward zero.
[[gnu::always_inline]] static inline void edge_at(int32_t xa, int32_t ra, int32_t xb, int32_t rb, int32_t row, uint32_t* x,
                                                  uint32_t* slope) {
  int32_t run = static_cast<int32_t>(static_cast<uint32_t>(xb - xa) << scale_shift);
  *slope = static_cast<uint32_t>(divide_truncating(run, rb - ra));
  *x = (static_cast<uint32_t>(xa) << scale_shift) + static_cast<uint32_t>(row - ra) * *slope;
}
static void edge_at(int32_t xa, int32_t ra, int32_t xb, int32_t rb, int32_t row, int64_t* x, int64_t* slope) {
  *slope = (static_cast<int64_t>(xb) - xa) * (int64_t{1} << scale_shift) / (static_cast<int64_t>(rb) - ra);
  *x = static_cast<int64_t>(xa) * (int64_t{1} << scale_shift) + (static_cast<int64_t>(row) - ra) * *slope;
}

static int32_t span_value(uint32_t v) { return static_cast<int32_t>(v); }
static int32_t span_value(int64_t v) {
  return static_cast<int32_t>(v < -wide_x_limit ? -wide_x_limit : v > wide_x_limit ? wide_x_limit : v);
}

// Row r from the nearest column of lo to the nearest column of hi (16.16), clipped to the buffer. Without
// Clip the caller knows both columns lie in 0..319 already.
template <bool Clip>
[[gnu::always_inline]] static inline void span(uint8_t* buffer, int32_t r, int32_t lo, int32_t hi, uint8_t ink) {
  int32_t xr = (hi + span_round) >> model_shift;
  int32_t xl = (lo + span_round) >> model_shift;
  if constexpr (Clip) {
    if (xr < 0 || xl > columns - 1) return;
    if (xr > columns - 1) xr = columns - 1;
    if (xl < 0) xl = 0;
  }
  fill_bytes(buffer + r * columns + xl, xr - xl + 1, ink);
}
template <bool Clip, typename T>
[[gnu::always_inline]] static inline void span2(uint8_t* buffer, int32_t r, T a, T b, uint8_t ink) {
  int32_t p = span_value(a), q = span_value(b);
  if (p < q)
    span<Clip>(buffer, r, p, q, ink);
  else
    span<Clip>(buffer, r, q, p, ink);
}

// Rows row..stop (at least one) between the 16.16 edges l and r, stepped by ls and rs a row, where l's x is
// never right of r's on those rows: the 32-bit ways, whose x are all below 2^30, need no comparison a row.
template <bool Clip>
[[gnu::always_inline]] static inline void spans_ordered(uint8_t* buffer, int32_t row, int32_t stop, uint32_t l,
                                                        uint32_t ls, uint32_t r, uint32_t rs, uint8_t ink) {
  // The rounding is added once; without Clip every sum is at least 0 (no x lies left of -1 quarter pixel),
  // so the columns are the sums' top halves, and unsigned arithmetic needs no widening for the addresses.
  uint32_t lx = l + span_round, rx = r + span_round;
  const fill_ink long_ink = fill_ink_of(ink);
  // One row at line whose edges have the sums lx and rx.
  auto one_row = [&](uint8_t* line, uint32_t lx, uint32_t rx) __attribute__((always_inline)) {
    uint32_t xl, last;  // the span's first column and its length less one
    if constexpr (Clip) {
      int32_t a = static_cast<int32_t>(lx) >> model_shift, b = static_cast<int32_t>(rx) >> model_shift;
      if (b < 0 || a > columns - 1) return;
      if (b > columns - 1) b = columns - 1;
      if (a < 0) a = 0;
      xl = static_cast<uint32_t>(a);
      last = static_cast<uint32_t>(b - a);
    } else {
      xl = lx >> model_shift;
      last = (rx >> model_shift) - xl;
    }
    uint8_t* p = line + xl;
    if (last < 3) {
      p[0] = ink;  // one, two or three pixels: the first, the last and the middle one
      p[last] = ink;
      p[last >> 1] = ink;
    } else {
      fill_at_least_4(p, static_cast<int32_t>(last) + 1, long_ink);
    }
  };
  // Two rows a round, the odd one first.
  uint8_t* line = buffer + row * columns;
  auto pairs = static_cast<uint32_t>(stop - row + 1);
  if (pairs & 1) {
    one_row(line, lx, rx);
    line += columns;
    lx += ls;
    rx += rs;
  }
  for (pairs >>= 1; pairs != 0; pairs--) {
    one_row(line, lx, rx);
    one_row(line + columns, lx + ls, rx + rs);
    line += 2 * columns;
    lx += 2 * ls;
    rx += 2 * rs;
  }
}

// Rows row..stop between the edges a and b, whichever lies left on each row.
template <bool Clip, typename T>
[[gnu::always_inline]] static inline void spans_either(uint8_t* buffer, int32_t row, int32_t stop, T a, T as, T b,
                                                       T bs, uint8_t ink) {
  for (; row <= stop; row++, a += as, b += bs) span2<Clip>(buffer, row, a, b, ink);
}

// Edges a and b over rows row..stop in 32 bits, where the difference of their x changes by the same amount
// every row: its sign at the first and the last row tells whether one of them lies left on every row. Every
// x of both edges on those rows lies within 2^30 of 0, so each difference lies within 2^31 and the wrapping
// 32-bit arithmetic that reaches it gives it exactly.
template <bool Clip>
[[gnu::always_inline]] static inline void spans_linear(uint8_t* buffer, int32_t row, int32_t stop, uint32_t a,
                                                       uint32_t as, uint32_t b, uint32_t bs, uint8_t ink) {
  if (row > stop) return;
  const uint32_t apart = a - b;
  const auto first = static_cast<int32_t>(apart);
  const auto last = static_cast<int32_t>(apart + static_cast<uint32_t>(stop - row) * (as - bs));
  if (first <= 0 && last <= 0)
    spans_ordered<Clip>(buffer, row, stop, a, as, b, bs, ink);
  else if (first >= 0 && last >= 0)
    spans_ordered<Clip>(buffer, row, stop, b, bs, a, as, ink);
  else
    spans_either<Clip>(buffer, row, stop, a, as, b, bs, ink);
}
template <bool Clip>
[[gnu::always_inline]] static inline void spans_linear(uint8_t* buffer, int32_t row, int32_t stop, int64_t a,
                                                       int64_t as, int64_t b, int64_t bs, uint8_t ink) {
  spans_either<Clip>(buffer, row, stop, a, as, b, bs, ink);
}

// The x of an edge from (xa, ra) with the given step at `row`: where stepping from any row of it arrives.
[[gnu::always_inline]] static inline uint32_t edge_x(int32_t xa, int32_t ra, uint32_t slope, int32_t row) {
  return (static_cast<uint32_t>(xa) << scale_shift) + static_cast<uint32_t>(row - ra) * slope;
}
static int64_t edge_x(int32_t xa, int32_t ra, int64_t slope, int32_t row) {
  return static_cast<int64_t>(xa) * (int64_t{1} << scale_shift) + (static_cast<int64_t>(row) - ra) * slope;
}

// Corners sorted by row (r[0] <= r[1] <= r[2], r[0] < r[2]); rows top..bottom lie on the buffer. Each row
// spans from the leftmost to the rightmost x of the edges that reach it: the long edge 0-2 always, the edge
// 0-1 down to row r[1], the edge 1-2 from row r[1]; an edge within one row is left out.
template <typename T, bool Clip>
static void fill_triangle(uint8_t* buffer, const int32_t* x, const int32_t* r, int32_t top, int32_t bottom,
                          uint8_t ink) {
  T ax, as;
  edge_at(x[0], r[0], x[2], r[2], top, &ax, &as);
  int32_t row = top;
  const int32_t mid = r[1];
  if (r[0] < mid && top <= mid) {
    T bx, bs;
    edge_at(x[0], r[0], x[1], mid, top, &bx, &bs);
    int32_t stop = mid - 1 < bottom ? mid - 1 : bottom;
    spans_linear<Clip>(buffer, row, stop, ax, as, bx, bs, ink);
    if (row <= stop) row = stop + 1;
    if (row == mid && row <= bottom) {
      int32_t p = span_value(edge_x(x[0], r[0], as, mid)), q = span_value(edge_x(x[0], r[0], bs, mid));
      int32_t lo = p < q ? p : q, hi = p < q ? q : p;
      if (mid < r[2]) {
        // The middle corner's row also starts the edge 1-2, at the corner's own x.
        int32_t c = span_value(static_cast<T>(static_cast<T>(x[1]) << scale_shift));
        if (c < lo) lo = c;
        if (c > hi) hi = c;
      }
      span<Clip>(buffer, row, lo, hi, ink);
      row++;
    }
  }
  if (row <= bottom && mid < r[2]) {
    T cx, cs;
    edge_at(x[1], mid, x[2], r[2], row, &cx, &cs);
    spans_linear<Clip>(buffer, row, bottom, edge_x(x[0], r[0], as, row), as, cx, cs, ink);
  }
}

// The triangles that reach past the buffer's sides, out of the usual case's way.
template <typename T>
[[gnu::noinline]] static void fill_clipped(uint8_t* buffer, const int32_t* x, const int32_t* r, int32_t top,
                                           int32_t bottom, uint8_t ink) {
  fill_triangle<T, true>(buffer, x, r, top, bottom, ink);
}

void cgm_tri(uint8_t* buffer, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
             int32_t colour) {
  int32_t x[3] = {x0, x1, x2};
  int32_t r[3] = {quarter_to_pixel(y0), quarter_to_pixel(y1), quarter_to_pixel(y2)};
  auto order = [&](int i, int j) {
    if (r[i] > r[j]) {
      std::swap(r[i], r[j]);
      std::swap(x[i], x[j]);
    }
  };
  order(0, 1);
  order(1, 2);
  order(0, 1);
  int32_t top = r[0] < 0 ? 0 : r[0], bottom = r[2] > rows - 1 ? rows - 1 : r[2];
  // All three corners in one row: every edge is left out and no row is reached.
  if (top > bottom || r[0] == r[2]) return;
  auto ink = static_cast<uint8_t>(colour);
  // Corners all at x -1 .. 1278 give only x whose nearest columns lie in 0..319, and every row its span:
  // the usual case, told by the corners alone.
  auto unclipped = [](int32_t v) { return v >= -1 && v <= 4 * columns - 2; };
  if (unclipped(x0) && unclipped(x1) && unclipped(x2)) {
    fill_triangle<uint32_t, false>(buffer, x, r, top, bottom, ink);
    return;
  }
  // Every x of a row lies between the corners' x: corners all at x <= -2 give only spans ending left of
  // column 0, corners all at x >= 1279 only spans starting right of column 319.
  int32_t lo = x0 < x1 ? x0 : x1, hi = x0 < x1 ? x1 : x0;
  if (x2 < lo) lo = x2;
  if (x2 > hi) hi = x2;
  if (hi <= -2 || lo >= 4 * columns - 1) return;
  if (lo > -narrow_x && hi < narrow_x)
    fill_clipped<uint32_t>(buffer, x, r, top, bottom, ink);
  else
    fill_clipped<int64_t>(buffer, x, r, top, bottom, ink);
}

// The primitives in drawing order, each point through `place`: three times a triangle and, with
// EverySegment, twice an outline segment (a caller's transform may count or log its calls, so each segment
// maps both its ends). Without it a segment's end is the next one's start, placed once: the placement
// always gives the same point for the same input.
template <bool EverySegment, typename Place>
[[gnu::always_inline]] static inline void render_with(const cgm_picture* picture, uint8_t* buffer, Place place) {
  for (const cgm_prim* p = picture->prims; p; p = p->next) {
    if ((p->flags & 2) && p->ntri > 0) {
      int32_t colour = static_cast<int32_t>(p->fill_color & 0xFF);
      const int32_t* t = p->tri;
      for (int32_t i = 0; i < p->ntri; i++, t += 6) {
        int32_t s[6];
        place(t[0], t[1], &s[0], &s[1]);
        place(t[2], t[3], &s[2], &s[3]);
        place(t[4], t[5], &s[4], &s[5]);
        cgm_tri(buffer, s[0], s[1], s[2], s[3], s[4], s[5], colour);
      }
    }
    if ((p->flags & 1) && p->nvert > 1) {
      int32_t colour = static_cast<int32_t>(p->line_color & 0xFF);
      const int32_t* v = p->vert;
      int32_t x0, y0;
      if (!EverySegment) place(v[0], v[1], &x0, &y0);
      for (int32_t i = 0; i + 1 < p->nvert; i++) {
        if (EverySegment) place(v[0], v[1], &x0, &y0);
        v += 2;
        int32_t x1, y1;
        place(v[0], v[1], &x1, &y1);
        cgm_line(buffer, x0, y0, x1, y1, p->width, colour);
        x0 = x1;
        y0 = y1;
      }
    }
  }
}

void cgm_render(const cgm_picture* picture, uint8_t* buffer, cgm_transform transform) {
  render_with<true>(picture, buffer, transform);
}

void cgm_render_placed(const cgm_picture* picture, uint8_t* buffer, int32_t x_origin, int32_t y_origin,
                       int32_t scale) {
  render_with<false>(picture, buffer, [=](int32_t x, int32_t y, int32_t* sx, int32_t* sy) {
    place_point(x, y, x_origin, y_origin, scale, sx, sy);
  });
}

void cgm_clear(const cgm_picture*, uint8_t* buffer) { std::memset(buffer, 0, static_cast<size_t>(columns * rows)); }

// The outline rasteriser: thick segments as stacks of dots, single dots and rows of dots.

#include "cgm_soft.h"

#include <utility>

#include "divide.h"
#include "fill.h"
#include "fixed.h"

constexpr int32_t columns = 320;
constexpr int32_t rows = 200;
constexpr int32_t half_fraction = 1 << (scale_shift - 1);  // a half in 14-bit fraction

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

// The dots of the steps with biased accumulators b_first and b_last (see line_inside_in) on the major pixel
// at `at`; with Clip only those whose minor pixel lies in 0 .. MinorLimit.
template <int32_t W, int32_t Across, int32_t MinorLimit, bool Clip>
[[gnu::always_inline]] static inline void put_dots(uint8_t* at, intptr_t b_first, intptr_t b_last, uint8_t ink) {
  const intptr_t p = b_first >> 16, q = b_last >> 16;
  if constexpr (Clip) {
    auto dot = [at, ink](intptr_t r) {
      if (static_cast<uintptr_t>(r) <= static_cast<uintptr_t>(MinorLimit)) at[r * Across] = ink;
    };
    dot(p);
    dot(q);
    if constexpr (W == 2) {
      dot(p + 1);
      dot(q + 1);
    }
  } else {
    at[p * Across] = ink;
    at[q * Across] = ink;
    if constexpr (W == 2) {
      at[(p + 1) * Across] = ink;
      at[(q + 1) * Across] = ink;
    }
  }
}

// A line of width W (1 or 2) stepped a major pixel at a time as line_pixels steps it; a0, a1 are the ends'
// major coordinates, n0, n1 their minor ones, and the ends differ.
// Without Clip the ends round onto the buffer (ends_on_buffer), and the result is false, drawing nothing,
// for a line with a dot off it. Every step's minor coordinate c lies between the ends' (see line_in) and its
// major one too, so the ends bound every dot: width 1 puts its dot at c, width 2 its two at c - 4 and c, on
// the buffer for ends' minor coordinates from 2 on (pixel_of(c - 4) = pixel_of(c) - 1).
// With Clip the ends lie within 2^16 of 0 (line_narrow): the steps run over the major coordinates that round
// onto the buffer, from the accumulator line_in starts them with, and each dot is tested across; every value
// stays within 2^31 as in line_in<int32_t>. The result is then true.
// The biased accumulator b = acc + (2 - back) * 2^14 gives a step's first dot as b >> 16: adding whole
// units commutes with the shift of acc >> 14, and two shifts make one, so
// b >> 16 = ((acc >> 14) - back + 2) >> 2 = pixel_of(c - back). The steps on one major pixel lie at most
// 3 slopes apart, less than 2^16, so their first dots, which move one way, fall on the pixels of the first
// and the last step's, at most one apart. A step puts its W dots on the W pixels from its first one: the
// steps together cover the W pixels from each of those two, stored unconditionally (a pixel stored twice
// gets the same colour).
template <int32_t W, bool XMajor, bool Clip>
[[gnu::always_inline]] static inline bool line_inside_in(uint8_t* buffer, int32_t a0, int32_t n0, int32_t a1,
                                                         int32_t n1, uint8_t ink) {
  constexpr int32_t major_limit = XMajor ? columns - 1 : rows - 1, minor_limit = XMajor ? rows - 1 : columns - 1;
  constexpr int32_t along = XMajor ? 1 : columns, across = XMajor ? columns : 1;
  constexpr int32_t back = W == 1 ? 0 : 2 * W;
  if constexpr (W == 2 && !Clip) {
    if (n0 < 2 || n1 < 2) return false;
  }
  if (a0 > a1) {
    std::swap(a0, a1);
    std::swap(n0, n1);
  }
  const int32_t rise = (n1 - n0) * (1 << scale_shift);
  // The length is 1 (distinct ends) .. 4 * 319 + 3 without Clip, below small_divisor_limit.
  const intptr_t slope = Clip ? divide_truncating(rise, a1 - a0) : divide_small(rise, a1 - a0);
  int32_t first = a0, last = a1;
  if constexpr (Clip) {
    if (first < -2) first = -2;
    if (last > 4 * major_limit + 1) last = 4 * major_limit + 1;
    if (first > last) return true;
  }
  // Pointer-wide accumulators: a dot's offset needs no widening.
  intptr_t b = static_cast<intptr_t>(n0) * (1 << scale_shift) + half_fraction + (2 - back) * (1 << scale_shift) +
               (first - a0) * slope;
  const int32_t major = pixel_of(first), major_last = pixel_of(last);
  uint8_t* at = buffer + major * along;
  auto put = put_dots<W, across, minor_limit, Clip>;
  if (major == major_last) {
    put(at, b, b + (last - first) * slope, ink);
    return true;
  }
  const int32_t first_end = 4 * major + 1;  // the first pixel's last step
  put(at, b, b + (first_end - first) * slope, ink);
  b += (first_end + 1 - first) * slope;
  const intptr_t three = 3 * slope, four = 4 * slope;
  uint8_t* const last_at = buffer + major_last * along;
  // The full pixels between, two a round.
  at += along;
  const intptr_t seven = 7 * slope, eight = 8 * slope;
  for (; last_at - at >= 2 * along; at += 2 * along, b += eight) {
    put(at, b, b + three, ink);
    put(at + along, b + four, b + seven, ink);
  }
  if (at != last_at) {
    put(at, b, b + three, ink);
    at += along;
    b += four;
  }
  put(at, b, b + (last - (4 * major_last - 2)) * slope, ink);  // the last pixel's steps, from 4 * major_last - 2
  return true;
}

// line_inside_in for the line's major axis.
template <int32_t W, bool Clip>
[[gnu::always_inline]] static inline bool line_inside(uint8_t* buffer, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                                      uint8_t ink) {
  int32_t dx = x1 - x0, dy = y1 - y0;
  if ((dx < 0 ? -dx : dx) > (dy < 0 ? -dy : dy)) return line_inside_in<W, true, Clip>(buffer, x0, y0, x1, y1, ink);
  return line_inside_in<W, false, Clip>(buffer, y0, x0, y1, x1, ink);
}

// Whether both ends round onto the buffer: -2 <= x <= 4 * 319 + 1 and -2 <= y <= 4 * 199 + 1.
static inline bool ends_on_buffer(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  // v + 2 below 4 * count, wrapped to 32 bits unsigned: a v below -2 wraps far above.
  auto on = [](int32_t v, int32_t count) { return static_cast<uint32_t>(v) + 2u < static_cast<uint32_t>(4 * count); };
  return on(x0, columns) && on(x1, columns) && on(y0, rows) && on(y1, rows);
}

// Widths 1 and 2 with every dot on the buffer take line_inside.
[[gnu::always_inline]] static inline bool line_inside_any(uint8_t* buffer, int32_t x0, int32_t y0, int32_t x1,
                                                          int32_t y1, int32_t width, uint8_t ink) {
  if (!ends_on_buffer(x0, y0, x1, y1)) return false;
  if (width == 1) return line_inside<1, false>(buffer, x0, y0, x1, y1, ink);
  return width == 2 && line_inside<2, false>(buffer, x0, y0, x1, y1, ink);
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

bool cgm_line_inside(uint8_t* buffer, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width,
                     int32_t colour) {
  return line_inside_any(buffer, x0, y0, x1, y1, width, static_cast<uint8_t>(colour));
}

bool cgm_line_clipped(uint8_t* buffer, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width,
                      int32_t colour) {
  if (width < 1 || width > 2 || !line_narrow(x0, y0, x1, y1, width)) return false;
  auto ink = static_cast<uint8_t>(colour);
  if (width == 1) return line_inside<1, true>(buffer, x0, y0, x1, y1, ink);
  return line_inside<2, true>(buffer, x0, y0, x1, y1, ink);
}

// Whether every dot of the line lies off the buffer by its ends alone: a dot's coordinate on either axis lies
// between the ends' or, across a thick line, at most 2 * width beyond them (the minor coordinates of the
// steps lie between the ends', see line_in).
// Width 1 or more; the reach 2 * width in T, which holds every sum below: 32 bits for widths below 2^12.
template <typename T>
static bool line_beside(int32_t x0, int32_t y0, int32_t x1, int32_t y1, T reach) {
  auto beside = [reach](int32_t a, int32_t b, int32_t limit) {
    return (a > b ? a : b) < -2 - reach || (a < b ? a : b) > 4 * limit + 1 + reach;
  };
  return beside(x0, x1, columns - 1) || beside(y0, y1, rows - 1);
}

// cgm_line_steps for the lines line_inside leaves: those beside the buffer draw nothing, widths 1 and 2 take
// the clipped line_inside, the rest the tiny or the general steps.
[[gnu::noinline]] static void line_outside(uint8_t* buffer, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                           int32_t width, uint8_t ink) {
  if (width <= 0) return;
  if (width < (1 << 12) ? line_beside<int32_t>(x0, y0, x1, y1, 2 * width)
                        : line_beside<int64_t>(x0, y0, x1, y1, 2 * static_cast<int64_t>(width)))
    return;
  if (line_narrow(x0, y0, x1, y1, width)) {
    if (width == 1) {
      line_inside<1, true>(buffer, x0, y0, x1, y1, ink);
    } else if (width == 2) {
      line_inside<2, true>(buffer, x0, y0, x1, y1, ink);
    } else if (!line_tiny(buffer, x0, y0, x1, y1, width, ink)) {
      line_in<int32_t>(buffer, x0, y0, x1, y1, width, ink);
    }
  } else {
    line_in<int64_t>(buffer, x0, y0, x1, y1, width, ink);
  }
}

// cgm_line_steps, inlined in cgm_line as well: most lines take line_inside without a further call.
[[gnu::always_inline]] static inline void line_steps(uint8_t* buffer, int32_t x0, int32_t y0, int32_t x1,
                                                     int32_t y1, int32_t width, int32_t colour) {
  auto ink = static_cast<uint8_t>(colour);
  if (!line_inside_any(buffer, x0, y0, x1, y1, width, ink)) line_outside(buffer, x0, y0, x1, y1, width, ink);
}

void cgm_line_steps(uint8_t* buffer, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width,
                    int32_t colour) {
  line_steps(buffer, x0, y0, x1, y1, width, colour);
}

void cgm_line(uint8_t* buffer, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width, int32_t colour) {
  if (x0 == x1 && y0 == y1) {
    cgm_dot(buffer, x0, y0, colour);  // one dot, whatever the width
    return;
  }
  line_steps(buffer, x0, y0, x1, y1, width, colour);
}

// The picture rasteriser: triangle spans, the drawing of whole pictures, the clear (outlines: cgm_line.cpp).
#include "cgm_soft.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>

#include "divide.h"
#include "fill.h"
#include "fixed.h"

constexpr int32_t columns = 320;
constexpr int32_t rows = 200;
constexpr int32_t span_round = 0x7FFF;  // 16.16 to the nearest column, halves going down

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

// Edges a and b over rows row..stop in 32 bits, as spans_linear takes them, where the difference of their x
// has one sign on the first row and the other on the last. Out of the usual case's way.
template <bool Clip>
[[gnu::noinline]] static void spans_crossing(uint8_t* buffer, int32_t row, int32_t stop, uint32_t a, uint32_t as,
                                             uint32_t b, uint32_t bs, uint8_t ink) {
  const uint32_t apart = a - b;
  const auto first = static_cast<int32_t>(apart);
  const auto last = static_cast<int32_t>(apart + static_cast<uint32_t>(stop - row) * (as - bs));
  // The edges change places once, between two rows: the rows from there on, which a thin triangle's
  // converging edges usually make one or two, are walked back from the last, and each side is drawn
  // in its own order.
  const uint32_t step = as - bs;
  int32_t from = stop;  // the first row whose difference has the last row's sign
  uint32_t before = apart + static_cast<uint32_t>(stop - 1 - row) * step;
  while (from > row && (last > 0 ? static_cast<int32_t>(before) > 0 : static_cast<int32_t>(before) < 0)) {
    from--;
    before -= step;
  }
  const uint32_t a_from = a + static_cast<uint32_t>(from - row) * as, b_from = b + static_cast<uint32_t>(from - row) * bs;
  if (first < 0) {
    spans_ordered<Clip>(buffer, row, from - 1, a, as, b, bs, ink);
    spans_ordered<Clip>(buffer, from, stop, b_from, bs, a_from, as, ink);
  } else {
    spans_ordered<Clip>(buffer, row, from - 1, b, bs, a, as, ink);
    spans_ordered<Clip>(buffer, from, stop, a_from, as, b_from, bs, ink);
  }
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
  if (first <= 0 && last <= 0) {
    spans_ordered<Clip>(buffer, row, stop, a, as, b, bs, ink);
  } else if (first >= 0 && last >= 0) {
    spans_ordered<Clip>(buffer, row, stop, b, bs, a, as, ink);
  } else {
    spans_crossing<Clip>(buffer, row, stop, a, as, b, bs, ink);
  }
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

// A triangle of two or three rows (r[2] - r[0] is 1 or 2), in 32 bits. Each edge's step is its x difference
// shifted up by 14 and divided by 1 or 2, which leaves no remainder: stepping reaches every corner's x
// exactly and, on the middle row of three, each edge's halfway point. So the first row spans the corners on
// it, the last row the corners on it, and the middle row the long edge's halfway point and the other edge's
// (the middle corner itself when it lies on that row), as fill_triangle's stepping finds them.
template <bool Clip>
[[gnu::always_inline]] static inline void fill_short(uint8_t* buffer, const int32_t* x, const int32_t* r, int32_t top,
                                                     int32_t bottom, uint8_t ink) {
  const auto fixed = [](int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) << scale_shift); };
  const int32_t x0 = fixed(x[0]), x1 = fixed(x[1]), x2 = fixed(x[2]);
  if (r[0] >= top) {
    int32_t lo = x0, hi = x0;
    if (r[1] == r[0]) {
      if (x1 < lo) lo = x1;
      if (x1 > hi) hi = x1;
    }
    span<Clip>(buffer, r[0], lo, hi, ink);
  }
  if (r[2] - r[0] == 2 && r[0] + 1 >= top && r[0] + 1 <= bottom) {
    const int32_t a = x0 + (x2 - x0) / 2;
    const int32_t b = r[1] == r[0] ? x1 + (x2 - x1) / 2 : r[1] == r[2] ? x0 + (x1 - x0) / 2 : x1;
    span<Clip>(buffer, r[0] + 1, a < b ? a : b, a < b ? b : a, ink);
  }
  if (r[2] <= bottom) {
    int32_t lo = x2, hi = x2;
    if (r[1] == r[2]) {
      if (x1 < lo) lo = x1;
      if (x1 > hi) hi = x1;
    }
    span<Clip>(buffer, r[2], lo, hi, ink);
  }
}

// Corners sorted by row (r[0] <= r[1] <= r[2], r[0] < r[2]); rows top..bottom lie on the buffer. Each row
// spans from the leftmost to the rightmost x of the edges that reach it: the long edge 0-2 always, the edge
// 0-1 down to row r[1], the edge 1-2 from row r[1]; an edge within one row is left out.
template <typename T, bool Clip>
static void fill_triangle(uint8_t* buffer, const int32_t* x, const int32_t* r, int32_t top, int32_t bottom,
                          uint8_t ink) {
  if constexpr (std::is_same_v<T, uint32_t>) {
    if (r[2] - r[0] <= 2) {
      fill_short<Clip>(buffer, x, r, top, bottom, ink);
      return;
    }
  }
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
template <bool EverySegment, typename Place, typename Beside>
[[gnu::always_inline]] static inline void render_with(const cgm_picture* picture, uint8_t* buffer, Place place,
                                                      Beside beside) {
  for (const cgm_prim* p = picture->prims; p; p = p->next) {
    if ((p->flags & 2) && p->ntri > 0 && !beside(p)) {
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

// Whether the placement puts every triangle corner of the primitive where no span reaches: all at x <= -2
// or all at x >= 1279 (the triangles' own test), or all on rows above or below the buffer. The loader's boxes
// lie within 2^17 of 0; with a scale below 2^14 and origins below 2^30 no product or sum of the placement
// wraps, so every corner's place lies between those of the box's corners.
static bool triangles_beside(const cgm_prim* p, int32_t x_origin, int32_t y_origin, int32_t scale) {
  constexpr int32_t scale_limit = 1 << 14, origin_limit = 1 << 30;
  // A polygon of a few triangles costs less to pass over one triangle at a time than to test.
  constexpr int32_t worth_a_test = 16;
  if (!p->has_box || p->ntri < worth_a_test || scale <= -scale_limit || scale >= scale_limit || x_origin <= -origin_limit ||
      x_origin >= origin_limit || y_origin <= -origin_limit || y_origin >= origin_limit)
    return false;
  const int32_t xa = x_origin + ((p->box_x0 * scale) >> scale_shift), xb = x_origin + ((p->box_x1 * scale) >> scale_shift);
  const int32_t ya = y_origin - ((p->box_y0 * scale) >> scale_shift), yb = y_origin - ((p->box_y1 * scale) >> scale_shift);
  const int32_t lo_x = std::min(xa, xb), hi_x = std::max(xa, xb), lo_y = std::min(ya, yb), hi_y = std::max(ya, yb);
  // quarter_to_pixel(v) < 0 for v <= -3, and > 199 for v >= 798.
  return hi_x <= -2 || lo_x >= 4 * columns - 1 || hi_y <= -3 || lo_y >= 4 * rows - 2;
}

void cgm_render(const cgm_picture* picture, uint8_t* buffer, cgm_transform transform) {
  render_with<true>(picture, buffer, transform, [](const cgm_prim*) { return false; });
}

void cgm_render_placed(const cgm_picture* picture, uint8_t* buffer, int32_t x_origin, int32_t y_origin,
                       int32_t scale) {
  render_with<false>(
      picture, buffer,
      [=](int32_t x, int32_t y, int32_t* sx, int32_t* sy) { place_point(x, y, x_origin, y_origin, scale, sx, sy); },
      [=](const cgm_prim* p) { return triangles_beside(p, x_origin, y_origin, scale); });
}

void cgm_clear(const cgm_picture*, uint8_t* buffer) { std::memset(buffer, 0, static_cast<size_t>(columns * rows)); }

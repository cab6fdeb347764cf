// The picture rasteriser: triangle spans, the drawing of whole pictures, the clear (outlines: cgm_line.cpp).
#include "cgm_soft.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <type_traits>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cgm_mesh.h"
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

// The span of last + 1 bytes from p, whose columns the caller knows lie on the buffer.
[[gnu::always_inline]] static inline void fill_span_at(uint8_t* p, uint32_t last, uint8_t ink, fill_ink long_ink) {
  if (last < 3) {
    p[0] = ink;  // one, two or three pixels: the first, the last and the middle one
    p[last] = ink;
    p[last >> 1] = ink;
  } else {
    fill_at_least_4(p, static_cast<int32_t>(last) + 1, long_ink);
  }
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
    fill_span_at(line + xl, last, ink, long_ink);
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

// Three corners' x and rows sorted by row, the first of equal rows kept first.
[[gnu::always_inline]] static inline void sort_by_row(int32_t* x, int32_t* r) {
  auto order = [&](int i, int j) {
    if (r[i] > r[j]) {
      std::swap(r[i], r[j]);
      std::swap(x[i], x[j]);
    }
  };
  order(0, 1);
  order(1, 2);
  order(0, 1);
}

void cgm_tri(uint8_t* buffer, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
             int32_t colour) {
  int32_t x[3] = {x0, x1, x2};
  int32_t r[3] = {quarter_to_pixel(y0), quarter_to_pixel(y1), quarter_to_pixel(y2)};
  sort_by_row(x, r);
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

// A mesh's triangle with the given corners (offsets into the placed points).
[[gnu::always_inline]] static inline void mesh_tri(uint8_t* buffer, const int32_t* corners, const int32_t* placed,
                                                   uint8_t ink) {
  const int32_t* a = placed + corners[0];
  const int32_t* b = placed + corners[1];
  const int32_t* c = placed + corners[2];
  cgm_tri(buffer, a[0], a[1], b[0], b[1], c[0], c[1], ink);
}

// The rows first..last of a mesh's triangle whose corners all lie within narrow_x of 0 (the rows as
// placed), where cgm_tri's clipped way fills them.
[[gnu::noinline]] static void mesh_tri_rows(uint8_t* buffer, const int32_t* corners, const int32_t* placed,
                                            uint8_t ink, int32_t first, int32_t last) {
  int32_t x[3], r[3];
  for (int k = 0; k < 3; k++) {
    x[k] = placed[corners[k]];
    r[k] = placed[corners[k] + 2];
  }
  sort_by_row(x, r);
  const int32_t top = r[0] < first ? first : r[0], bottom = r[2] > last ? last : r[2];
  if (top > bottom || r[0] == r[2]) return;
  fill_clipped<uint32_t>(buffer, x, r, top, bottom, ink);
}

// The row tables of a group being filled: the least and the greatest x (16.16) of its edges on each row
// (bounds[r] and bounds[rows + r]), and the change on each row of the number of separate pieces (triangles
// starting less links starting, and the reverse one row past their ends). The x start at the rule's
// 10000 and -10000 pixels: an x beyond them lies beside the buffer either way. Each group leaves them as it
// found them: the x at the rule's start, no change.
constexpr int32_t no_left = 10000 << model_shift, no_right = -(10000 << model_shift);
static std::array<int32_t, 2 * rows> bounds_table = [] {
  std::array<int32_t, 2 * rows> t{};
  for (int32_t r = 0; r < rows; r++) {
    t[static_cast<size_t>(r)] = no_left;
    t[static_cast<size_t>(rows + r)] = no_right;
  }
  return t;
}();
static int32_t* const bounds = bounds_table.data();
static int16_t piece_change[rows + 1];

// One edge from the placed point p to q (rows differ, p's above) into the row tables, rows a..b.
[[gnu::always_inline]] static inline void bound_edge(const int32_t* p, const int32_t* q, int32_t a, int32_t b) {
  const int32_t run = static_cast<int32_t>(static_cast<uint32_t>(q[0] - p[0]) << scale_shift);
  const auto slope = static_cast<uint32_t>(divide_truncating(run, q[2] - p[2]));
  auto x = (static_cast<uint32_t>(p[0]) << scale_shift) + static_cast<uint32_t>(a - p[2]) * slope;
  int32_t* l = bounds + a;
  int32_t* const end = bounds + b + 1;
#if defined(__SSE2__)
  // Four rows a round where there are eight or more: SSE2 has no 32-bit minimum or maximum, so each is a
  // comparison choosing the bits that differ.
  if (end - l >= 8) {
    const auto at = [&](uint32_t k) { return static_cast<int32_t>(x + k * slope); };
    __m128i xs = _mm_set_epi32(at(3), at(2), at(1), at(0));
    const __m128i step = _mm_set1_epi32(static_cast<int32_t>(4 * slope));
    int32_t* const four_end = l + ((end - l) & ~3);
    do {
      __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(l));
      __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(l + rows));
      lo = _mm_xor_si128(lo, _mm_and_si128(_mm_cmpgt_epi32(lo, xs), _mm_xor_si128(lo, xs)));
      hi = _mm_xor_si128(hi, _mm_and_si128(_mm_cmpgt_epi32(xs, hi), _mm_xor_si128(hi, xs)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(l), lo);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(l + rows), hi);
      xs = _mm_add_epi32(xs, step);
      l += 4;
    } while (l != four_end);
    x = static_cast<uint32_t>(_mm_cvtsi128_si32(xs));
  }
#endif
  const auto take = [](int32_t* at, int32_t v) {
    if (v < at[0]) at[0] = v;
    if (v > at[rows]) at[rows] = v;
  };
  if ((end - l) & 1) {
    take(l++, static_cast<int32_t>(x));
    x += slope;
  }
  for (; l != end; l += 2, x += 2 * slope) {
    take(l, static_cast<int32_t>(x));
    take(l + 1, static_cast<int32_t>(x + slope));
  }
}

// Every edge between the ends given (offsets into placed, two an edge) into the row tables. With Inside,
// every row of them lies on the buffer.
template <bool Inside>
static void bound_edges(const int32_t* ends, const int32_t* ends_end, const int32_t* placed) {
  for (; ends != ends_end; ends += 2) {
    const int32_t* first = placed + ends[0];
    const int32_t* second = placed + ends[1];
    if (first[2] == second[2]) continue;  // within one row: left out
    // The load puts the end that positive scales place higher first.
    const bool upward = first[2] > second[2];
    const int32_t* p = upward ? second : first;
    const int32_t* q = upward ? first : second;
    if (Inside) {
      bound_edge(p, q, p[2], q[2]);
    } else {
      const int32_t a = p[2] < 0 ? 0 : p[2], b = q[2] > rows - 1 ? rows - 1 : q[2];
      if (a <= b) bound_edge(p, q, a, b);
    }
  }
}

// A group of two or more triangles whose points are all within narrow_x of 0, or with Unclipped all at
// x -1 .. 1278: each row where the group is one piece as one span, the others triangle by triangle.
template <bool Unclipped>
[[gnu::noinline]] static void fill_group(uint8_t* buffer, const cgm_mesh* mesh, const cgm_mesh_group group,
                                         const int32_t* placed, uint8_t ink) {
  const int32_t* const corners = mesh->group_corners + 3 * group.first_tri;
  const int32_t* const corners_end = corners + 3 * group.tris;
  int32_t lo = rows, hi = -1;
  bool inside = true;
  for (const int32_t* c = corners; c != corners_end; c += 3) {
    const int32_t ra = placed[c[0] + 2], rb = placed[c[1] + 2], rc = placed[c[2] + 2];
    const int32_t r0 = std::min({ra, rb, rc}), r2 = std::max({ra, rb, rc});
    if (r0 == r2) continue;
    int32_t a = r0, b = r2;
    if (a < 0 || b > rows - 1) {
      inside = false;
      a = a < 0 ? 0 : a;
      b = b > rows - 1 ? rows - 1 : b;
      if (a > b) continue;
    }
    piece_change[a]++;
    piece_change[b + 1]--;
    lo = std::min(lo, a);
    hi = std::max(hi, b);
  }
  if (lo > hi) return;
  const int32_t* const links_end = mesh->group_link_ends + 2 * (group.first_link + group.links);
  for (const int32_t* e = mesh->group_link_ends + 2 * group.first_link; e != links_end; e += 2) {
    const int32_t ra = placed[e[0] + 2], rb = placed[e[1] + 2];
    if (ra == rb) continue;
    const int32_t a = std::max(std::min(ra, rb), 0), b = std::min(std::max(ra, rb), rows - 1);
    if (a > b) continue;
    piece_change[a]--;
    piece_change[b + 1]++;
  }
  const int32_t* const edges = mesh->group_edge_ends + 2 * group.first_edge;
  if (inside)
    bound_edges<true>(edges, edges + 2 * group.edges, placed);
  else
    bound_edges<false>(edges, edges + 2 * group.edges, placed);
  // Each row of one piece is one span; a run of rows of more than one piece is drawn by the triangles that
  // reach it. The count of pieces changes only where a triangle or a link starts or ends.
  int32_t pieces = 0, band = -1;
  const auto draw_band = [&](int32_t last) {
    for (const int32_t* c = corners; c != corners_end; c += 3) {
      const int32_t ra = placed[c[0] + 2], rb = placed[c[1] + 2], rc = placed[c[2] + 2];
      if (std::max({ra, rb, rc}) >= band && std::min({ra, rb, rc}) <= last) mesh_tri_rows(buffer, c, placed, ink, band, last);
    }
    band = -1;
  };
  uint8_t* line = buffer + lo * columns;
  const fill_ink long_ink = fill_ink_of(ink);
  int32_t* at = bounds + lo;
  int16_t* change = piece_change + lo;
  for (int32_t r = lo; r <= hi; r++, line += columns, at++, change++) {
    if (*change != 0) {
      pieces += *change;
      *change = 0;
      if (pieces > 1 && band < 0) band = r;
      if (pieces <= 1 && band >= 0) draw_band(r - 1);
    }
    const int32_t left = at[0], right = at[rows];
    at[0] = no_left;
    at[rows] = no_right;
    if (pieces != 1) continue;
    if (Unclipped) {
      // Every x lies between the points' x, all at -1 .. 1278: the columns lie in 0..319.
      const int32_t xl = (left + span_round) >> model_shift, xr = (right + span_round) >> model_shift;
      const uint32_t last = static_cast<uint32_t>(xr - xl);
      fill_span_at(line + xl, last, ink, long_ink);
    } else {
      span<true>(buffer, r, left, right, ink);
    }
  }
  piece_change[hi + 1] = 0;
  if (band >= 0) draw_band(hi);
}

// Whether a group whose triangles have the given mean height (model units) is filled a row at a time at
// this scale: from a mean height of tall_rows rows. Below it the triangles' own stepping costs less (its
// edges stay in registers, each row one fill); above it the group's shared edges and joined spans do. The
// heights are where the benchmarks' heaviest frames came out lightest: lower with SSE2, whose edges take
// four rows a round.
#if defined(__SSE2__)
constexpr int64_t tall_rows = 4;
#else
constexpr int64_t tall_rows = 12;
#endif
static bool rows_pay_at(int32_t height, int32_t scale) {
  return static_cast<int64_t>(height) * (scale < 0 ? -static_cast<int64_t>(scale) : scale) >= tall_rows << 16;
}

// A primitive's fill through its mesh: every point placed once, then each group.
static void fill_mesh(const cgm_prim* p, uint8_t* buffer, int32_t x_origin, int32_t y_origin, int32_t scale,
                      uint8_t ink) {
  const cgm_mesh* mesh = p->mesh;
  int32_t* placed = mesh->placed;
  int32_t lo = INT32_MAX, hi = INT32_MIN;
  for (int32_t i = 0; i < mesh->npoints; i++) {
    int32_t* q = placed + cgm_mesh_stride * i;
    place_point(mesh->points[2 * i], mesh->points[2 * i + 1], x_origin, y_origin, scale, &q[0], &q[1]);
    q[2] = quarter_to_pixel(q[1]);
    lo = std::min(lo, q[0]);
    hi = std::max(hi, q[0]);
  }
  const bool narrow = lo > -narrow_x && hi < narrow_x, unclipped = lo >= -1 && hi <= 4 * columns - 2;
  for (int32_t g = 0; g < mesh->ngroups; g++) {
    const cgm_mesh_group& group = mesh->groups[g];
    const bool rows_pay = group.tris > 1 && rows_pay_at(group.height, scale);
    if (unclipped && rows_pay) {
      fill_group<true>(buffer, mesh, group, placed, ink);
    } else if (narrow && rows_pay) {
      fill_group<false>(buffer, mesh, group, placed, ink);
    } else {
      const int32_t* c = mesh->group_corners + 3 * group.first_tri;
      for (int32_t i = 0; i < group.tris; i++, c += 3) mesh_tri(buffer, c, placed, ink);
    }
  }
}

// The primitives in drawing order, each point through `place`: three times a triangle and, with
// EverySegment, twice an outline segment (a caller's transform may count or log its calls, so each segment
// maps both its ends). Without it a segment's end is the next one's start, placed once: the placement
// always gives the same point for the same input. `filled` may fill a primitive's triangles its own way
// and say so (true), or leave them to the loop here.
template <bool EverySegment, typename Place, typename Filled>
[[gnu::always_inline]] static inline void render_with(const cgm_picture* picture, uint8_t* buffer, Place place,
                                                      Filled filled) {
  for (const cgm_prim* p = picture->prims; p; p = p->next) {
    if ((p->flags & 2) && p->ntri > 0 && !filled(p)) {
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
      // The placement gives the same point for the same input, so a mesh's shared points are placed once.
      [=](const cgm_prim* p) {
        if (triangles_beside(p, x_origin, y_origin, scale)) return true;
        if (!p->mesh || !rows_pay_at(p->mesh->tallest, scale)) return false;
        fill_mesh(p, buffer, x_origin, y_origin, scale, static_cast<uint8_t>(p->fill_color & 0xFF));
        return true;
      });
}

void cgm_clear(const cgm_picture*, uint8_t* buffer) { std::memset(buffer, 0, static_cast<size_t>(columns * rows)); }

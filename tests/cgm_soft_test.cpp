// The rasteriser: dots at the edges, thick lines, triangle spans, clipping and render order, checked
// against the rules directly and against a plain model of them written here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "cgm_soft.h"
#include "fixed.h"
#include "test_files.h"

namespace {

using Buffer = std::vector<uint8_t>;
using Pixels = std::set<std::pair<int, int>>;  // (column, row)

Buffer blank() { return Buffer(320 * 256, 0); }

Pixels set_pixels(const Buffer& b) {
  Pixels out;
  for (int r = 0; r < 200; r++)
    for (int c = 0; c < 320; c++)
      if (b[r * 320 + c]) out.insert({c, r});
  return out;
}

bool beyond_picture_clean(const Buffer& b) {
  for (size_t i = 64000; i < b.size(); i++)
    if (b[i]) return false;
  return true;
}

Pixels columns_of_row(int row, int from, int to) {
  Pixels p;
  for (int c = from; c <= to; c++) p.insert({c, row});
  return p;
}

// The plain model: one dot at a time, every step taken, 64-bit arithmetic (inputs stay small).
void model_dot(Buffer& b, int64_t x, int64_t y, uint8_t colour) {
  int64_t c = (x + 2) >> 2, r = (y + 2) >> 2;
  if (c >= 0 && c <= 319 && r >= 0 && r <= 199) b[r * 320 + c] = colour;
}

void model_line(Buffer& b, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t w, uint8_t colour) {
  if (x0 == x1 && y0 == y1) return model_dot(b, x0, y0, colour);
  bool xm = std::llabs(x1 - x0) > std::llabs(y1 - y0);
  int64_t a0 = xm ? x0 : y0, n0 = xm ? y0 : x0, a1 = xm ? x1 : y1, n1 = xm ? y1 : x1;
  if (a0 > a1) std::swap(a0, a1), std::swap(n0, n1);
  int64_t slope = (n1 * 16384 - n0 * 16384) / (a1 - a0), acc = n0 * 16384 + 8192;
  for (int64_t m = a0; m <= a1; m++, acc += slope) {
    int64_t c = acc >> 14;
    for (int64_t j = 0; j < (w == 1 ? 1 : w); j++) {
      int64_t minor = w == 1 ? c : c - 2 * w + 4 * j;
      if (xm) model_dot(b, m, minor, colour);
      else model_dot(b, minor, m, colour);
    }
  }
}

void model_tri(Buffer& b, const int64_t* p, uint8_t colour) {
  int64_t row[3], lo = 1 << 30, hi = -(1 << 30);
  for (int i = 0; i < 3; i++) {
    row[i] = (p[2 * i + 1] + 2) >> 2;
    lo = std::min(lo, row[i]);
    hi = std::max(hi, row[i]);
  }
  int64_t top = std::max<int64_t>(lo, 0), bottom = std::min<int64_t>(hi, 199);
  if (top > bottom) return;
  int64_t L[200], R[200];
  for (int64_t r = top; r <= bottom; r++) L[r] = 10000 * 65536, R[r] = -10000 * 65536;
  for (int e = 0; e < 3; e++) {
    int i = e, j = (e + 1) % 3;
    if (row[i] == row[j]) continue;
    if (row[i] > row[j]) std::swap(i, j);
    int64_t slope = (p[2 * j] - p[2 * i]) * 16384 / (row[j] - row[i]), x = p[2 * i] * 16384;
    for (int64_t r = row[i]; r <= std::min(row[j], bottom); r++, x += slope)
      if (r >= 0 && r <= 199) L[r] = std::min(L[r], x), R[r] = std::max(R[r], x);
  }
  for (int64_t r = top; r <= bottom; r++) {
    int64_t xr = (R[r] + 0x7FFF) >> 16, xl = (L[r] + 0x7FFF) >> 16;
    if (xr < 0 || xl > 319) continue;
    for (int64_t c = std::max<int64_t>(xl, 0); c <= std::min<int64_t>(xr, 319); c++) b[r * 320 + c] = colour;
  }
}

// A small fixed pseudo-random sequence for the differential cases.
uint32_t next_random(uint32_t& s) { return s = s * 1664525u + 1013904223u; }
int32_t in_range(uint32_t& s, int32_t lo, int32_t hi) {
  return lo + static_cast<int32_t>(next_random(s) >> 8) % (hi - lo + 1);
}

}  // namespace

TEST(CgmSoft, DotsAtTheBufferEdges) {
  struct Case {
    int32_t x, y;
    int col, row;  // -1: nothing set
  };
  const Case cases[] = {
      {-2, -2, 0, 0},           {-3, 0, -1, -1},        {4 * 319 + 1, 4 * 199 + 1, 319, 199},
      {4 * 319 + 2, 0, -1, -1}, {0, 4 * 199 + 2, -1, -1}, {6, 5, 2, 1},
      {INT32_MAX, 0, -1, -1},   {INT32_MIN, INT32_MIN, -1, -1},
  };
  for (const Case& c : cases) {
    Buffer b = blank();
    cgm_dot(b.data(), c.x, c.y, 0x1FF);
    Pixels want;
    if (c.col >= 0) want.insert({c.col, c.row});
    EXPECT_EQ(set_pixels(b), want) << c.x << "," << c.y;
    if (c.col >= 0) {
      EXPECT_EQ(b[c.row * 320 + c.col], 0xFF);  // the low 8 bits of the colour
    }
    EXPECT_TRUE(beyond_picture_clean(b));
  }
}

TEST(CgmSoft, LinesOfWidthZeroToThree) {
  struct Case {
    int32_t x0, y0, x1, y1, width;
    Pixels want;
  };
  Pixels rows_9_10 = columns_of_row(9, 0, 10), rows_9_11;
  rows_9_10.merge(columns_of_row(10, 0, 10));
  rows_9_11 = rows_9_10;
  rows_9_11.merge(columns_of_row(11, 0, 10));
  // |dx| = |dy| steps along y and thickens along x: width 2 on (0,0)-(40,40) puts dots at x = y - 4 and y.
  Pixels diagonal;
  for (int y = 0; y <= 40; y++) {
    if (y >= 2) diagonal.insert({(y - 2) >> 2, (y + 2) >> 2});  // x = y - 4 falls left of column 0 below 2
    diagonal.insert({(y + 2) >> 2, (y + 2) >> 2});
  }
  const Case cases[] = {
      {0, 40, 40, 40, 0, {}},
      {0, 40, 40, 40, 1, columns_of_row(10, 0, 10)},
      {40, 40, 0, 40, 1, columns_of_row(10, 0, 10)},
      {0, 40, 40, 40, 2, rows_9_10},
      {0, 40, 40, 40, 3, rows_9_11},
      {40, 40, 40, 40, 3, {{10, 10}}},  // equal endpoints: one dot whatever the width
      {40, 40, 40, 40, 0, {{10, 10}}},
      {0, 0, 40, 40, 2, diagonal},
  };
  for (const Case& c : cases) {
    Buffer b = blank();
    cgm_line(b.data(), c.x0, c.y0, c.x1, c.y1, c.width, 7);
    EXPECT_EQ(set_pixels(b), c.want) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1 << " w" << c.width;
  }
}

TEST(CgmSoft, TrianglesByTheRules) {
  struct Case {
    const char* name;
    int32_t p[6];
    Pixels want;
  };
  Pixels corner, slanted;
  for (int r = 0; r <= 10; r++) corner.merge(columns_of_row(r, 0, 10 - r)), slanted.insert({r, r});
  Pixels whole;
  for (int r = 0; r < 200; r++) whole.merge(columns_of_row(r, 0, 319));
  const Case cases[] = {
      {"one row", {0, 0, 40, 1, 20, 1}, {}},
      {"corner", {0, 0, 40, 0, 0, 40}, corner},
      {"corner, other order", {0, 40, 40, 0, 0, 0}, corner},
      {"slanted line", {0, 0, 20, 20, 40, 40}, slanted},
      {"covers the buffer", {-4000, -4000, 8000, -4000, -4000, 8000}, whole},
      {"above", {0, -100, 400, -100, 200, -20}, {}},
      {"below", {0, 900, 400, 900, 200, 1000}, {}},
      {"left", {-900, 0, -100, 0, -500, 400}, {}},
      {"right", {1300, 0, 1500, 0, 1400, 400}, {}},
  };
  for (const Case& c : cases) {
    Buffer b = blank();
    cgm_tri(b.data(), c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5], 0x305);
    EXPECT_EQ(set_pixels(b), c.want) << c.name;
    EXPECT_TRUE(beyond_picture_clean(b)) << c.name;
  }
}

TEST(CgmSoft, LinesAndTrianglesMatchThePlainModel) {
  uint32_t seed = 12345;
  for (int i = 0; i < 3000; i++) {
    // Mostly around the buffer, some far outside it, some tiny; widths up to 6.
    int32_t spread = i % 3 == 0 ? 5000 : i % 3 == 1 ? 1400 : 12;
    int32_t base_x = i % 3 == 2 ? in_range(seed, -20, 1300) : 0, base_y = i % 3 == 2 ? in_range(seed, -20, 820) : 0;
    int32_t v[6];
    for (int k = 0; k < 6; k++) v[k] = (k % 2 ? base_y : base_x) + in_range(seed, -spread, spread);
    int32_t width = in_range(seed, -1, 6);

    Buffer got = blank(), want = blank();
    cgm_line(got.data(), v[0], v[1], v[2], v[3], width, 9);
    model_line(want, v[0], v[1], v[2], v[3], width, 9);
    ASSERT_EQ(got, want) << "line " << v[0] << "," << v[1] << " " << v[2] << "," << v[3] << " w" << width;

    int64_t w[6] = {v[0], v[1], v[2], v[3], v[4], v[5]};
    got = blank();
    want = blank();
    cgm_tri(got.data(), v[0], v[1], v[2], v[3], v[4], v[5], 11);
    model_tri(want, w, 11);
    ASSERT_EQ(got, want) << "tri " << v[0] << "," << v[1] << " " << v[2] << "," << v[3] << " " << v[4] << "," << v[5];
  }
}

TEST(CgmSoft, TrianglesOfTwoAndThreeRowsMatchThePlainModel) {
  // Two- and three-row triangles take their rows without stepping: every order of the corners by row, the
  // middle corner on each row, across the top and the bottom of the buffer, across its sides and off them.
  uint32_t seed = 777;
  const int32_t first_rows[] = {-2, -1, 0, 1, 97, 197, 198, 199, 200};
  for (int32_t first : first_rows) {
    for (int i = 0; i < 400; i++) {
      const int32_t height = 1 + i % 2;  // rows first .. first + height
      const int32_t spread = i % 4 == 0 ? 3000 : i % 4 == 1 ? 700 : 40;
      const int32_t base = i % 4 == 3 ? in_range(seed, -8, 1290) : 640;
      int32_t v[6];
      for (int k = 0; k < 3; k++) {
        v[2 * k] = base + in_range(seed, -spread, spread);
        // Quarter pixels within the row: any of the four that round to it.
        const int32_t row = k == 0 ? first : k == 1 ? first + height : first + in_range(seed, 0, height);
        v[2 * k + 1] = 4 * row + in_range(seed, -2, 1);
      }
      const int32_t shift = i % 3;  // the corners' order in the call
      const int32_t o[6] = {v[2 * shift % 6], v[(2 * shift + 1) % 6], v[(2 * shift + 2) % 6],
                            v[(2 * shift + 3) % 6], v[(2 * shift + 4) % 6], v[(2 * shift + 5) % 6]};
      Buffer got = blank(), want = blank();
      cgm_tri(got.data(), o[0], o[1], o[2], o[3], o[4], o[5], 13);
      const int64_t w[6] = {o[0], o[1], o[2], o[3], o[4], o[5]};
      model_tri(want, w, 13);
      ASSERT_EQ(got, want) << "tri " << o[0] << "," << o[1] << " " << o[2] << "," << o[3] << " " << o[4] << ","
                           << o[5];
      ASSERT_TRUE(beyond_picture_clean(got));
    }
  }
}

TEST(CgmSoft, ExtremeCoordinatesStayInsideTheBuffer) {
  const int32_t big = INT32_MAX, small = INT32_MIN;
  const int32_t cases[][4] = {{small, small, big, big}, {small, 400, big, 400}, {640, small, 640, big},
                              {0, 0, big, 1}, {big, big, big - 1, big}};
  for (const auto& c : cases) {
    Buffer b = blank();
    cgm_line(b.data(), c[0], c[1], c[2], c[3], 1 << 30, 3);
    cgm_tri(b.data(), c[0], c[1], c[2], c[3], 640, 400, 4);
    EXPECT_TRUE(beyond_picture_clean(b));
  }
}

namespace {
void identity(int32_t x, int32_t y, int32_t* ox, int32_t* oy) { *ox = x; *oy = y; }
}  // namespace

TEST(CgmSoft, RenderDrawsFillThenOutlineInListOrder) {
  int32_t tri_a[6] = {0, 0, 400, 0, 0, 400};
  int32_t vert_a[6] = {0, 0, 400, 0, 0, 400};
  int32_t vert_b[4] = {0, 40, 800, 40};
  int32_t tri_c[6] = {0, 0, 800, 0, 0, 800};
  cgm_prim c{2, 1, 5, 6, 0, 1, vert_b, tri_c, nullptr};        // ntri 0 and nvert 1: draws nothing
  cgm_prim b{1, 2, 9, 0x104, 0, 2, vert_b, nullptr, &c};        // outline only, width 2, colour low 8 bits
  cgm_prim a{3, 1, 0x102, 3, 1, 3, vert_a, tri_a, &b};          // fill then outline
  cgm_picture pic{};
  pic.prims = &a;

  Buffer got = blank(), want = blank();
  cgm_render(&pic, got.data(), identity);
  model_tri(want, std::vector<int64_t>{0, 0, 400, 0, 0, 400}.data(), 2);
  model_line(want, 0, 0, 400, 0, 1, 3);
  model_line(want, 400, 0, 0, 400, 1, 3);
  model_line(want, 0, 40, 800, 40, 2, 4);
  EXPECT_EQ(got, want);

  cgm_picture empty{};
  Buffer untouched(320 * 256, 77);
  cgm_render(&empty, untouched.data(), identity);
  EXPECT_EQ(untouched, Buffer(320 * 256, 77));

  cgm_clear(&empty, untouched.data());
  EXPECT_TRUE(set_pixels(untouched).empty());
  EXPECT_EQ(untouched[64000], 77);  // only the first 64000 bytes
}

namespace {
std::vector<std::pair<int32_t, int32_t>> calls;  // what the logging transform was asked, in order
void logging(int32_t x, int32_t y, int32_t* ox, int32_t* oy) {
  calls.emplace_back(x, y);
  *ox = x;
  *oy = y;
}
}  // namespace

// The transform is the caller's and may count or log: it is asked for each point every time the point is
// used, three times a triangle and twice an outline segment (point i, then point i + 1), in drawing order.
TEST(CgmSoft, RenderAsksTheTransformForEveryPointOfEveryUse) {
  int32_t tri[6] = {1, 2, 3, 4, 5, 6};
  int32_t vert[8] = {10, 11, 12, 13, 14, 15, 16, 17};
  cgm_prim outline{1, 1, 0, 3, 0, 4, vert, nullptr, nullptr};
  cgm_prim filled{3, 1, 2, 3, 1, 2, vert, tri, &outline};  // fill, then a one-segment outline
  cgm_picture pic{};
  pic.prims = &filled;
  Buffer b = blank();
  calls.clear();
  cgm_render(&pic, b.data(), logging);
  using P = std::pair<int32_t, int32_t>;
  EXPECT_EQ(calls, (std::vector<P>{{1, 2}, {3, 4}, {5, 6},                        // the triangle
                                   {10, 11}, {12, 13},                            // the first outline
                                   {10, 11}, {12, 13}, {12, 13}, {14, 15}, {14, 15}, {16, 17}}));
}

namespace {
int32_t origin_x, origin_y, zoom;
void placing(int32_t x, int32_t y, int32_t* ox, int32_t* oy) { place_point(x, y, origin_x, origin_y, zoom, ox, oy); }
}  // namespace

// The placed render maps each point once, yet its pixels are those of the transform that places alike.
TEST(CgmSoft, PlacedRenderDrawsWhatTheSamePlacementAsATransformDraws) {
  struct Case {
    int32_t x, y, scale;
  } cases[] = {{640, 400, 16384}, {640, 400, 40}, {123, 777, 9000}, {-300, 200, 30000}};
  for (const char* name : {"heropic.cgm", "fiske1.cgm", "discoking.cgm", "stara.cgm"}) {
    cgm_picture* p = cgm_load(data_file(name).c_str());
    ASSERT_NE(p, nullptr) << name << ": " << cgm_errorstr;
    for (const Case& c : cases) {
      origin_x = c.x, origin_y = c.y, zoom = c.scale;
      Buffer placed = blank(), through = blank();
      cgm_render_placed(p, placed.data(), c.x, c.y, c.scale);
      cgm_render(p, through.data(), placing);
      EXPECT_EQ(placed, through) << name << " at " << c.x << "," << c.y << " scale " << c.scale;
    }
    cgm_free(p);
  }
}

namespace {

// The rules again in exact arithmetic for any 32-bit corners, visiting only what can reach the buffer: the
// line steps whose major coordinate rounds onto it, the triangle rows 0..199 with each edge's x computed
// from its upper end. 64 bits hold every value: an edge's x moves by at most its run times 2^14.
void exact_line(Buffer& b, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t w, uint8_t colour) {
  if (x0 == x1 && y0 == y1) return model_dot(b, x0, y0, colour);
  bool xm = std::llabs(x1 - x0) > std::llabs(y1 - y0);
  int64_t a0 = xm ? x0 : y0, n0 = xm ? y0 : x0, a1 = xm ? x1 : y1, n1 = xm ? y1 : x1;
  if (a0 > a1) std::swap(a0, a1), std::swap(n0, n1);
  int64_t slope = (n1 - n0) * 16384 / (a1 - a0);
  int64_t last = xm ? 4 * 319 + 1 : 4 * 199 + 1;
  for (int64_t m = std::max<int64_t>(a0, -2); m <= std::min(a1, last); m++) {
    int64_t c = (n0 * 16384 + 8192 + (m - a0) * slope) >> 14;
    for (int64_t j = 0; j < (w == 1 ? 1 : w); j++) {
      int64_t minor = w == 1 ? c : c - 2 * w + 4 * j;
      if (xm) model_dot(b, m, minor, colour);
      else model_dot(b, minor, m, colour);
    }
  }
}

void exact_tri(Buffer& b, const int64_t* p, uint8_t colour) {
  int64_t row[3];
  for (int i = 0; i < 3; i++) row[i] = (p[2 * i + 1] + 2) >> 2;
  int64_t top = std::max<int64_t>(std::min({row[0], row[1], row[2]}), 0);
  int64_t bottom = std::min<int64_t>(std::max({row[0], row[1], row[2]}), 199);
  for (int64_t r = top; r <= bottom; r++) {
    int64_t L = int64_t{10000} * 65536, R = -L;
    for (int e = 0; e < 3; e++) {
      int i = e, j = (e + 1) % 3;
      if (row[i] == row[j]) continue;
      if (row[i] > row[j]) std::swap(i, j);
      if (r < row[i] || r > row[j]) continue;
      int64_t slope = (p[2 * j] - p[2 * i]) * 16384 / (row[j] - row[i]);
      int64_t x = p[2 * i] * 16384 + (r - row[i]) * slope;
      L = std::min(L, x), R = std::max(R, x);
    }
    int64_t xr = (R + 0x7FFF) >> 16, xl = (L + 0x7FFF) >> 16;
    if (xr < 0 || xl > 319) continue;
    for (int64_t c = std::max<int64_t>(xl, 0); c <= std::min<int64_t>(xr, 319); c++) b[r * 320 + c] = colour;
  }
}

}  // namespace

TEST(CgmSoft, PolygonsPlacedJustBesideTheBufferDrawAsTheirTriangles) {
  // The placed render passes over a polygon whose whole box lands beside the buffer. Each of the first
  // polygons is put at the last places where it is beside, and the first where it is not, past each side,
  // and at random places and scales: always what the transform, which tests no box, draws.
  auto same = [](const cgm_picture* p, int32_t x, int32_t y, int32_t scale, const char* where) {
    origin_x = x, origin_y = y, zoom = scale;
    Buffer placed = blank(), through = blank();
    cgm_render_placed(p, placed.data(), x, y, scale);
    cgm_render(p, through.data(), placing);
    EXPECT_EQ(placed, through) << where << " at " << x << "," << y << " scale " << scale;
  };
  for (const char* name : {"bottles.cgm", "heropic.cgm"}) {
    cgm_picture* p = cgm_load(data_file(name).c_str());
    ASSERT_NE(p, nullptr) << name << ": " << cgm_errorstr;
    const int32_t scale = 208;
    auto placed = [&](int32_t v) { return (v * scale) >> 14; };
    int polygons = 0;
    for (const cgm_prim* q = p->prims; q && polygons < 6; q = q->next) {
      if (!q->has_box || q->ntri < 16) continue;
      polygons++;
      for (int32_t d = -1; d <= 1; d++) {
        same(p, -2 - placed(q->box_x1) + d, 400, scale, "past the left side");
        same(p, 4 * 320 - 1 - placed(q->box_x0) + d, 400, scale, "past the right side");
        same(p, 640, -3 + placed(q->box_y0) + d, scale, "above");
        same(p, 640, 4 * 200 - 2 + placed(q->box_y1) + d, scale, "below");
      }
    }
    EXPECT_GT(polygons, 0) << name << ": no polygon large enough to be tested";
    uint32_t seed = 99;
    for (int i = 0; i < 60; i++) {
      const int32_t sc = i % 3 == 0 ? -in_range(seed, 1, 400) : in_range(seed, 1, 16500);
      same(p, in_range(seed, -40000, 40000), in_range(seed, -40000, 40000), sc, "at random");
    }
    cgm_free(p);
  }
}

// Edges spanning 2^17 quarter pixels or more (a picture zoomed in, a corner far off the buffer) have slopes
// and x values beyond 32 bits; they fill exactly what the rules give, like the short ones.
TEST(CgmSoft, LongEdgesFillWhatExactArithmeticGives) {
  struct Case {
    int32_t v[6];
    int pixels;  // -1: only compared with the exact rules
  } cases[] = {
      {{-116359, -4954, 953, 343, 18350, 14261}, 35013},  // a corner far to the left; 32-bit slopes filled 29,062
      {{200000, 0, 300000, 400, 250000, 800}, 0},         // wholly right of the buffer
      {{-300000, 0, -200000, 400, -250000, 800}, 0},      // wholly left of it
      {{-2000000000, 0, 2000000000, 0, 0, 2000000000}, -1},
      {{-131072, 0, 131072, 800, 640, -131072}, -1},
      {{640, -1000000, 650, 1000000, -400000, 400}, -1},
      {{INT32_MIN, INT32_MIN, INT32_MAX, 400, 640, INT32_MAX}, -1},
  };
  for (const Case& c : cases) {
    const int32_t* v = c.v;
    int64_t w[6] = {v[0], v[1], v[2], v[3], v[4], v[5]};
    Buffer got = blank(), want = blank();
    cgm_tri(got.data(), v[0], v[1], v[2], v[3], v[4], v[5], 5);
    exact_tri(want, w, 5);
    EXPECT_EQ(got, want) << "tri " << v[0] << "," << v[1] << " " << v[2] << "," << v[3] << " " << v[4] << "," << v[5];
    if (c.pixels >= 0) {
      EXPECT_EQ(static_cast<int>(set_pixels(got).size()), c.pixels) << v[0];
    }
    EXPECT_TRUE(beyond_picture_clean(got));
  }

  uint32_t seed = 777;
  for (int i = 0; i < 1500; i++) {
    // Corners within 2^18, 2^22 or 2^30 quarter pixels of the buffer; widths up to 4.
    int32_t spread = i % 3 == 0 ? 1 << 18 : i % 3 == 1 ? 1 << 22 : (1 << 30) - 1;
    int32_t v[6];
    for (int k = 0; k < 6; k++) v[k] = (k % 2 ? 400 : 640) + in_range(seed, -spread, spread);
    if (i % 2) v[0] = in_range(seed, -40, 1320), v[1] = in_range(seed, -40, 840);  // one corner on the buffer
    int32_t width = in_range(seed, 1, 4);
    Buffer got = blank(), want = blank();
    cgm_line(got.data(), v[0], v[1], v[2], v[3], width, 9);
    exact_line(want, v[0], v[1], v[2], v[3], width, 9);
    ASSERT_EQ(got, want) << "line " << v[0] << "," << v[1] << " " << v[2] << "," << v[3] << " w" << width;

    int64_t w[6] = {v[0], v[1], v[2], v[3], v[4], v[5]};
    got = blank();
    want = blank();
    cgm_tri(got.data(), v[0], v[1], v[2], v[3], v[4], v[5], 11);
    exact_tri(want, w, 11);
    ASSERT_EQ(got, want) << "tri " << v[0] << "," << v[1] << " " << v[2] << "," << v[3] << " " << v[4] << "," << v[5];
  }
}

// The short cuts of the line stepping against the general steps: each either leaves the buffer untouched or
// fills what the general steps fill. Ends lie around and across every edge of the buffer, a quarter of them
// on the last quarter pixels that still round onto it or the first ones that do not.
TEST(CgmSoft, LineShortCutsFillWhatTheGeneralStepsFill) {
  using path = bool (*)(uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
  path steps = [](uint8_t* b, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width, int32_t colour) {
    cgm_line_steps(b, x0, y0, x1, y1, width, colour);
    return true;
  };
  struct Case {
    const char* name;
    path draw;
    int32_t reach;      // the ends lie up to this many quarter pixels apart on each axis
    int32_t widest;     // widths 1 .. widest
    bool edges;         // some ends exactly at the edges
    int32_t band;       // above 0: every coordinate within this many quarter pixels of an edge of its axis
    int minimum_taken;  // of 20000 lines
  };
  const Case cases[] = {
      {"tiny", cgm_line_tiny, 8, 9, false, 0, 10000},  // most lines this short lie on one or two major pixels
      {"inside, short", cgm_line_inside, 8, 3, true, 0, 9000},
      {"inside, long", cgm_line_inside, 700, 3, true, 0, 3000},
      {"inside, mid", cgm_line_inside, 60, 2, true, 0, 13000},
      {"clipped, short", cgm_line_clipped, 8, 3, true, 0, 12000},
      {"clipped, long", cgm_line_clipped, 3000, 3, true, 0, 12000},
      {"clipped, by the edges", cgm_line_clipped, 0, 3, false, 60, 12000},
      {"clipped, far", cgm_line_clipped, 1 << 17, 3, false, 0, 2500},
      // Lines beside the buffer are passed over by their ends; those that reach it are not.
      {"steps, by the edges", steps, 0, 9, false, 60, 19000},
  };
  const int32_t edge_x[] = {-3, -2, -1, 0, 1, 2, 3, 1275, 1276, 1277, 1278, 1279},
                edge_y[] = {-3, -2, -1, 0, 1, 2, 3, 795, 796, 797, 798, 799};
  for (const Case& c : cases) {
    uint32_t seed = 777;
    int taken = 0;
    Buffer shortcut = blank(), general = blank();
    for (int i = 0; i < 20000; i++) {
      int32_t x0 = in_range(seed, -24, 1304), y0 = in_range(seed, -24, 824);
      int32_t x1 = x0 + in_range(seed, -c.reach, c.reach), y1 = y0 + in_range(seed, -c.reach, c.reach);
      int32_t width = in_range(seed, 1, c.widest);
      if (c.edges) {
        uint32_t pick = next_random(seed) >> 8;
        if (pick % 4 == 0) x0 = edge_x[(pick >> 2) % 12];
        if (pick % 8 == 1) y1 = edge_y[(pick >> 3) % 12];
        if (pick % 16 == 2) x1 = edge_x[(pick >> 4) % 12], y0 = edge_y[(pick >> 8) % 12];
      }
      if (c.band > 0) {
        auto around = [&](int32_t last) {
          int32_t off = in_range(seed, -c.band, c.band);
          return next_random(seed) & 0x100 ? -2 + off : last + off;
        };
        x0 = around(1277), x1 = around(1277), y0 = around(797), y1 = around(797);
      }
      if (x0 == x1 && y0 == y1) continue;
      std::fill(shortcut.begin(), shortcut.end(), 0);
      std::fill(general.begin(), general.end(), 0);
      if (!c.draw(shortcut.data(), x0, y0, x1, y1, width, 7)) {
        ASSERT_EQ(shortcut, general) << c.name << ": a line the short cut leaves must stay undrawn";
        continue;
      }
      taken++;
      cgm_line_general(general.data(), x0, y0, x1, y1, width, 7);
      ASSERT_EQ(shortcut, general) << c.name << ": line " << x0 << "," << y0 << " " << x1 << "," << y1 << " w"
                                   << width;
    }
    EXPECT_GT(taken, c.minimum_taken) << c.name;
  }
  // Major pixels 0 and 2 apart: the tiny path takes the first and leaves the second.
  Buffer b = blank();
  EXPECT_TRUE(cgm_line_tiny(b.data(), 40, 40, 41, 40, 1, 7));
  EXPECT_TRUE(cgm_line_tiny(b.data(), 41, 40, 45, 42, 1, 7));
  EXPECT_FALSE(cgm_line_tiny(b.data(), 41, 40, 50, 40, 1, 7));
  EXPECT_FALSE(cgm_line_tiny(b.data(), 40, 4000000, 41, 4000000, 1, 7));  // wide ends: the 64-bit steps
  // The inside path takes widths 1 and 2 whose every dot lies on the buffer, and nothing else.
  struct Inside {
    int32_t x0, y0, x1, y1, width;
    bool taken;
  };
  const Inside inside[] = {
      {-2, -2, 4 * 319 + 1, 4 * 199 + 1, 1, true}, {-3, 0, 40, 0, 1, false},   {0, 0, 40, 4 * 199 + 2, 1, false},
      {-2, 2, 4 * 319 + 1, 797, 2, true},            {0, 1, 40, 40, 2, false},   {0, 40, 40, 40, 3, false},
      {4 * 319 + 2, 40, 0, 40, 2, false},           {40, 40, 41, 40, 2, true}, {40, 40, 40, 41, 1, true},
  };
  for (const Inside& c : inside) {
    EXPECT_EQ(cgm_line_inside(b.data(), c.x0, c.y0, c.x1, c.y1, c.width, 7), c.taken)
        << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1 << " w" << c.width;
  }
  // The clipped path takes widths 1 and 2 with ends within 2^16 quarter pixels of 0.
  EXPECT_TRUE(cgm_line_clipped(b.data(), -65535, 0, 65535, 800, 2, 7));
  EXPECT_FALSE(cgm_line_clipped(b.data(), -65536, 0, 640, 400, 1, 7));
  EXPECT_FALSE(cgm_line_clipped(b.data(), 0, 40, 40, 40, 3, 7));
}

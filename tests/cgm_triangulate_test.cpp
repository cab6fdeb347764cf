// Ear clipping: leftof, orientation, the order of the triangles, and giving up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "cgm.h"

namespace {

using Points = std::vector<int32_t>;

std::vector<Points> triangulate(Points pts) {
  cgm_prim p{};
  cgm_triangulate(&p, pts.data(), static_cast<int32_t>(pts.size() / 2));
  std::vector<Points> out;
  for (int32_t i = 0; i < p.ntri; i++) out.emplace_back(p.tri + 6 * i, p.tri + 6 * i + 6);
  delete[] p.tri;  // the loader's own primitives give theirs back in cgm_free
  return out;
}

// Twice the signed area of a polygon (shoelace), an independent check of a fill.
int64_t twice_area(const Points& p) {
  int64_t s = 0;
  size_t n = p.size() / 2;
  for (size_t i = 0; i < n; i++) {
    size_t j = (i + 1) % n;
    s += int64_t{p[2 * i]} * p[2 * j + 1] - int64_t{p[2 * j]} * p[2 * i + 1];
  }
  return s;
}

}  // namespace

TEST(CgmTriangulate, Leftof) {
  struct Case {
    int32_t ax, ay, bx, by, tx, ty, expected;
  };
  const Case cases[] = {
      {0, 0, 10, 0, 5, 1, 1},   {0, 0, 10, 0, 5, -1, 0},  {0, 0, 10, 0, 20, 0, 0},  // on the line: 0
      {0, 0, 10, 0, 0, 0, 0},   {0, 0, 0, 10, -1, 5, 1},  {0, 0, 0, 10, 1, 5, 0},
      // Differences near 2^31 and beyond: no overflow, still the right side.
      {-1073741823, 0, 1073741823, 0, 0, 1, 1},
      {-1073741823, 0, 1073741823, 0, 0, -1, 0},
      {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MIN, 0, INT32_MAX, 1},
      {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MIN, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(leftof(c.ax, c.ay, c.bx, c.by, c.tx, c.ty), c.expected) << c.tx << "," << c.ty;
}

TEST(CgmTriangulate, ExamplesGiveTheseTrianglesInThisOrder) {
  struct Case {
    const char* name;
    Points in;
    std::vector<Points> out;
  };
  const Case cases[] = {
      {"square counter-clockwise", {0, 0, 10, 0, 10, 10, 0, 10}, {{0, 0, 10, 0, 10, 10}, {10, 10, 0, 10, 0, 0}}},
      {"square clockwise", {0, 0, 0, 10, 10, 10, 10, 0}, {{10, 0, 10, 10, 0, 10}, {0, 10, 0, 0, 10, 0}}},
      {"rect (0,0) (10,20)", {0, 0, 0, 20, 10, 20, 10, 0}, {{10, 0, 10, 20, 0, 20}, {0, 20, 0, 0, 10, 0}}},
      {"L shape",
       {0, 0, 20, 0, 20, 10, 10, 10, 10, 20, 0, 20},
       {{0, 0, 20, 0, 20, 10}, {10, 10, 10, 20, 0, 20}, {0, 0, 20, 10, 10, 10}, {10, 10, 0, 20, 0, 0}}},
      {"triangle", {0, 0, 10, 0, 0, 10}, {{0, 0, 10, 0, 0, 10}}},
      {"collinear", {0, 0, 5, 5, 10, 10}, {}},
      {"two points", {0, 0, 5, 5}, {}},
      {"one point", {3, 3}, {}},
      {"repeated point", {0, 0, 10, 0, 10, 0, 10, 10, 0, 10}, {}},
      {"closing point twice", {0, 0, 10, 0, 10, 10, 0, 10, 0, 0}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(triangulate(c.in), c.out) << c.name;
}

TEST(CgmTriangulate, SimplePolygonsFillTheirWholeArea) {
  const Points polygons[] = {
      {0, 0, 5, 0, 10, 0, 10, 5, 10, 10, 5, 10, 0, 10, 0, 5},  // square with mid-side points
      {0, 0, 20, 0, 20, 10, 10, 10, 10, 20, 0, 20},
      {0, 0, 30, 0, 30, 30, 20, 30, 20, 10, 10, 10, 10, 30, 0, 30},  // U shape
      {0, 10, 4, 4, 10, 0, 4, -4, 0, -10, -4, -4, -10, 0, -4, 4},    // a star, clockwise
      {100, 1000001, 300, 1000001, 200, 1000100},                   // every y above the 1000000 start
  };
  for (const Points& p : polygons) {
    std::vector<Points> tris = triangulate(p);
    size_t n = p.size() / 2;
    EXPECT_EQ(tris.size(), n - 2);
    int64_t sum = 0;
    for (const Points& t : tris) {
      EXPECT_GT(twice_area(t), 0);  // every triangle counter-clockwise
      sum += twice_area(t);
    }
    int64_t whole = twice_area(p);
    EXPECT_EQ(sum, whole < 0 ? -whole : whole);
  }
}

namespace {

// The ear clipping written out plainly, step by step, with no short cuts.
std::vector<Points> model_triangulate(Points p) {
  int32_t n = static_cast<int32_t>(p.size() / 2);
  if (n < 3) return {};
  auto lo = [&](int32_t a, int32_t b, int32_t t) {
    int64_t v = (int64_t{p[2 * t]} - p[2 * a]) * (int64_t{p[2 * a + 1]} - p[2 * b + 1]) +
                (int64_t{p[2 * b]} - p[2 * a]) * (int64_t{p[2 * t + 1]} - p[2 * a + 1]);
    return v > 0;
  };
  int32_t low = 1000000, l = 0;
  for (int32_t i = 0; i < n; i++)
    if (p[2 * i + 1] < low) low = p[2 * i + 1], l = i;
  int32_t nx = (l + 1) % n, pv = (l + n - 1) % n;
  if ((int64_t{p[2 * pv]} - p[2 * l]) * (int64_t{p[2 * l + 1]} - p[2 * nx + 1]) +
          (int64_t{p[2 * nx]} - p[2 * l]) * (int64_t{p[2 * pv + 1]} - p[2 * l + 1]) <
      0) {
    Points r;
    for (int32_t i = n - 1; i >= 0; i--) r.push_back(p[2 * i]), r.push_back(p[2 * i + 1]);
    p = r;
  }
  std::vector<Points> out;
  int32_t a = 0;
  bool cut = false;
  while (n > 2) {
    int32_t k = (a + 1) % n, h = (a + 2) % n;
    if (lo(a, k, h)) {
      bool blocked = false;
      for (int32_t i = 0; i < n && !blocked; i++)
        if (i != a && i != k && i != h) blocked = lo(a, k, i) && lo(k, h, i) && lo(h, a, i);
      if (!blocked) {
        out.push_back({p[2 * a], p[2 * a + 1], p[2 * k], p[2 * k + 1], p[2 * h], p[2 * h + 1]});
        p.erase(p.begin() + 2 * k, p.begin() + 2 * k + 2);
        n--;
        cut = true;
      }
    }
    a++;
    if (a >= n) {
      if (!cut) return {};
      cut = false;
      a = 0;
    }
  }
  return out;
}

}  // namespace

TEST(CgmTriangulate, MatchesThePlainModelOnRandomPolygons) {
  uint32_t s = 99;
  auto next = [&](int32_t range) { return static_cast<int32_t>((s = s * 1664525u + 1013904223u) >> 8) % range; };
  for (int i = 0; i < 2000; i++) {
    Points p;
    int32_t n = 3 + next(14);
    if (i % 2) {
      // A star-shaped polygon around a centre: simple, often concave, either direction.
      for (int32_t j = 0; j < n; j++) {
        double angle = (i % 4 == 1 ? 1 : -1) * 6.283185307179586 * j / n;
        double radius = 10 + next(90);
        p.push_back(static_cast<int32_t>(radius * std::cos(angle)));
        p.push_back(static_cast<int32_t>(radius * std::sin(angle)));
      }
    } else {
      // Any points on a small grid: crossings, repeats and collinear runs.
      for (int32_t j = 0; j < n; j++) p.push_back(next(6)), p.push_back(next(6));
    }
    ASSERT_EQ(triangulate(p), model_triangulate(p)) << "polygon " << i;
  }
}

// The search passes over corners whose answer cannot have changed and looks only near each ear; the plain
// model above is the search without either (every corner tested, every point scanned), so the two must give
// the same triangles in the same order, or both give up, on the shapes that make the search work hardest and
// on ones it must give up on.
TEST(CgmTriangulate, MatchesThePlainModelOnLargeShapes) {
  auto spiral = [](int32_t half, double width) {
    Points p;
    for (int32_t i = 0; i < half; i++) {
      p.push_back(static_cast<int32_t>(30000 + (2000 + 25 * i) * std::cos(i * 0.05)));
      p.push_back(static_cast<int32_t>(30000 + (2000 + 25 * i) * std::sin(i * 0.05)));
    }
    for (int32_t i = half - 1; i >= 0; i--) {
      p.push_back(static_cast<int32_t>(30000 + (2000 - width + 25 * i) * std::cos(i * 0.05)));
      p.push_back(static_cast<int32_t>(30000 + (2000 - width + 25 * i) * std::sin(i * 0.05)));
    }
    return p;
  };
  auto comb = [](int32_t teeth, int32_t step) {
    Points p;
    for (int32_t t = 0; t < teeth; t++) {
      int32_t x = step * t;
      for (int32_t v : {x, t == 0 ? 0 : 100, x, 5000 + 37 * (t % 5), x + step / 2, 5000, x + step / 2,
                        t == teeth - 1 ? 0 : 100})
        p.push_back(v);
    }
    return p;
  };
  auto star = [](int32_t n, int32_t inner, int32_t outer, double turn) {
    Points p;
    for (int32_t i = 0; i < n; i++) {
      double angle = turn * 6.283185307179586 * i / n, radius = i % 2 ? inner : outer;
      p.push_back(static_cast<int32_t>(radius * std::cos(angle)));
      p.push_back(static_cast<int32_t>(radius * std::sin(angle)));
    }
    return p;
  };
  // A random walk on a coarse grid: crossings, repeats, collinear runs, long thin spikes.
  auto walk = [](int32_t n, uint32_t seed) {
    Points p;
    int32_t x = 0, y = 0;
    for (int32_t i = 0; i < n; i++) {
      seed = seed * 1664525u + 1013904223u;
      x += static_cast<int32_t>((seed >> 24) % 7) - 3;
      y += static_cast<int32_t>((seed >> 16) % 7) - 3;
      p.push_back(x), p.push_back(y);
    }
    return p;
  };
  auto reversed = [](Points p) {
    Points r;
    for (size_t i = p.size(); i >= 2; i -= 2) r.push_back(p[i - 2]), r.push_back(p[i - 1]);
    return r;
  };
  struct Case {
    const char* name;
    Points points;
  } cases[] = {
      {"spiral", spiral(150, 100)},
      {"thin spiral", spiral(120, 3)},
      {"spiral clockwise", reversed(spiral(100, 100))},
      {"comb", comb(60, 20)},
      {"comb clockwise", reversed(comb(50, 8))},
      {"star", star(300, 3000, 60000, 1)},
      {"star clockwise", star(200, 100, 60000, -1)},
      {"star of equal spikes", star(64, 0, 1000, 1)},  // the centre repeats between spikes: no fill
      {"walk", walk(200, 1)},
      {"walk 2", walk(250, 2)},
      {"walk 3", walk(150, 3)},
  };
  for (const Case& c : cases) {
    std::vector<Points> got = triangulate(c.points), want = model_triangulate(c.points);
    EXPECT_EQ(got.size(), want.size()) << c.name;
    ASSERT_EQ(got, want) << c.name;
    std::string name = c.name;
    if (name == "star of equal spikes") {
      EXPECT_TRUE(got.empty());
    } else if (name.find("walk") == std::string::npos) {
      EXPECT_EQ(got.size(), c.points.size() / 2 - 2) << c.name << " is simple and cut whole";
    }
  }
}

// Longer lists of points on a small grid, and random walks: crossings and repeats make corners that were
// blocked become ears once the point inside them has been cut off, the answers the search must not keep.
TEST(CgmTriangulate, MatchesThePlainModelWhereBlockingPointsAreCutOff) {
  uint32_t s = 5;
  auto next = [&](int32_t range) { return static_cast<int32_t>((s = s * 1664525u + 1013904223u) >> 8) % range; };
  for (int i = 0; i < 4000; i++) {
    Points p;
    int32_t n = 5 + next(40), x = 0, y = 0;
    for (int32_t j = 0; j < n; j++) {
      if (i % 2) {
        x += next(9) - 4;
        y += next(9) - 4;
      } else {
        x = next(12);
        y = next(12);
      }
      p.push_back(x), p.push_back(y);
    }
    ASSERT_EQ(triangulate(p), model_triangulate(p)) << "polygon " << i;
  }
}

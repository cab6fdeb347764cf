// Ear clipping: leftof, orientation, the order of the triangles, and giving up.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "cgm.h"

namespace {

using Points = std::vector<int32_t>;

std::vector<Points> triangulate(Points pts) {
  cgm_prim p{};
  cgm_triangulate(&p, pts.data(), static_cast<int32_t>(pts.size() / 2));
  std::vector<Points> out;
  for (int32_t i = 0; i < p.ntri; i++) out.emplace_back(p.tri + 6 * i, p.tri + 6 * i + 6);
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

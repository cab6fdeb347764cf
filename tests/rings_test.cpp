// Rings: the root table, ring centres in both modes, span clipping, and whole frames against a pixel model.
#include "rings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int W = 320;

class Rings : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { rings_init(); }
};

int isqrt(int v) {  // the largest s with s * s <= v
  int s = 0;
  while ((s + 1) * (s + 1) <= v) s++;
  return s;
}

TEST_F(Rings, RootTable) {
  struct Case {
    int i, root;
  } cases[] = {{0, 0}, {1, 1}, {3, 1}, {4, 2}, {8, 2}, {9, 3}, {84099, 289}, {84100, 290}, {89999, 299}};
  for (const Case& c : cases) EXPECT_EQ(skurt[c.i], c.root) << c.i;
  for (int i = 0; i < 90000; i += 997) ASSERT_EQ(skurt[i], isqrt(i)) << i;
}

// The table is built without floating point; every entry must be the double square root truncated, as the
// rings were drawn with it.
TEST_F(Rings, RootTableIsTheTruncatedDoubleRoot) {
  for (int i = 0; i < 90000; i++) ASSERT_EQ(skurt[i], static_cast<int16_t>(std::sqrt(static_cast<double>(i)))) << i;
}

TEST_F(Rings, SpanClipping) {
  struct Case {
    int x1, x2, first, last;  // first > last: nothing drawn
  } cases[] = {{-5, 3, 0, 3},     {-10, -1, 1, 0},  {320, 400, 1, 0},  {300, 400, 300, 319},
               {10, 9, 1, 0},     {5, 5, 5, 5},     {-100, 500, 0, 319}, {0, 319, 0, 319}};
  for (const Case& c : cases) {
    std::vector<uint8_t> buf(W * 256, 1);
    horline(c.x1, c.x2, 7, buf.data(), 9);
    for (int i = 0; i < W * 256; i++) {
      bool in = i / W == 7 && i % W >= c.first && i % W <= c.last;
      ASSERT_EQ(buf[i], in ? 9 : 1) << c.x1 << ".." << c.x2 << " at " << i;
    }
  }
}

struct Ring {
  int cx, cy, h;
};

// The centre and hole offset of ring k, straight from the motion rules.
Ring ring_at(int k, int32_t t, int mode) {
  double T = t;
  int R = 290 - 40 * k;
  if (mode == 1) {
    double s = static_cast<float>(std::sin(R * 0.002 + T * 0.0005263157894736842));
    double a = T * 0.001 + s;
    return {static_cast<int>(std::sin(a) * -100.0 + 160.0), static_cast<int>((std::cos(a) + 1.0) * 100.0),
            static_cast<int>(std::sin(R * 0.0033333333333333335 + T * 0.0015015015015015015) * 32.0)};
  }
  double a = R * -0.005 + T * 0.0033333333333333335;
  int base = 224 + (-15 * R) / 40;
  return {static_cast<int>(base + std::sin(a) * 75.0), static_cast<int>(std::cos(a) * 75.0 + 100.0), -15};
}

TEST_F(Rings, CentresByHand) {
  Ring r0 = ring_at(0, 0, 2);
  EXPECT_EQ(r0.cx, 41);
  EXPECT_EQ(r0.cy, 109);
  EXPECT_EQ(r0.h, -15);
  const int bases[7] = {116, 131, 146, 161, 176, 191, 206};
  for (int k = 0; k < 7; k++) {
    int R = 290 - 40 * k;
    EXPECT_EQ(224 + (-15 * R) / 40, bases[k]);
    Ring m1 = ring_at(k, 0, 1);  // at t = 0 every centre lies on the circle of radius 100 round (160, 100)
    double d = std::hypot(m1.cx - 160, m1.cy - 100);
    EXPECT_NEAR(d, 100.0, 1.5) << k;
    EXPECT_EQ(m1.h, static_cast<int>(32 * std::sin(R / 300.0))) << k;
  }
}

// Every pixel of rows 0..199 against the two spans of every ring; rows 200.. stay as they were.
TEST_F(Rings, FramesMatchThePixelModel) {
  struct Case {
    int mode;
    int32_t t;
    int width;
  } cases[] = {{1, 0, 18},       {1, 2 * 61234, 18}, {1, 1000000 - 2 * 40000, 18}, {1, 77777, 28},
               {2, 0, 23},       {2, 1000000 - 123456, 23}, {2, 555, 23},        {1, 3141, 49},
               {1, 0, -20},      {2, 9999, 0},        {2, INT32_MIN, 23},
               // centres that move by a pixel without the single-precision step of s
               {1, 16034, 18},   {1, 70145, 28},      {1, 202819, 18}};
  bool passes_the_bottom = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " t " << c.t << " width " << c.width);
    std::vector<uint8_t> buf(W * 256, 0x55);
    rings(buf.data(), c.t, c.width, c.mode, 2);
    std::vector<uint8_t> want(W * 256, 0x55);
    for (int k = 0; k < 7; k++) {
      int R = 290 - 40 * k, r = R - c.width;
      if (r * r >= 90000) continue;  // the hole would pass the root table: the ring is left out
      Ring g = ring_at(k, c.t, c.mode);
      if (g.cy + R > 199) passes_the_bottom = true;
      for (int y = 0; y < 200; y++) {
        int j = y - g.cy;
        if (j < -R || j > R) continue;
        int a = isqrt(R * R - j * j);
        int lo1 = g.cx - a, hi1 = g.cx + a, lo2 = 1, hi2 = 0;
        if (r * r - j * j > 0) {
          int b = isqrt(r * r - j * j);
          hi1 = g.cx - g.h - b;
          lo2 = g.cx - g.h + b;
          hi2 = g.cx + a;
        }
        for (int x = 0; x < W; x++)
          if ((x >= lo1 && x <= hi1) || (x >= lo2 && x <= hi2)) want[y * W + x] = 2;
      }
    }
    int wrong = 0;
    for (int i = 0; i < W * 256; i++) wrong += buf[i] != want[i];
    EXPECT_EQ(wrong, 0);
  }
  EXPECT_TRUE(passes_the_bottom);
}

TEST_F(Rings, OtherModesDrawNothing) {
  for (int mode : {0, 3, -1}) {
    std::vector<uint8_t> buf(W * 256, 0x55);
    rings(buf.data(), 1000, 18, mode, 2);
    EXPECT_EQ(buf, std::vector<uint8_t>(W * 256, 0x55)) << mode;
  }
}

}  // namespace

// Dot field: the disc table by hand, and whole frames of every size rule against a cell model.
#include "dots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace {

// Checks the disc table circle and the frames dots paints from it. dots_init fills the table once
// for the suite; an entry is picked by disc size and by row of a 32 x 32 cell, and holds the
// span's width and its offset from the cell's left edge. The table tests compare it with hand
// values and a double-precision rule. The frame tests then take the table as given: a model works
// out each cell's size, looks up its spans and compares the whole 320 x 256 buffer, so a write
// below the 200 visible rows shows too.
constexpr int W = 320;

class Dots : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { dots_init(); }
};

// The sizes sit at the edges of the rule. Size 12 has radius 1.08: row 16 gets half-width 1, rows
// 15 and 17 are touched but round to width 0 at offset 16, and row 14 is missed, giving 0, 0.
// Sizes 178 and 179 straddle radius 16, where the middle rows go from 30 wide to the full 32.
TEST_F(Dots, DiscTableByHand) {
  struct Entry {
    int size, row, width, offset;
  } entries[] = {
      {0, 16, 0, 16},   {0, 0, 0, 0},     {0, 15, 0, 0},    {0, 31, 0, 0},
      {12, 16, 2, 15},  {12, 15, 0, 16},  {12, 17, 0, 16},  {12, 14, 0, 0},  {12, 0, 0, 0},
      {100, 8, 8, 12},  {100, 24, 8, 12}, {100, 15, 16, 8}, {100, 16, 16, 8}, {100, 17, 16, 8},
      {100, 0, 0, 0},   {100, 7, 0, 0},   {100, 25, 0, 0},  {100, 31, 0, 0},
      {178, 15, 30, 1}, {178, 16, 30, 1}, {178, 17, 30, 1},
      {179, 15, 32, 0}, {179, 16, 32, 0}, {179, 17, 32, 0}, {179, 0, 2, 15},
  };
  for (const Entry& e : entries) {
    EXPECT_EQ(circle[e.size][e.row][0], e.width) << e.size << " row " << e.row;
    EXPECT_EQ(circle[e.size][e.row][1], e.offset) << e.size << " row " << e.row;
  }
  for (int row = 0; row < 32; row++) {
    EXPECT_EQ(circle[255][row][0], 32) << row;
    EXPECT_EQ(circle[255][row][1], 0) << row;
  }
  // Every span is even and centred between columns 15 and 16.
  for (int r = 0; r < 256; r++)
    for (int row = 0; row < 32; row++) {
      int n = circle[r][row][0], o = circle[r][row][1];
      // A zero width may come with offset 0 or 16, so the offset is checked just for spans that
      // have pixels.
      ASSERT_TRUE(n % 2 == 0 && n <= 32 && (n == 0 || o == 16 - n / 2)) << r << " row " << row;
    }
}

// The two values of a cell, from its top-left corner.
int distance_of(int x, int y) {
  // The point (144, 84) is the corner of a cell centred on (160, 100), the middle of the screen.
  // From (0, 0) the distance is sqrt(27792) = 166.7, cut to 166.
  return static_cast<int>(std::sqrt((x - 144.0) * (x - 144.0) + (y - 84.0) * (y - 84.0)));
}
int wave_of(int x, int y) { return static_cast<int>((std::cos(y * 0.025) + std::sin(x * 0.025)) * 50 - 100); }

// The table is built with integers; every entry must be what the double-precision rule gives.
TEST_F(Dots, DiscTableIsTheDoubleRule) {
  for (int r = 0; r < 256; r++)
    for (int row = 0; row < 32; row++) {
      // 0.08984375 is 23/256, so the radius and its square are exact in a double and the sign of v
      // is not blurred by rounding.
      const double radius = r * 0.08984375, v = radius * radius - static_cast<double>((row - 16) * (row - 16));
      int width = 0, offset = 0;
      if (v >= 0) {
        const int w = static_cast<int>(std::sqrt(v));
        // Half-widths above 15 fill the cell; size 255 reaches 22 in the middle row, which would
        // otherwise give a span of 44.
        width = w <= 15 ? 2 * w : 32;
        offset = w <= 15 ? 16 - w : 0;
      }
      ASSERT_EQ(circle[r][row][0], width) << r << " row " << row;
      ASSERT_EQ(circle[r][row][1], offset) << r << " row " << row;
    }
}

TEST_F(Dots, CellValuesByHand) {
  EXPECT_EQ(distance_of(0, 0), 166);
  EXPECT_EQ(wave_of(0, 0), -50);
}

using SizeRule = std::function<int64_t(int cx, int cy, int len, int e)>;

TEST_F(Dots, FramesMatchTheCellModel) {
  struct Case {
    int flags;
    int32_t phase;
    SizeRule size;
  } cases[] = {
      {0, 100, [](int cx, int cy, int, int) { return 10 * (cx + cy); }},
      {0, 120, [](int cx, int cy, int, int) { return 10 * (cx + cy) + 40; }},
      {1, 110, [](int cx, int, int, int) { return 20 + 13 * cx; }},
      {2, 60, [](int, int, int len, int) { return len - 80; }},
      {2, 101, [](int, int, int len, int) { return len + 2; }},
      {3, 40, [](int, int, int, int e) { return 80 - e; }},
      {4, 150, [](int, int, int, int e) { return 300 + e; }},
      {4, 77, [](int, int, int, int e) { return 154 + e; }},
      {5, 300, [](int, int, int, int) { return 255; }},
      {5, -4, [](int, int, int, int) { return 0; }},
      {-1, 140, [](int, int, int, int) { return 140; }},
      {127, 33, [](int, int, int, int) { return 33; }},
      {128 + 1, 110, [](int cx, int, int, int) { return 20 + 13 * cx; }},
      {128 + 3, 40, [](int, int, int, int e) { return 80 - e; }},
      {128 + 5, -4, [](int, int, int, int) { return 0; }},
      {128 + 5, 999, [](int, int, int, int) { return 255; }},
      {-129, 99, [](int, int, int, int) { return 99; }},  // rule -1, bit 7 clear
      {2, INT32_MAX, [](int, int, int, int) { return 255; }},
      {0, INT32_MIN, [](int, int, int, int) { return 0; }},
      {4, INT32_MIN, [](int, int, int, int) { return 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << " phase " << c.phase);
    std::vector<uint8_t> buf(W * 256, 0x33);
    dots(buf.data(), c.flags, 0x107, c.phase);  // only the low byte of the colour is written
    std::vector<uint8_t> want(W * 256, 0x33);
    bool inverse = (c.flags & 128) != 0;
    for (int cy = 0; cy < 7; cy++)
      for (int cx = 0; cx < 10; cx++) {
        // The model's size is 64 bits wide and is clamped to 0..255 before it indexes the table.
        // The INT32_MAX and INT32_MIN phases expect the clamped end, not a wrapped value.
        int64_t r = c.size(cx, cy, distance_of(32 * cx, 32 * cy), wave_of(32 * cx, 32 * cy));
        r = r < 0 ? 0 : r > 255 ? 255 : r;
        // The seventh row of cells starts at y = 192, so just 8 of its 32 rows are drawn.
        for (int row = 0; row < 32 && 32 * cy + row < 200; row++) {
          int n = circle[r][row][0], o = circle[r][row][1];
          for (int col = 0; col < 32; col++) {
            bool in_disc = inverse ? col >= 16 - n / 2 && col < 16 + n / 2 : col >= o && col < o + n;
            // Inverting paints the columns outside the span: width 0 then fills the cell and width
            // 32 leaves it untouched.
            if (in_disc != inverse) want[(32 * cy + row) * W + 32 * cx + col] = 7;
          }
        }
      }
    int wrong = 0;
    for (int i = 0; i < W * 256; i++) wrong += buf[i] != want[i];
    EXPECT_EQ(wrong, 0);
  }
}

// Size 255 is 32 wide in all 32 rows and size 0 has no pixels, so these frames are all or nothing.
// The first 64000 bytes are the 320 x 200 picture; the rest must keep 0x33 in each case.
TEST_F(Dots, FullAndEmptySizesCoverTheWholeArea) {
  struct Case {
    int flags;
    int32_t phase;
    bool painted;
  } cases[] = {{5, 300, true},        {5, -1, false},       {128 + 5, -1, true}, {128 + 5, 255, false},
               {-1, 255, false},      {-1, -7, true}};  // -1 has bit 7 set: inverted
  for (const Case& c : cases) {
    std::vector<uint8_t> buf(W * 256, 0x33);
    dots(buf.data(), c.flags, 9, c.phase);
    for (int i = 0; i < W * 256; i++) {
      ASSERT_EQ(buf[i], i < 64000 && c.painted ? 9 : 0x33) << c.flags << "/" << c.phase << " at " << i;
    }
  }
}

}  // namespace

// Mosaic table and copy, and the kaleidoscope mirror.
#include "kaleido.h"
#include "mosaic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr int W = 320;

std::vector<uint8_t> noise(std::size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  for (auto& b : v) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(seed >> 24);
  }
  return v;
}

TEST(Mosaic, TableForBlocksOf32) {
  mosaic_init(32);
  EXPECT_EQ(lookup[0], 9648);  // column 48 of row 30
  EXPECT_EQ(lookup[31], 9679);
  EXPECT_EQ(lookup[32], 9671);  // the second block starts 8 pixels left of where the first ended
  EXPECT_EQ(lookup[63999], 55000);  // row 171, column 280
  const int columns[10] = {48, 71, 93, 116, 138, 160, 182, 204, 227, 249};
  const int rows[7] = {30, 53, 75, 98, 119, 142, 164};
  for (int b = 0; b < 10; b++) EXPECT_EQ(lookup[32 * b] - 30 * W, columns[b]) << b;
  for (int b = 0; b < 7; b++) EXPECT_EQ(lookup[32 * b * W], rows[b] * W + 48) << b;
  EXPECT_EQ(*std::min_element(lookup, lookup + 64000), 9648);
  EXPECT_EQ(*std::max_element(lookup, lookup + 64000), 55640);
}

// Every entry from the block it falls in, as a pixel model: corner pulled 30 % towards the centre, then 1:1.
TEST(Mosaic, EveryEntryMatchesItsBlock) {
  struct Case {
    int n, effective;
  } cases[] = {{32, 32}, {1, 1}, {7, 7}, {170, 170}, {0, 1}, {-5, 1}, {171, 170}, {1000, 170}};
  for (const Case& c : cases) {
    mosaic_init(c.n);
    const int n = c.effective;
    int wrong = 0;
    for (int y = 0; y < 200; y++)
      for (int x = 0; x < W; x++) {
        int bx = x - x % n, by = y - y % n;
        int want = 32160 + 320 * ((70 * by - 7000) / 100) + (70 * bx - 11200) / 100 + 320 * (y % n) + x % n;
        wrong += lookup[y * W + x] != want;
      }
    EXPECT_EQ(wrong, 0) << c.n;
    EXPECT_GE(*std::min_element(lookup, lookup + 64000), 0) << c.n;
    EXPECT_LT(*std::max_element(lookup, lookup + 64000), 64000) << c.n;
  }
}

TEST(Mosaic, CopiesThroughTheTable) {
  mosaic_init(32);
  std::vector<uint8_t> src = noise(W * 256, 1), before = src, dst(W * 256, 7);
  mosaic(src.data(), dst.data());
  EXPECT_EQ(src, before);
  for (int i = 0; i < 64000; i++) ASSERT_EQ(dst[i], src[lookup[i]]) << i;
  for (int i = 64000; i < W * 256; i++) ASSERT_EQ(dst[i], 7) << i;
}

TEST(Kaleido, MarkAtTheCornerReachesAllFour) {
  std::vector<uint8_t> buf = noise(W * 256, 2), tail(buf.begin() + 64000, buf.end());
  for (int y = 0; y < 100; y++) std::fill_n(buf.begin() + y * W, 160, 0);
  buf[0] = 9;
  kaleido(buf.data(), 320, 200);
  for (int i = 0; i < 64000; i++) {
    int x = i % W, y = i / W;
    bool corner = (x == 0 || x == 319) && (y == 0 || y == 199);
    ASSERT_EQ(buf[i], corner ? 9 : 0) << x << "," << y;
  }
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), buf.begin() + 64000));
}

// The mirror as a pixel model: the top rows' right halves from their left halves, the bottom rows from the
// top ones; an odd middle column or row keeps what it had.
TEST(Kaleido, SizesAgainstThePixelModel) {
  struct Case {
    int w, h;
  } cases[] = {{320, 200}, {320, 1}, {1, 200}, {1, 1}, {7, 5}, {2, 2}, {0, 10}, {10, 0}, {319, 199},
               {320, 256}, {8, 3}, {12, 7}, {316, 200}, {4, 4}, {6, 2},
               // other shapes of the buffer's 81,920 bytes: the bound is on w x h
               {256, 320}, {640, 128}, {1, 81920}, {81920, 1}, {40960, 2}};
  for (const Case& c : cases) {
    std::vector<uint8_t> in = noise(W * 256, 3), buf = in, want = in;
    for (int y = 0; y < c.h; y++) {
      bool top = y < c.h / 2, bottom = y >= c.h - c.h / 2;
      if (!top && !bottom) continue;  // the middle row of an odd height
      int sy = top ? y : c.h - 1 - y;
      for (int x = 0; x < c.w; x++) {
        int sx = x >= c.w - c.w / 2 ? c.w - 1 - x : x;  // right half, past an odd middle column
        want[y * c.w + x] = in[sy * c.w + sx];
      }
    }
    kaleido(buf.data(), c.w, c.h);
    EXPECT_EQ(buf, want) << c.w << "x" << c.h;
  }
}

// The buffer holds 81,920 bytes: a larger w x h would write past it, so it is refused and nothing changes
// (a product that passes 32 bits among them, and two negative sizes whose product is positive).
TEST(Kaleido, SizesBeyondTheBufferChangeNothing) {
  struct Case {
    int w, h;
  } cases[] = {{320, 257}, {321, 256}, {257, 320}, {81921, 1}, {1, 81921}, {2147483647, 2},
               {2, 2147483647}, {65536, 65536}, {-1, 200}, {-320, -200}};
  for (const Case& c : cases) {
    std::vector<uint8_t> buf = noise(W * 256, 4), before = buf;
    kaleido(buf.data(), c.w, c.h);
    EXPECT_EQ(buf, before) << c.w << "x" << c.h;
  }
}

}  // namespace

// The star field: landing points of the six copies, the truncated rotation, the depths, and a frame.
#include <gtest/gtest.h>

#include <vector>

#include "staraz.h"

namespace {
std::pair<int32_t, int32_t> land(int32_t x, int32_t y) {
  int32_t ox, oy;
  transform(x, y, &ox, &oy);
  return {ox, oy};
}
}  // namespace

TEST(Staraz, LandingPointsOfTheSixCopiesAtTimeZero) {
  struct Case {
    int32_t copy, depth;
    std::pair<int32_t, int32_t> right, up;  // where (65536, 0) and (0, 65536) land
  };
  // X * 400 / (z + 90), then * 100 >> 14: 65536 -> 291271 -> 1777 at depth 0; copy 5 divides by 1080.
  const Case cases[] = {
      {0, 0, {640 + 4 * 444 + 1, 400}, {640, -1377}}, {1, 200, {1191, 400}, {640, 400 - 551}},
      {2, 400, {966, 400}, {640, 400 - 326}},         {3, 600, {871, 400}, {640, 400 - 231}},
      {4, 800, {819, 400}, {640, 400 - 179}},         {5, 0, {788, 400}, {640, 252}},
  };
  for (const Case& c : cases) {
    staraz_setup(0, c.copy);
    EXPECT_EQ(staraz_state.a, 16384);
    EXPECT_EQ(staraz_state.d, 16384);
    EXPECT_EQ(staraz_state.b, 0);
    EXPECT_EQ(staraz_state.c, 0);
    EXPECT_EQ(staraz_state.stupid, c.copy);
    EXPECT_EQ(staraz_state.z, c.depth) << c.copy;
    EXPECT_EQ(land(65536, 0), c.right) << c.copy;
    EXPECT_EQ(land(0, 65536), c.up) << c.copy;
    EXPECT_EQ(land(0, 0), (std::pair<int32_t, int32_t>{640, 400}));
  }
}

TEST(Staraz, TheQuarterTurnIsTruncatedTowardZero) {
  // 1570 * 0.001 is below pi / 2, 1571 * 0.001 the first above it.
  staraz_setup(1570, 0);
  EXPECT_GT(staraz_state.a, 0);
  staraz_setup(1571, 3);
  EXPECT_EQ(staraz_state.angel, static_cast<float>(1.571));
  EXPECT_EQ(staraz_state.a, -3);
  EXPECT_EQ(staraz_state.d, -3);
  EXPECT_EQ(staraz_state.b, 1 - 16384);
  EXPECT_EQ(staraz_state.c, 16384 - 1);
  // (65536, 0): X = -12, Y = 65532 at depth (1571 + 100000 + 600) % 1000 + 90 = 261.
  EXPECT_EQ(land(65536, 0), (std::pair<int32_t, int32_t>{((-12 * 400 / 261 * 100) >> 14) + 640,
                                                          400 - ((65532 * 400 / 261 * 100) >> 14)}));
  // A negative t turns the other way: sine negative.
  staraz_setup(-1571, 0);
  EXPECT_EQ(staraz_state.c, 1 - 16384);
  EXPECT_EQ(staraz_state.b, 16384 - 1);
}

TEST(Staraz, DepthsRepeatEveryThousandAndStayInRange) {
  struct Case {
    int32_t t;
    int32_t depths[6];
  };
  const Case cases[] = {
      {0, {0, 200, 400, 600, 800, 0}},      {1000, {0, 200, 400, 600, 800, 0}},
      {150, {150, 350, 550, 750, 950, 150}}, {999, {999, 199, 399, 599, 799, 999}},
      {-100000, {0, 200, 400, 600, 800, 0}}, {-99999, {1, 201, 401, 601, 801, 1}},
      {-1, {999, 199, 399, 599, 799, 999}},  {2147483000, {0, 200, 400, 600, 800, 0}},
      // Earlier times wrap onto the same range instead of reaching the depth that divides by zero.
      {-100001, {999, 199, 399, 599, 799, 999}}, {-1000090, {910, 110, 310, 510, 710, 910}},
      {INT32_MIN, {352, 552, 752, 952, 152, 352}},
  };
  for (const Case& c : cases)
    for (int32_t i = 0; i < 6; i++) {
      staraz_setup(c.t, i);
      EXPECT_EQ(staraz_state.z, c.depths[i]) << c.t << " copy " << i;
    }
  // A growing t moves copies 0..4 deeper: the same model point lands nearer the centre.
  staraz_setup(100, 1);
  int32_t nearer = land(65536, 0).first;
  staraz_setup(0, 1);
  EXPECT_LT(std::abs(nearer - 640), std::abs(land(65536, 0).first - 640));
}

TEST(Staraz, AFrameDrawsBothPicturesInsideTheBuffer) {
  staraz_init();
  ASSERT_NE(c1, nullptr);
  ASSERT_NE(c2, nullptr);
  std::vector<uint8_t> b(320 * 256, 0);
  for (int32_t t : {0, 1234, 99999})
    staraz(b.data(), t);
  int set = 0;
  for (int i = 0; i < 64000; i++) set += b[i] != 0;
  EXPECT_GT(set, 0);
  for (size_t i = 64000; i < b.size(); i++) ASSERT_EQ(b[i], 0);
}

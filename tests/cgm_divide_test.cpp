// Division by small divisors through the reciprocal table: the same quotient as C++'s truncating division.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "divide.h"

namespace {

// Around every multiple of d near the ends of the range and near zero, where a reciprocal that is a
// little too large or too small first shows, and a spread of others.
TEST(CgmDivide, EveryTabledDivisorGivesTheTruncatedQuotient) {
  uint32_t s = 1;
  for (int32_t d = 1; d < small_divisor_limit; d++) {
    std::vector<int32_t> ns = {0, 1, -1, d - 1, d, d + 1, INT32_MAX, -INT32_MAX, INT32_MAX - 1, -INT32_MAX + 1};
    for (int32_t k : {1, 2, 3, 1000, 65536}) {
      int64_t m = static_cast<int64_t>(k) * d;
      for (int64_t v : {m - 1, m, m + 1})
        if (v <= INT32_MAX) ns.push_back(static_cast<int32_t>(v)), ns.push_back(static_cast<int32_t>(-v));
    }
    int64_t last = static_cast<int64_t>(INT32_MAX) / d * d;  // the largest multiple of d in range
    for (int64_t v : {last - 1, last, last - d, last - d - 1, last - d + 1})
      ns.push_back(static_cast<int32_t>(v)), ns.push_back(static_cast<int32_t>(-v));
    for (int i = 0; i < 200; i++) {
      s = s * 1664525u + 1013904223u;
      int32_t v = static_cast<int32_t>(s & 0x7FFFFFFF);
      ns.push_back(i % 2 ? v : -v);
    }
    for (int32_t n : ns) ASSERT_EQ(divide_small(n, d), n / d) << n << " / " << d;
  }
}

TEST(CgmDivide, LargerDivisorsDivide) {
  for (int32_t d : {small_divisor_limit, small_divisor_limit + 1, 65536, 1 << 29, INT32_MAX, -1, -7, INT32_MIN})
    for (int32_t n : {0, 7, -7, 1 << 20, -(1 << 20), INT32_MAX, -INT32_MAX})
      EXPECT_EQ(divide_truncating(n, d), n / d) << n << " / " << d;
}

}  // namespace

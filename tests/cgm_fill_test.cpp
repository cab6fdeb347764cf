// Byte-run fills: exactly the n bytes from the start, for every short length at every alignment.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fill.h"

TEST(CgmFill, SetsExactlyTheRunAtEveryOffsetAndLength) {
  for (int32_t offset = 0; offset < 16; offset++) {
    for (int32_t n = -1; n <= 80; n++) {
      std::vector<uint8_t> b(128, 0x55);
      fill_bytes(b.data() + 8 + offset, n, 0xA3);
      for (int32_t i = 0; i < 128; i++) {
        bool inside = i >= 8 + offset && i < 8 + offset + n;
        ASSERT_EQ(b[i], inside ? 0xA3 : 0x55) << "offset " << offset << " n " << n << " byte " << i;
      }
    }
  }
}

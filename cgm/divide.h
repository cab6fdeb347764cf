// Truncating division by small divisors as a multiply and shifts: the handheld has no divide instruction,
// and the rasteriser divides once per edge and once per line, the star field twice per point.
#pragma once
#include <array>
#include <cstdint>

constexpr int32_t small_divisor_limit = 2048;  // divisors 1 .. small_divisor_limit - 1 are tabled

// For d of bit length b + 1 (2^b <= d < 2^(b+1)), m = ceil(2^(32+b) / d) fits 32 bits unless d is a power of
// two. With e = m d - 2^(32+b) < d <= 2^(b+1), every a < 2^31 has a e < 2^(32+b), so a m / 2^(32+b) lies
// less than 1/d above a / d and its floor is floor(a / d). Powers of two shift instead.
struct small_reciprocal {
  uint32_t m;  // 0 for a power of two
  uint8_t shift;
};

constexpr std::array<small_reciprocal, small_divisor_limit> small_reciprocals = [] {
  std::array<small_reciprocal, small_divisor_limit> t{};
  for (uint32_t d = 1; d < static_cast<uint32_t>(small_divisor_limit); d++) {
    uint8_t b = 0;
    while ((d >> (b + 1)) != 0) b++;
    bool power = (d & (d - 1)) == 0;
    uint64_t top = uint64_t{1} << (32 + b);
    t[d] = {power ? 0u : static_cast<uint32_t>((top + d - 1) / d), b};
  }
  return t;
}();

// n / d truncated toward zero, as C++ divides, for |n| < 2^31 and 1 <= d < small_divisor_limit.
inline int32_t divide_small(int32_t n, int32_t d) {
  const small_reciprocal& r = small_reciprocals[static_cast<uint32_t>(d)];
  uint32_t a = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
  uint32_t q = r.m ? static_cast<uint32_t>((static_cast<uint64_t>(a) * r.m) >> 32) >> r.shift : a >> r.shift;
  return n < 0 ? -static_cast<int32_t>(q) : static_cast<int32_t>(q);
}

// n / d truncated toward zero for |n| < 2^31 and d != 0: on x86, which divides in one instruction, the
// division itself; elsewhere the table where it reaches and a division (a library call) beyond it.
inline int32_t divide_truncating(int32_t n, int32_t d) {
#if defined(__x86_64__) || defined(__i386__)
  return n / d;
#else
  return d >= 1 && d < small_divisor_limit ? divide_small(n, d) : n / d;
#endif
}

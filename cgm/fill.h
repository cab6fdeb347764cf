// Byte-run fills with word stores, for spans too short to be worth a call to memset on the handheld.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// A machine word that may alias the bytes of a chunky buffer.
using fill_word = uintptr_t __attribute__((may_alias));
constexpr int32_t fill_word_bytes = sizeof(fill_word);

// Sets the n bytes from p to c (nothing for n <= 0): single bytes up to the first aligned word, words over
// the middle, single bytes after it; memset for long runs. On x86, where unaligned stores cost nothing
// extra, overlapping stores from both ends cover every run below 32, the shortest tested first.
inline void fill_bytes(uint8_t* p, int32_t n, uint8_t c) {
#if defined(__x86_64__) || defined(__i386__)
  if (n < 4) {
    if (n > 0) {
      p[0] = c;  // n is 1, 2 or 3: the first, the middle and the last byte
      p[n >> 1] = c;
      p[n - 1] = c;
    }
    return;
  }
  if (n < 8) {
    const uint32_t w4 = c * (~uint32_t{0} / 0xFF);
    std::memcpy(p, &w4, 4);
    std::memcpy(p + n - 4, &w4, 4);
    return;
  }
  if (n < 32) {
    const uint64_t w8 = c * (~uint64_t{0} / 0xFF);
    std::memcpy(p, &w8, 8);
    std::memcpy(p + n - 8, &w8, 8);
    if (n >= 16) {
      std::memcpy(p + 8, &w8, 8);
      std::memcpy(p + n - 16, &w8, 8);
    }
    return;
  }
#endif
  if (n >= 32) {
    std::memset(p, c, static_cast<size_t>(n));  // long enough for the call to pay for itself
    return;
  }
  if (n < 2 * fill_word_bytes) {
    for (; n > 0; n--) *p++ = c;
    return;
  }
  for (; reinterpret_cast<uintptr_t>(p) & (fill_word_bytes - 1); n--) *p++ = c;
  const fill_word w = c * (~fill_word{0} / 0xFF);  // c in every byte
  auto* q = reinterpret_cast<fill_word*>(p);
  int32_t words = n / fill_word_bytes;  // at least one: n was two words or more before the leading bytes
  do {
    *q++ = w;
  } while (--words);
  p = reinterpret_cast<uint8_t*>(q);
  for (n &= fill_word_bytes - 1; n > 0; n--) *p++ = c;
}

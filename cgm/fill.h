// Byte-run fills with word stores, for spans too short to be worth a call to memset on the handheld.
#pragma once
#include <cstddef>
#include <cstdint>

// A word that may alias the bytes of a chunky buffer.
using fill_word = uint32_t __attribute__((may_alias));

// Sets the n bytes from p to c (nothing for n <= 0): single bytes up to the first aligned word, words over
// the middle, single bytes after it.
inline void fill_bytes(uint8_t* p, int32_t n, uint8_t c) {
  if (n < 8) {
    for (; n > 0; n--) *p++ = c;
    return;
  }
  for (; reinterpret_cast<uintptr_t>(p) & 3; n--) *p++ = c;
  const uint32_t w = c * 0x01010101u;
  auto* q = reinterpret_cast<fill_word*>(p);
  int32_t words = n >> 2;  // at least one: n was 8 or more before the up to 3 leading bytes
  do {
    *q++ = w;
  } while (--words);
  p = reinterpret_cast<uint8_t*>(q);
  for (n &= 3; n > 0; n--) *p++ = c;
}

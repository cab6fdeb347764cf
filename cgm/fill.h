// Byte-run fills with word stores, for spans too short to be worth a call to memset on the handheld.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// A halfword and a 32-bit word that may alias the bytes of a chunky buffer.
using fill_half = uint16_t __attribute__((may_alias));
using fill_word32 = uint32_t __attribute__((may_alias));

// The bytes p .. end - 1, at least 4 of them, to the byte of w (which holds it in each of its bytes), for
// machines that store words only at word boundaries. Up to 7 bytes go out as the first four and the last
// four, one by one: fewer instructions than the alignment. Longer runs take a byte and a halfword from each
// end, which brings both to a boundary (with 8 bytes or more they never pass each other), and the words
// between go out as a jump into a row of word stores, or through memset when there are more than 7. Every
// test is a conditional store on ARM, with no loop whose round costs three instructions a byte.
inline void fill_run(uint8_t* p, uint8_t* end, uint32_t w) {
  if (end - p < 8) {  // 4 to 7 bytes: the first four and the last four, overlapping
    const auto c = static_cast<uint8_t>(w);
    p[0] = c;
    p[1] = c;
    p[2] = c;
    p[3] = c;
    end[-4] = c;
    end[-3] = c;
    end[-2] = c;
    end[-1] = c;
    return;
  }
  if (reinterpret_cast<uintptr_t>(p) & 1) *p++ = static_cast<uint8_t>(w);
  if (reinterpret_cast<uintptr_t>(p) & 2) {
    *reinterpret_cast<fill_half*>(p) = static_cast<uint16_t>(w);
    p += 2;
  }
  if (reinterpret_cast<uintptr_t>(end) & 1) *--end = static_cast<uint8_t>(w);
  if (reinterpret_cast<uintptr_t>(end) & 2) {
    end -= 2;
    *reinterpret_cast<fill_half*>(end) = static_cast<uint16_t>(w);
  }
  auto* q = reinterpret_cast<fill_word32*>(p);
  switch ((end - p) >> 2) {
    case 7: q[6] = w; [[fallthrough]];
    case 6: q[5] = w; [[fallthrough]];
    case 5: q[4] = w; [[fallthrough]];
    case 4: q[3] = w; [[fallthrough]];
    case 3: q[2] = w; [[fallthrough]];
    case 2: q[1] = w; [[fallthrough]];
    case 1: q[0] = w; [[fallthrough]];
    case 0: break;
    default: std::memset(p, static_cast<uint8_t>(w), static_cast<size_t>(end - p)); break;
  }
}

// A colour as fill_at_least_4 takes it: the byte in each byte of a word, made once for many runs.
#if defined(__x86_64__) || defined(__i386__)
using fill_ink = uint64_t;
inline fill_ink fill_ink_of(uint8_t c) { return c * (~uint64_t{0} / 0xFF); }
#else
using fill_ink = uint32_t;
inline fill_ink fill_ink_of(uint8_t c) { return c * 0x01010101u; }
#endif

// The n bytes from p, n at least 4, to the colour. On x86, where unaligned stores cost nothing extra,
// overlapping stores from both ends cover every run below 32, the shortest tested first, and memset the
// longer ones; elsewhere fill_run.
[[gnu::always_inline]] inline void fill_at_least_4(uint8_t* p, int32_t n, fill_ink ink) {
#if defined(__x86_64__) || defined(__i386__)
  if (n < 8) {
    const auto w4 = static_cast<uint32_t>(ink);
    std::memcpy(p, &w4, 4);
    std::memcpy(p + n - 4, &w4, 4);
    return;
  }
  if (n < 32) {
    std::memcpy(p, &ink, 8);
    std::memcpy(p + n - 8, &ink, 8);
    if (n >= 16) {
      std::memcpy(p + 8, &ink, 8);
      std::memcpy(p + n - 16, &ink, 8);
    }
    return;
  }
  std::memset(p, static_cast<uint8_t>(ink), static_cast<size_t>(n));  // long enough for the call to pay for itself
#else
  fill_run(p, p + n, ink);
#endif
}

// Sets the n bytes from p to c (nothing for n <= 0): one, two or three bytes as the first, the middle and
// the last, more through fill_at_least_4. x86 tests the short runs first.
[[gnu::always_inline]] inline void fill_bytes(uint8_t* p, int32_t n, uint8_t c) {
  const auto short_run = [&] {
    p[0] = c;
    p[n >> 1] = c;
    p[n - 1] = c;
  };
#if defined(__x86_64__) || defined(__i386__)
  if (n < 4) {
    if (n > 0) short_run();
    return;
  }
  fill_at_least_4(p, n, fill_ink_of(c));
#else
  if (n >= 4)
    fill_at_least_4(p, n, fill_ink_of(c));
  else if (n > 0)
    short_run();
#endif
}

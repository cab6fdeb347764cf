// Fixed-point formats shared by the rasteriser, the effects and the scenes.
#pragma once
#include <cstdint>

constexpr int model_shift = 16;  // model units and span ends: 16.16
constexpr int scale_shift = 14;  // scales, rotations and line slopes: 14 fraction bits

// a * b wrapped to 32 bits, as the fixed-point code means it, without signed overflow.
inline int32_t mul_wrap(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// a + b wrapped to 32 bits, without signed overflow.
inline int32_t add_wrap(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// A model point (16.16, y up) placed in quarter pixels (y down): x_origin + (x * scale >> 14),
// y_origin - (y * scale >> 14), every product and sum wrapped to 32 bits. The scenes' transform, the
// rasteriser's inline placement and the picture images all place points by this one rule.
inline void place_point(int32_t x, int32_t y, int32_t x_origin, int32_t y_origin, int32_t scale, int32_t* sx,
                        int32_t* sy) {
  *sx = add_wrap(x_origin, mul_wrap(x, scale) >> scale_shift);
  *sy = add_wrap(y_origin, -(mul_wrap(y, scale) >> scale_shift));
}

// A quarter-pixel coordinate to the nearest pixel, halves going up: the floor of (v + 2) / 4, exact for the
// whole 32-bit range. It is the floor of (floor(v / 2) + 1) / 2, and v >> 1 leaves room for the 1.
inline int32_t quarter_to_pixel(int32_t v) { return ((v >> 1) + 1) >> 1; }

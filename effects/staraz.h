// Star field: six spinning copies of two star pictures at depths through a repeating range.
#pragma once
#include <cstdint>
#include "cgm.h"

extern cgm_picture* c1;  // "data/stara.cgm", the odd-numbered copies; null until staraz_init has loaded it
extern cgm_picture* c2;  // "data/stara2.cgm", the even-numbered copies

// What transform reads, rewritten for every copy: the angle, the rotation in 14 fraction bits
// (a = d = cosine, b = -sine, c = sine), the copy's depth 0..999 and its index 0..5.
struct staraz_state_t {
  float angel;
  int32_t a, b, c, d;
  int32_t z;
  int32_t stupid;
};
extern staraz_state_t staraz_state;

// Loads "data/stara.cgm" into c1 and then "data/stara2.cgm" into c2. Null when both loaded; otherwise the
// name of the first one refused, whose reason cgm_errorstr still holds (the second is then not loaded).
const char* staraz_init();
// Sets staraz_state as staraz does for copy i (0..5) at time t (t >= -100000).
void staraz_setup(int32_t t, int32_t i);
// Draws the six copies for time t (t >= -100000); c1 and c2 must be loaded.
void staraz(uint8_t* buffer, int32_t t);
// The star field's point transform: rotate, divide by the copy's depth (copy 5 at a fixed one), place.
void transform(int32_t x, int32_t y, int32_t* out_x, int32_t* out_y);

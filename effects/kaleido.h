// Kaleidoscope: the top-left quarter of a buffer mirrored into the other three, in place.
#pragma once
#include <cstdint>

// Mirrors the top-left quarter of a w x h buffer (320 bytes a row at most, 256 rows) into the other three;
// a size of 0 or less, or beyond the 320 x 256 chunky buffer, changes nothing.
void kaleido(uint8_t* buffer, int w, int h);

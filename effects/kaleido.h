// Kaleidoscope: the top-left quarter of a buffer mirrored into the other three, in place.
#pragma once
#include <cstdint>

// Mirrors the top-left quarter of a buffer of h rows of w bytes into the other three; a size of 0 or less,
// or a w x h beyond the chunky buffer's 81,920 bytes, changes nothing.
void kaleido(uint8_t* buffer, int w, int h);

// Kaleidoscope: the top-left quarter of a buffer mirrored into the other three, in place.
#pragma once
#include <cstdint>

void kaleido(uint8_t* buffer, int w, int h);

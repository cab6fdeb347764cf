// Dot field: discs (or holes) in 32x32 cells whose sizes follow one of six rules.
#pragma once
#include <cstdint>

void dots_init();
void dots(uint8_t* buffer, int flags, int colour, int32_t phase);

// Dot field: discs (or holes) in 32x32 cells whose sizes follow one of six rules.
#pragma once
#include <cstdint>

// circle[r][row] = {width, offset}: the span of row 0..31 of the disc of size r (radius r * 23/256).
extern uint8_t circle[256][32][2];

// Builds circle.
void dots_init();
// Draws the field: size rule flags % 128, inverse (the cell outside the disc) when bit 7 of flags is set;
// colour's low byte is written. Sizes are worked out exactly and limited to 0..255.
void dots(uint8_t* buffer, int flags, int colour, int32_t phase);

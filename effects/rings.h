// Rings: seven eccentric rings of one colour, drawn as spans with a square-root table.
#pragma once
#include <cstdint>

// skurt[i] = sqrt(i) truncated, for i = 0..89,999.
extern int16_t skurt[90000];

// Builds the square-root table.
void rings_init();
// Draws the rings for time t into rows 0..199; width below 50, mode 1 or 2 (another mode draws nothing).
// A ring whose inner radius squared would pass the root table is left out.
void rings(uint8_t* buffer, int32_t t, int width, int mode, uint8_t colour);
// Fills row y from column x1 to x2, both included, after clipping them to 0..319; y must be 0..199.
void horline(int x1, int x2, int y, uint8_t* buffer, uint8_t colour);

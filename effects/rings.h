// Rings: seven eccentric rings of one colour, drawn as spans with a square-root table.
#pragma once
#include <cstdint>

// Builds the square-root table.
void rings_init();
// Draws the rings for time t; width below 50, mode 1 or 2.
void rings(uint8_t* buffer, int32_t t, int width, int mode, uint8_t colour);

// Star field: six spinning copies of two star pictures at depths through a repeating range.
#pragma once
#include <cstdint>

// Loads "data/stara.cgm" and "data/stara2.cgm".
void staraz_init();
// Draws the six copies for time t (t >= -100000).
void staraz(uint8_t* buffer, int32_t t);

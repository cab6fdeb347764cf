// Mosaic: a buffer copied through a table that pulls block corners towards the centre.
#pragma once
#include <cstdint>

// lookup[y * 320 + x]: the source offset whose byte lands on pixel (x, y).
extern int32_t lookup[64000];

// Builds the table for n x n blocks; n is limited to 1..170, the sizes whose sources stay in rows 0..199.
void mosaic_init(int n);
// dst[i] = src[lookup[i]] for the 64,000 visible bytes; the buffers must differ.
void mosaic(const uint8_t* src, uint8_t* dst);

// Mosaic: a buffer copied through a table that pulls block corners towards the centre.
#pragma once
#include <cstdint>

// Builds the table for n x n blocks (1..170).
void mosaic_init(int n);
// dst[i] = src[lookup[i]] for the 64,000 visible bytes; the buffers must differ.
void mosaic(const uint8_t* src, uint8_t* dst);

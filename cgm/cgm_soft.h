// The picture rasteriser: triangles as spans and outlines as stacks of dots, in quarter-pixel coordinates.
#pragma once
#include <cstdint>
#include "cgm.h"

// Maps a model point (16.16, y up) to quarter pixels (y down); called for every point each time it is used.
using cgm_transform = void (*)(int32_t x, int32_t y, int32_t* out_x, int32_t* out_y);

// Draws every primitive of the picture into the 320x200 buffer; fills first, then the outline.
void cgm_render(const cgm_picture* picture, uint8_t* buffer, cgm_transform transform);

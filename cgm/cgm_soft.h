// The picture rasteriser: triangles as spans and outlines as stacks of dots, in quarter-pixel coordinates.
//
// Everything draws into the first 320 x 200 bytes of a chunky buffer and clips to them; only the low
// 8 bits of a colour are written; nothing is allocated. The placed render fills through row tables of its
// own and each mesh's room for placed points (cgm_mesh.h): one thread draws at a time.
#pragma once
#include <cstdint>
#include "cgm.h"

// Maps a model point (16.16, y up) to quarter pixels (y down).
using cgm_transform = void (*)(int32_t x, int32_t y, int32_t* out_x, int32_t* out_y);

// Draws every primitive of the picture into the 320x200 buffer; fills first, then the outline. The transform
// is called for every point each time it is used: three times a triangle, in order, and twice an outline
// segment (point i, then point i + 1), so an inner point of an outline is mapped twice.
void cgm_render(const cgm_picture* picture, uint8_t* buffer, cgm_transform transform);
// cgm_render through the placement x -> x_origin + (x * scale >> 14), y -> y_origin - (y * scale >> 14), all
// sums and products wrapped to 32 bits, without a call per point.
void cgm_render_placed(const cgm_picture* picture, uint8_t* buffer, int32_t x_origin, int32_t y_origin,
                       int32_t scale);

// Fills the triangle (x0, y0), (x1, y1), (x2, y2), quarter pixels, one span per row.
void cgm_tri(uint8_t* buffer, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
             int32_t colour);
// One segment `width` dots thick; equal endpoints give a single dot whatever the width.
void cgm_line(uint8_t* buffer, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width, int32_t colour);
// The stepping that cgm_line and the line drawings share: the endpoints must differ; width <= 0 draws nothing.
void cgm_line_steps(uint8_t* buffer, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width,
                    int32_t colour);
// cgm_line_steps's ways, apart for the tests: the inside one takes only lines of width 1 or 2 whose every dot
// lies on the buffer, the clipped one lines of width 1 or 2 with ends within 2^16 quarter pixels of 0, the
// tiny one only lines whose ends fall on one pixel of the major axis or two neighbouring ones (each true when
// it took the line), the general one every line.
bool cgm_line_inside(uint8_t* buffer, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width,
                     int32_t colour);
bool cgm_line_clipped(uint8_t* buffer, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width,
                      int32_t colour);
bool cgm_line_tiny(uint8_t* buffer, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width, int32_t colour);
void cgm_line_general(uint8_t* buffer, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width,
                      int32_t colour);
// `count` dots 4 quarter pixels apart, from (x_first, y) to the right; the ones off the buffer are skipped.
void cgm_dot_row(uint8_t* buffer, int64_t x_first, int32_t y, int64_t count, int32_t colour);
// Plots the pixel nearest to (x, y) when it lies in the buffer.
void cgm_dot(uint8_t* buffer, int32_t x, int32_t y, int32_t colour);
// Sets all 64000 bytes of the buffer to 0; the picture is not used.
void cgm_clear(const cgm_picture* picture, uint8_t* buffer);

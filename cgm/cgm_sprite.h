// A picture drawn once at one scale and then placed by whole pixels.
//
// The rasteriser draws a picture moved by 4 quarter pixels across or down as the same pixels moved by one:
// every rounding it does is to whole pixels, in quarter pixels or in 16.16, and clipping only drops pixels.
// Copies of a picture at one scale whose origins differ by multiples of 4 are therefore one image, placed.
// The image holds the pixels the picture writes, in runs along each row; every other pixel of the buffer
// keeps what it holds, as under the rasteriser.
//
//   static cgm_sprite fish;
//   cgm_render_sprite(&fish, picture, buffer, x_origin, y_origin, scale);   // as cgm_render_placed draws
#pragma once
#include <cstdint>
#include <vector>

#include "cgm.h"

struct cgm_sprite {
  // What the image was made for: the picture, the scale and the origins' place within a pixel (0..3).
  const cgm_picture* picture = nullptr;
  int32_t scale = 0, phase_x = 0, phase_y = 0;
  bool made = false;    // the fields above name what was made (an image, or that none fits)
  bool usable = false;  // an image exists; otherwise the picture is drawn by the rasteriser
  // The quarter-pixel box of the picture's points placed at the origin (phase_x, phase_y).
  int32_t box_x0 = 0, box_y0 = 0, box_x1 = 0, box_y1 = 0;
  // The image's first column and row, in pixels, for the origin (phase_x, phase_y), and its size.
  int32_t left = 0, top = 0, width = 0, height = 0;
  std::vector<uint8_t> pixels;     // width x height, row by row
  std::vector<uint16_t> runs;      // pairs (first column, length) of written pixels, row by row
  std::vector<uint32_t> row_runs;  // row r's pairs are runs[2 * row_runs[r]] .. runs[2 * row_runs[r + 1]]
};

// Draws the picture into the 320x200 buffer exactly as cgm_render_placed(picture, buffer, x_origin, y_origin,
// scale) draws it. The image is made at the first call and again whenever the picture, the scale or the
// origins' phase change; a picture too large for an image, or placed too far out, goes to the rasteriser.
void cgm_render_sprite(cgm_sprite* sprite, const cgm_picture* picture, uint8_t* buffer, int32_t x_origin,
                       int32_t y_origin, int32_t scale);

// Makes the image cgm_render_sprite would make for these arguments, drawing nothing: a later call with the
// same picture, scale and origins' phase draws from it. For making an image before it is first needed.
void cgm_sprite_prepare(cgm_sprite* sprite, const cgm_picture* picture, int32_t x_origin, int32_t y_origin,
                        int32_t scale);

// Lets go of the image: the next call makes it again (for a picture that may have been loaded anew).
void cgm_sprite_forget(cgm_sprite* sprite);

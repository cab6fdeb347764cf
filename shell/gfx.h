// Palette and placement: the index-to-pixel table, the palette halves and the scenes' point transform.
//
// Index i + 128 is the shade partner of index i: setkolor fills both halves from a picture's colours, and
// the text writer shades a pixel by setting bit 7 of its index.
#pragma once
#include <cstdint>
#include "cgm.h"
#include "cgm_sprite.h"
#include "fixed.h"

extern uint16_t plookup[256];  // palette index -> screen pixel; entries never set stay 0 (black)
extern uint32_t plookup_wide[256];  // the same pixels whole, for a screen deeper than 16 bits
extern int32_t px, py;         // picture offset from the screen centre, quarter pixels
extern int32_t skale;          // picture scale, 14 fraction bits (16384 = 1.0)

// plookup[index] = the screen surface's pixel for (r, g, b); only the low 8 bits of each count.
// The screen must be open. An index outside 0..255 sets nothing.
void gfx_setcolor(int index, int r, int g, int b);
// gfx_setcolor(first + i, rgb[3i], rgb[3i+1], rgb[3i+2]) for i < count; count <= 0 sets nothing.
void gfx_setpalette(int first, int count, const uint8_t* rgb);
// Indices 1..count get the picture's colours 1..count, indices 129..128+count their 50/50 blends with
// the tint (r, g, b); count <= 0 sets nothing.
void setkolor(const cgm_picture* picture, int r, int g, int b, int count);
// The scenes' point transform: model units to quarter pixels through px, py and skale.
void transu(int32_t x, int32_t y, int32_t* sx, int32_t* sy);
// Draws the picture as cgm_render(picture, buffer, transu) does, without a call per point.
void gfx_render(const cgm_picture* picture, uint8_t* buffer);

// gfx_render through an image of the picture kept in `sprite`: the same pixels, drawn once for copies
// that px and py move by whole pixels at one skale.
void gfx_render_sprite(cgm_sprite* sprite, const cgm_picture* picture, uint8_t* buffer);
// Makes the image gfx_render_sprite would draw from at the current px, py and skale, drawing nothing.
void gfx_prepare_sprite(cgm_sprite* sprite, const cgm_picture* picture);

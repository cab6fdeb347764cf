// Palette and placement helpers of the scenes.
#include "gfx.h"
#include "shell_state.h"
#include "cgm_soft.h"
#include <SDL.h>

uint16_t plookup[256];
uint32_t plookup_wide[256];
int32_t px, py;
int32_t skale;

void gfx_setcolor(int index, int r, int g, int b) {
  if (index < 0 || index > 255) return;  // outside the table: nothing of the palette lives there
  Uint32 pixel = SDL_MapRGB(scr->format, static_cast<Uint8>(r), static_cast<Uint8>(g), static_cast<Uint8>(b));
  plookup[index] = static_cast<uint16_t>(pixel);
  plookup_wide[index] = pixel;
}

void gfx_setpalette(int first, int count, const uint8_t* rgb) {
  for (int i = 0; i < count; i++) gfx_setcolor(first + i, rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
}

void setkolor(const cgm_picture* picture, int r, int g, int b, int count) {
  for (int i = 1; i <= count; i++) {
    uint32_t c = picture->colors[i];
    int R = (c >> 16) & 255, G = (c >> 8) & 255, B = c & 255;
    gfx_setcolor(i, R, G, B);
    gfx_setcolor(i + 128, (r + R) >> 1, (g + G) >> 1, (b + B) >> 1);
  }
}

void transu(int32_t x, int32_t y, int32_t* sx, int32_t* sy) {
  // The sums wrap like the products: an offset far outside the screen must not be undefined.
  place_point(x, y, add_wrap(px, 640), add_wrap(py, 400), skale, sx, sy);
}

void gfx_render(const cgm_picture* picture, uint8_t* buffer) {
  // transu's arithmetic, with the point mapping inlined into the rasteriser's loop.
  cgm_render_placed(picture, buffer, add_wrap(px, 640), add_wrap(py, 400), skale);
}

void gfx_render_sprite(cgm_sprite* sprite, const cgm_picture* picture, uint8_t* buffer) {
  cgm_render_sprite(sprite, picture, buffer, add_wrap(px, 640), add_wrap(py, 400), skale);
}

void gfx_prepare_sprite(cgm_sprite* sprite, const cgm_picture* picture) {
  cgm_sprite_prepare(sprite, picture, add_wrap(px, 640), add_wrap(py, 400), skale);
}

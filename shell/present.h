// Presentation: a chunky buffer through plookup onto the 320x240 screen `scr`, and, where the demo is shown
// larger, that screen copied onto the window with every pixel an exact block.
//
//   present_set_window(window, 3, x, y);   // scr is shown 3x at (x, y) of window; null: scr is the window
//   shell_present(dest);                   // every frame
#pragma once
#include <SDL.h>
#include <cstdint>

// Converts rows 0..199 of a chunky buffer through plookup into screen rows 20..219 of scr (16 bits deep, or
// 32 through plookup_wide), enlarges it onto the window when there is one, and flips.
void shell_present(const uint8_t* chunky);
// The window scr is shown in, `scale` (1..9) times as large with its top-left corner at (x, y), which must
// fit inside it; null: scr is flipped itself.
void present_set_window(SDL_Surface* window, int scale, int x, int y);

// The demo's shared state: the chunky buffers every scene draws into, the screen, the frame's clock and the
// quit flag, with the sizes of the picture and the screen.
#pragma once
#include <cstdint>
#include <SDL.h>

constexpr int chunky_w = 320, chunky_h = 200;             // the visible picture
constexpr int chunky_size = 320 * 256;                     // a chunky buffer with its undisplayed margin
constexpr int screen_w = 320, screen_h = 240, screen_top = 20;

extern uint8_t buf[chunky_size];  // every scene draws here
extern uint8_t puh[chunky_size];  // second buffer for modified copies
extern uint8_t* dest;             // presented at the end of the frame; buf unless a scene says otherwise
extern SDL_Surface* scr;          // the 320x240x16 screen
extern int32_t tid;               // milliseconds since the first row, set once per frame
extern int quit_flag;             // set by a touch or by the last scene; ends the loop after that frame

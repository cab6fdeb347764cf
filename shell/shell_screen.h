// The screen the demo is shown on: window or full screen, the enlarged window, the toggle between them and
// the window's icon.
#pragma once
#include <cstdint>

// 1 when the demo runs in a window: first argument exactly "-w", or a program name ending in 'w'.
int shell_wants_window(int argc, char** argv);
// Opens SDL and the 320x240x16 screen (window or full screen), cleared, captioned, cursor hidden.
// 0 on success; 1 after printing SDL's reason.
int shell_open_screen(int window);
// The same with only these of SDL's subsystems started (SDL_INIT_VIDEO at least): the console, which feeds
// its sound device itself, starts neither SDL's audio nor its timers.
int shell_open_screen_with(int window, uint32_t subsystems);
// The same screen on an SDL that is already initialised with video; 0, or 1 after printing SDL's reason.
// On a desktop, full screen fills the display at the largest whole scale, centred on black, without
// changing the display's mode; on the console's frame buffer it is the native 320x240 mode.
int shell_set_mode(int window);
// 1 unless the video driver is the console's frame buffer (or none is running yet).
int shell_desktop();
// Desktop only: between full screen and the window (at --scale); the picture keeps being drawn the same way.
// 0, or 1 after printing why no screen could be opened.
int shell_toggle_full_screen();

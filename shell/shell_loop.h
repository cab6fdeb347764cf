// The demo's life after start-up: the frame loop with its events, one frame drawn and presented, and the
// exit to the menu.
//
//   if (shell_startup(argc, argv)) return 1;   // loads everything, opens screen and audio, waits for row 0
//   while (!shell_frame()) {}                    // one frame: events, clock, music position, scene, present
//   return shell_exit();                         // SDL_Quit and hand over to the menu program
#pragma once
#include <cstdint>
#include <SDL.h>

// What one event does in the frame loop: 1 when it ends the demo. A touch (mouse button) always does; on a
// desktop so do Esc and the window's close request, and F or Alt+Enter toggle full screen.
int shell_handle_event(const SDL_Event& event);
// The clock starts at `start_ticks` (SDL_GetTicks of the first row); buf, the timeline and the quit flag
// are reset for the first frame.
void shell_begin(uint32_t start_ticks);
// One frame of the loop: events, shell_draw_frame at the wall clock, pacing on a desktop; returns the quit
// flag, or 1 after a stop signal.
int shell_frame();
// One frame at `now` ms since the first row, without events: dest = buf, one music position, the scene,
// presentation. The demo loop, the capture and the browser build all draw through it; returns the quit flag.
int shell_draw_frame(int32_t now);
// The same frame for a music position given by the caller (the moment being heard); returns the quit flag.
int shell_draw_frame_at(int32_t now, int32_t position);
// SDL_Quit, then replaces the process with the menu program; returns 0 when that cannot be started, and
// 128 + the signal number, without the menu, after a stop signal.
int shell_exit();

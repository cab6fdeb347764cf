// The demo's life: start-up, the frame loop, presentation of a chunky buffer, and the exit to the menu.
//
//   if (shell_startup(argc, argv)) return 1;   // loads everything, opens screen and audio, waits for row 0
//   while (!shell_frame()) {}                    // one frame: events, clock, music position, scene, present
//   return shell_exit();                         // SDL_Quit and hand over to the menu program
//
// Every start-up failure prints one line on standard error naming the file or device and what is wrong.
#pragma once
#include <cstdint>
#include <SDL.h>
#include "present.h"

constexpr int chunky_w = 320, chunky_h = 200;             // the visible picture
constexpr int chunky_size = 320 * 256;                     // a chunky buffer with its undisplayed margin
constexpr int screen_w = 320, screen_h = 240, screen_top = 20;

extern uint8_t buf[chunky_size];  // every scene draws here
extern uint8_t puh[chunky_size];  // second buffer for modified copies
extern uint8_t* dest;             // presented at the end of the frame; buf unless a scene says otherwise
extern SDL_Surface* scr;          // the 320x240x16 screen
extern int32_t tid;               // milliseconds since the first row, set once per frame
extern int quit_flag;             // set by a touch or by the last scene; ends the loop after that frame

// 1 when the demo runs in a window: first argument exactly "-w", or a program name ending in 'w'.
int shell_wants_window(int argc, char** argv);
// Opens SDL and the 320x240x16 screen (window or full screen), cleared, captioned, cursor hidden.
// 0 on success; 1 after printing SDL's reason.
int shell_open_screen(int window);
// The same screen on an SDL that is already initialised with video; 0, or 1 after printing SDL's reason.
// On a desktop, full screen fills the display at the largest whole scale, centred on black, without
// changing the display's mode; on the console's frame buffer it is the native 320x240 mode.
int shell_set_mode(int window);
// 1 unless the video driver is the console's frame buffer (or none is running yet).
int shell_desktop();
// Desktop only: between full screen and the window (at --scale); the picture keeps being drawn the same way.
// 0, or 1 after printing why no screen could be opened.
int shell_toggle_full_screen();
// What one event does in the frame loop: 1 when it ends the demo. A touch (mouse button) always does; on a
// desktop so do Esc and the window's close request, and F or Alt+Enter toggle full screen.
int shell_handle_event(const SDL_Event& event);
// Loads the line drawings, the pictures and the font and builds the effect tables, in the demo's order;
// 0 on success; 1 after printing which file failed.
int shell_load();
// Reads data/da_zoot.mod whole (up to 1,000,000 bytes) and hands it to mzx_get; the music driver must be
// initialised. 0 on success; 1 after printing what is wrong with the file.
int shell_load_music();
// The whole start-up in its fixed order, ending at the first row of the music; 0 ok, 1 failed (printed).
// It is shell_prepare, a wait until shell_first_row_reached, then shell_begin.
int shell_startup(int argc, char** argv);
// The name that start-up messages begin with ("jiverocket" unless set).
void shell_set_program_name(const char* name);
// Prints "NAME: what: why" on standard error, NAME as set above; gives 1.
int shell_fail(const char* what, const char* why);
// Start-up up to a playing music driver: loading, screen, then shell_start_music; 0 ok, 1 failed (printed).
int shell_prepare(int argc, char** argv);
// The music driver on the 44,100 Hz device (the silent one, with a message, when audio cannot be opened),
// the module handed over, playback started; SDL must be initialised. 0 ok, 1 failed (printed).
int shell_start_music();
// The silent device in place of sound, the module handed over and started: the demo keeps its time
// without sound (after mzx_close of a device that cannot play). 0 ok, 1 failed (printed).
int shell_start_music_silently();
// 1 once the audio side has entered the module's first row; never blocks.
int shell_first_row_reached();
// Waits, yielding, until the first row or for bound_ms at most (or until a stop signal); 1 reached, 0 not.
int shell_wait_first_row(uint32_t bound_ms);
// shell_wait_first_row, and when the device never called back, the silent device in its place (one line
// says so) and the wait again, for 30 s at most. 0 at the first row (or on a stop signal); 1 after printing what failed.
int shell_settle_first_row(uint32_t bound_ms);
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
// The moment the listener hears while `ahead` samples of what the callback handed out are still to reach
// the speaker: its time since the first row and its music position (never earlier than the first row, never
// before the moment last given). For a front end that knows how much it has queued (the browser, the desktop).
void shell_heard_moment(uint32_t ahead, int32_t* now, int32_t* position);
// SDL_Quit, then replaces the process with the menu program; returns 0 when that cannot be started, and
// 128 + the signal number, without the menu, after a stop signal.
int shell_exit();

// What the demo needs from the machine it runs on, beyond SDL: its command line, a display, the signals that
// stop it, the folder that holds data/, and frame pacing where the screen's flip does not wait.
//
//   int r = shell_parse_options(argc, argv);   // -1: run the demo; otherwise exit with r (usage, version, error)
//   shell_catch_signals();                     // before SDL starts, so that SDL leaves the handlers alone
//   if (shell_check_display()) return 1;       // no display and no driver chosen: one line, no text-mode driver
#pragma once
#include <cstdint>

extern int shell_scale;  // window enlargement, 1..8 (--scale N or JR_SCALE); above 1 the demo runs in a window
// --scale fit (or JR_SCALE=fit): the demo runs in a window whose scale the screen decides once SDL is up
// (shell_fit_scale of shell_work_area); shell_scale stays 1 until then.
extern bool shell_scale_fit;
// Milliseconds the system's sound path holds after SDL's own buffer (--latency MS or JR_LATENCY_MS, 0..1000):
// the picture waits that much longer for the sound it shows.
extern int shell_latency_ms;

// Reads --help/-h, --version, --scale N|fit and --latency MS (also --scale=N, --latency=MS, and JR_SCALE and
// JR_LATENCY_MS in the environment, read only for an option the command line leaves out and never before
// --help or --version); every other argument is left to the window rule. -1 to go on; 0 after printing
// usage or version; 1 after printing what is wrong with a value.
int shell_parse_options(int argc, char** argv);
// Keeps ALSA's library from printing its probe's errors on stderr (SDL opens the sound through it where it
// is installed); what becomes of the sound is still said in the demo's own line. Call before SDL_Init.
void shell_quiet_sound_library();
// The largest whole scale (1..8) whose window, with a title bar and a frame, fits a free area of
// area_w x area_h pixels; 1 when none does or the area is unknown (0).
int shell_fit_scale(int area_w, int area_h);
// The desktop's free area once SDL's video is up: the X window manager's work area when it names one, else
// the display's size (as SDL reported it before the first mode) less a panel; 0 x 0 when neither is known.
void shell_work_area(int display_w, int display_h, int* area_w, int* area_h);
// The whole decimal number `text` spells (digits only) when it lies in low..high (0 <= low <= high), else -1.
int64_t shell_whole_number(const char* text, int64_t low, int64_t high);
// SIGINT and SIGTERM stop the frame loop and end the demo without the hand-over to the menu program.
void shell_catch_signals();
// The signal that asked the demo to stop, or 0.
int shell_caught_signal();
// 0 when SDL may pick its video driver: the user chose one (SDL_VIDEODRIVER), there is an X display, or a
// frame buffer device; 1 after saying there is no display (the text-mode drivers are never let in).
int shell_check_display();
// 1 when the running video driver draws in a text terminal (the user must have chosen it).
int shell_text_mode_driver(const char* name);
// Makes the folder that holds data/ the current one: the current folder, else the program's own folder,
// else ../share/jiverocket beside it (an unpacked archive), else the installed data folder. A data/ with none
// of the demo's files is passed over; one with only some of them ends the search, named as incomplete.
// 0 ok; 1 after one line (the folders searched, or what is wrong) after `program`'s name.
int shell_find_data(const char* program);
// Sleeps so that frames come no faster than one per 1000/60 ms where the video driver's flip does not wait
// for the display (desktops, the dummy driver); the console's frame buffer is left unpaced. `now` is
// SDL_GetTicks.
void shell_pace(uint32_t now);

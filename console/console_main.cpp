// The console's entry: the demo on one thread, its sound mixed from the frame loop into /dev/dsp (the old-ABI
// kernel's C library can start no second thread), the touch screen read beside SDL's own events.
#include "console_sound.h"
#include "console_touch.h"
#include "shell_state.h"
#include "shell_fail.h"
#include "shell_screen.h"
#include "shell_startup.h"
#include "shell_heard.h"
#include "shell_loop.h"
#include "shell_timing.h"
#include "host.h"
#include "cool_mzx.h"
#include <SDL.h>
#include <csignal>
#include <cstdlib>

namespace {
constexpr uint32_t first_row_wait_ms = 2000;

// The sound the wall clock or the device asks for, then the picture of the moment being heard.
int console_frame() {
  console_touch_poll();
  SDL_Event event;
  while (SDL_PollEvent(&event) > 0)
    if (shell_handle_event(event)) quit_flag = 1;
  console_sound_pump(SDL_GetTicks());
  int32_t now = 0, m = 0;
  shell_heard_moment(console_sound_ahead(), &now, &m);
  const int quit = shell_draw_frame_at(now, m);
  if (!quit) {
    console_sound_pump(SDL_GetTicks());  // a frame that took long leaves the device's queue low
    shell_pace(SDL_GetTicks());
  }
  return quit || shell_caught_signal();
}

// Loading, the screen (SDL's video alone: no audio thread, no timer), the driver in its offline mode with
// the module handed over, the sound and the touch screen opened; then the wait for the first row, which the
// first sound mixed plays. 0 ok; 1 failed (printed).
int console_startup(int argc, char** argv) {
  if (shell_load()) return 1;
  if (shell_open_screen_with(shell_wants_window(argc, argv), SDL_INIT_VIDEO)) return 1;
  if (console_touch_open(std::getenv("JR_TOUCH"))) return 1;
  mzx_open_offline(44100, shell_tick_rate);
  if (shell_load_music()) return 1;
  console_sound_open(std::getenv("JR_DSP"));
  const uint32_t since = SDL_GetTicks();
  console_sound_start(since);
  while (!shell_first_row_reached()) {
    if (shell_caught_signal()) return 0;
    console_sound_pump(SDL_GetTicks());
    if (shell_first_row_reached()) break;
    // A device that has no room for the first tick's sound within this long will not play the demo.
    if (SDL_GetTicks() - since >= first_row_wait_ms) console_sound_give_up("takes no sound", SDL_GetTicks());
    SDL_Delay(1);
  }
  shell_begin(SDL_GetTicks());
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  if (int r = shell_parse_options(argc, argv); r >= 0) return r;
  shell_catch_signals();
  // A pipe named for the sound whose reader goes away fails its writes, which then end the sound alone.
  std::signal(SIGPIPE, SIG_IGN);
  if (shell_check_display()) return 1;
  if (console_startup(argc, argv)) return 1;
  if (!shell_caught_signal())
    while (!console_frame()) {
    }
  console_sound_pump(SDL_GetTicks());  // the stream runs to the hand-over
  console_sound_close();
  console_touch_close();
  return shell_exit();
}

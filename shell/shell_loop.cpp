// The frame loop: events, the clock, one frame drawn and presented, pacing, and the exit to the menu program.
#include "shell_loop.h"
#include "shell_state.h"
#include "shell_screen.h"
#include "shell_heard.h"
#include "host.h"
#include "present.h"
#include "timeline.h"
#include "cool_mzx.h"
#include <SDL.h>
#include <cstring>
#include <unistd.h>

namespace {
constexpr const char* menu_dir = "/usr/gp2x";
constexpr const char* menu_program = "/usr/gp2x/gp2xmenu";

Uint32 start_ticks;
}  // namespace

int shell_handle_event(const SDL_Event& event) {
  if (event.type == SDL_MOUSEBUTTONDOWN) return 1;
  // On the console a touch is the only way out; a desktop window also closes as windows do.
  if (!shell_desktop()) return 0;
  if (event.type == SDL_QUIT) return 1;
  if (event.type != SDL_KEYDOWN) return 0;
  const SDLKey key = event.key.keysym.sym;
  if (key == SDLK_ESCAPE) return 1;
  if (key == SDLK_f || (key == SDLK_RETURN && (event.key.keysym.mod & KMOD_ALT))) {
    if (shell_toggle_full_screen()) return 1;  // no screen left to show the demo on
  }
  return 0;
}

void shell_begin(uint32_t ticks) {
  start_ticks = ticks;
  shell_heard_restart();
  std::memset(buf, 127, chunky_w * chunky_h);
  timeline_reset();
  quit_flag = 0;
}

int shell_draw_frame(int32_t now) { return shell_draw_frame_at(now, mzx_position()); }

int shell_draw_frame_at(int32_t now, int32_t m) {
  dest = buf;
  tid = now;
  timeline(m, tid);
  shell_present(dest);
  return quit_flag;
}

int shell_frame() {
  SDL_Event event;
  while (SDL_PollEvent(&event) > 0)
    if (shell_handle_event(event)) quit_flag = 1;
  const uint32_t ticks = SDL_GetTicks();
  int32_t now = static_cast<int32_t>(ticks - start_ticks), m = mzx_position();
  shell_heard_desktop(&now, &m);
  int quit = shell_draw_frame_at(now, m);
  if (!quit) shell_pace(SDL_GetTicks());
  return quit || shell_caught_signal();
}

int shell_exit() {
  SDL_Quit();
  // A stop asked for by a signal is not the end of the demo: no menu, and the status says which signal.
  if (int signal = shell_caught_signal()) return 128 + signal;
  if (chdir(menu_dir) != 0) {
    // Where there is no menu directory there is no menu program either; execl says so below.
  }
  execl(menu_program, menu_program, static_cast<char*>(nullptr));
  return 0;
}

// The browser's entry point: the page's own frame loop drives the demo, started and ended by clicks.
//
// A page may not block, so the desktop's loop becomes one call per animation frame that does what is due
// in the demo's present state. Sound may start only after a click, and that click is also what starts the
// music and its clock, so the scenes keep in step with the music however long the page waited for it.
#include "cool_mzx.h"
#include "main.h"
#include <SDL.h>
#include <emscripten.h>
#include <cstdint>

namespace {
// What the page shows: a call to click, the music starting, the demo, the end with a call to play again.
enum web_state : int { waiting_for_click = 0, starting = 1, playing = 2, ended = 3 };

web_state state = waiting_for_click;
uint32_t frames_drawn;   // frames presented since the last start
int32_t frame_position;  // the music position the last frame was drawn for
double frame_ms;         // time spent in the frames since the last start, for the test's speed figure

// The page's script shows each state; it may be absent (a page of one's own).
EM_JS(void, web_show_state, (int s), {
  if (Module['onDemoState']) Module['onDemoState'](s);
});

void enter(web_state s) {
  state = s;
  web_show_state(s);
}

// 1 when a click came in since the last look; everything else the queue holds is read and dropped.
int clicked() {
  int click = 0;
  SDL_Event event;
  while (SDL_PollEvent(&event) > 0)
    if (event.type == SDL_MOUSEBUTTONDOWN) click = 1;
  return click;
}

// The driver starts afresh on every start (mzx_init owes nothing from a run before); the module is read
// again, since the loader converts its image in place.
void start_music() {
  frames_drawn = 0;
  frame_ms = 0;
  if (shell_start_music()) {
    enter(ended);
    return;
  }
  enter(starting);
}

void web_iteration() {
  // The browser's SDL has no repeating timer: the silent device's ticks that the clock made due run here.
  mzx_poll();
  switch (state) {
    case waiting_for_click:
    case ended:
      if (clicked()) start_music();
      return;
    case starting:
      // Clicks made while the music starts stay queued: as on the console, one ends the demo on its first frame.
      if (!shell_first_row_reached()) return;
      shell_begin(SDL_GetTicks());
      enter(playing);
      [[fallthrough]];
    case playing:
      frames_drawn++;
      // The audio callback runs on this thread between frames, so this is the value the frame reads.
      frame_position = mzx_position();
      double begun = emscripten_get_now();
      int quit = shell_frame();
      frame_ms += emscripten_get_now() - begun;
      if (quit) {
        mzx_close();
        enter(ended);
      }
      return;
  }
}
}  // namespace

// What the page and its test read of the demo: the state above, and for the frame last presented its
// music position, its time since the first row, its number since the start, and the milliseconds all
// frames since the start took to draw and present.
extern "C" {
EMSCRIPTEN_KEEPALIVE int web_state_now() { return state; }
EMSCRIPTEN_KEEPALIVE int32_t web_position() { return frame_position; }
EMSCRIPTEN_KEEPALIVE int32_t web_tid() { return tid; }
EMSCRIPTEN_KEEPALIVE uint32_t web_frames() { return frames_drawn; }
EMSCRIPTEN_KEEPALIVE double web_frame_ms() { return frame_ms; }
}

int main() {
  shell_set_program_name("jiverocket");
  if (shell_load() || shell_open_screen(1)) return 1;
  enter(waiting_for_click);
  // The browser paces the frames (0: every animation frame); main never returns, so all state is static.
  emscripten_set_main_loop(web_iteration, 0, 1);
  return 0;
}

// The browser's entry point: the page's own frame loop drives the demo, started and ended by a click or a key.
//
// A page may not block, so the desktop's loop becomes one call per animation frame that does what is due
// in the demo's present state. Sound may start only after a gesture, and that gesture is also what starts
// the music and its clock. Each frame shows the moment that will be heard when it is shown, one animation
// frame later: Web Audio schedules every buffer the callback hands out at a known time of its own clock, so
// what is still ahead of the speaker is known.
#include "cool_mzx.h"
#include "shell_state.h"
#include "shell_fail.h"
#include "shell_screen.h"
#include "shell_startup.h"
#include "shell_heard.h"
#include "shell_loop.h"
#include <SDL.h>
#include <emscripten.h>
#include <cstdint>

namespace {
// What the page shows: a call to click, the music starting, the demo, the end with a call to play again.
enum web_state : int { waiting_for_click = 0, starting = 1, playing = 2, ended = 3 };

// A browser that keeps its audio context suspended after the gesture lets no sound out; by then it has had
// far longer than the moment a running context needs to start.
constexpr uint32_t blocked_after_ms = 1500;

web_state state = waiting_for_click;
uint32_t frames_drawn;   // frames presented since the last start
int32_t frame_position;  // the music position the last frame was drawn for
double frame_ms;         // time spent in the frames since the last start, for the test's speed figure
uint32_t started_ticks;  // SDL_GetTicks of the gesture that started the music
uint32_t clock_ticks;    // SDL_GetTicks of the first row: the silent device's clock counts from it

// The page's script shows each state and each line the demo has to say; it may be absent (a page of one's own).
EM_JS(void, web_show_state, (int s), {
  if (Module['onDemoState']) Module['onDemoState'](s);
});
EM_JS(void, web_show_line, (const char* text), {
  if (Module['onDemoLine']) Module['onDemoLine'](UTF8ToString(text));
});

// 1 while the browser's SDL has an audio context that plays, 0 when it has one that does not (yet).
EM_JS(int, web_audio_running, (), {
  return typeof SDL != 'undefined' && SDL.audioContext && SDL.audioContext['state'] == 'running' ? 1 : 0;
});

// Seconds of what the callback handed out that the speaker has still to play: every buffer starts at
// SDL.audio.nextPlayTime of the one before, so the last ends there; the context's output latency (its base
// latency where it does not say) lies between its clock and the speaker.
EM_JS(double, web_audio_ahead, (), {
  if (typeof SDL == 'undefined' || !SDL.audio || !SDL.audioContext) return 0;
  var context = SDL.audioContext;
  var latency = typeof context['outputLatency'] == 'number' ? context['outputLatency'] : (context['baseLatency'] || 0);
  return Math.max(0, SDL.audio.nextPlayTime - context['currentTime']) + latency;
});

// Seconds between animation frames: the median of the last 15 gaps between the frames' timestamps (the
// document timeline's time, which in an animation frame is that frame's requestAnimationFrame time), 1/60
// until there are 5. A frame drawn now reaches the screen about that much later. Called once a frame.
EM_JS(double, web_frame_interval, (), {
  var now = document.timeline && typeof document.timeline.currentTime == 'number' ? document.timeline.currentTime
                                                                                 : performance.now();
  var t = Module['frameTiming'] || (Module['frameTiming'] = { last: 0, gaps: [] });
  var gap = now - t.last;
  if (t.last && gap > 0 && gap < 100) {
    t.gaps.push(gap);
    if (t.gaps.length > 15) t.gaps.shift();
  }
  t.last = now;
  if (t.gaps.length < 5) return 1 / 60;
  var sorted = t.gaps.slice().sort(function (a, b) { return a - b; });
  return sorted[sorted.length >> 1] / 1000;
});

void enter(web_state s) {
  state = s;
  web_show_state(s);
}

// 1 when a click, Enter or Space came in since the last look; everything else the queue holds is dropped.
int gesture() {
  int given = 0;
  SDL_Event event;
  while (SDL_PollEvent(&event) > 0) {
    if (event.type == SDL_MOUSEBUTTONDOWN) given = 1;
    if (event.type == SDL_KEYDOWN) {
      const SDLKey key = event.key.keysym.sym;
      if (key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_SPACE) given = 1;
    }
  }
  return given;
}

// The driver starts afresh on every start (mzx_init owes nothing from a run before); the module is read
// again, since the loader converts its image in place.
void start_music() {
  frames_drawn = 0;
  frame_ms = 0;
  web_show_line("");
  started_ticks = SDL_GetTicks();
  if (shell_start_music()) {
    enter(ended);
    return;
  }
  if (!mzx_output_rate()) web_show_line("this browser has no sound for the page; playing on without it");
  enter(starting);
}

// The moment this frame shows: the one that will be heard when it reaches the screen, an animation frame
// after it is drawn (what is ahead of the speaker less one frame interval), or on the silent device the wall
// clock and the position the ticks have reached, which is all there is to hear.
void frame_moment(int32_t* now, int32_t* position) {
  const double interval = web_frame_interval();
  if (const int rate = mzx_output_rate()) {
    const double ahead = (web_audio_ahead() - interval) * rate;
    shell_heard_moment(ahead > 0 ? static_cast<uint32_t>(ahead) : 0, now, position);
    return;
  }
  *now = static_cast<int32_t>(SDL_GetTicks() - clock_ticks);
  *position = mzx_position();
}

void web_iteration() {
  // The browser's SDL has no repeating timer: the silent device's ticks that the clock made due run here.
  mzx_poll();
  switch (state) {
    case waiting_for_click:
    case ended:
      if (gesture()) start_music();
      return;
    case starting:
      // Gestures made while the music starts stay queued: as on the console, one ends the demo on its first frame.
      if (mzx_output_rate() && !web_audio_running()) {
        if (SDL_GetTicks() - started_ticks < blocked_after_ms) return;
        shell_fail("no sound", "sound is blocked by the browser; playing on without it");
        web_show_line("sound is blocked by the browser; playing on without it");
        mzx_close();
        if (shell_start_music_silently()) {
          enter(ended);
          return;
        }
      }
      if (!shell_first_row_reached()) return;
      clock_ticks = SDL_GetTicks();
      shell_begin(clock_ticks);
      enter(playing);
      [[fallthrough]];
    case playing: {
      frames_drawn++;
      if (gesture()) quit_flag = 1;
      int32_t now = 0;
      double begun = emscripten_get_now();
      frame_moment(&now, &frame_position);
      int quit = shell_draw_frame_at(now, frame_position);
      frame_ms += emscripten_get_now() - begun;
      if (quit) {
        mzx_close();
        enter(ended);
      }
      return;
    }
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
  // The poster under "click to start" is the demo's own first frame; shell_begin readies the scenes for
  // it, and readies them again for the real start.
  shell_begin(0);
  shell_draw_frame_at(0, 0);
  enter(waiting_for_click);
  // The browser paces the frames (0: every animation frame); main never returns, so all state is static.
  emscripten_set_main_loop(web_iteration, 0, 1);
  return 0;
}

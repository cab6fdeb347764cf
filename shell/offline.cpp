// The demo on a virtual clock: start-up without audio or timers, sound by hand, frames at their own moments.
#include "offline.h"
#include "cool_mzx.h"
#include "shell_state.h"
#include "shell_fail.h"
#include "shell_screen.h"
#include "shell_startup.h"
#include "shell_timing.h"
#include "shell_loop.h"
#include <SDL.h>

namespace {
uint64_t samples_out;
int16_t block[offline_buffer];
}  // namespace

int shell_prepare_offline() {
  if (shell_load()) return 1;
  // The palette goes through the screen's own format, so the screen is opened as the demo opens it, but
  // without audio or timers: nothing runs on another thread.
  if (SDL_Init(SDL_INIT_VIDEO) < 0) return shell_fail("SDL_Init", SDL_GetError());
  if (shell_set_mode(1)) return 1;
  const SDL_PixelFormat* f = scr->format;
  if (f->BytesPerPixel != 2 || f->Rmask != 0xF800 || f->Gmask != 0x07E0 || f->Bmask != 0x001F)
    return shell_fail("the screen", "is not RGB565");
  mzx_open_offline(offline_rate, shell_tick_rate);
  samples_out = 0;
  return shell_load_music();
}

bool shell_offline_render(int count, const offline_hooks* hooks) {
  if (hooks->before_sound) hooks->before_sound(hooks->context);
  mzx_render(reinterpret_cast<uint8_t*>(block), count);
  samples_out += static_cast<uint64_t>(count);
  return !hooks->sound || hooks->sound(hooks->context, block, count);
}

bool shell_offline_sound_to(uint64_t samples, const offline_hooks* hooks) {
  while (samples_out < samples)
    if (!shell_offline_render(offline_buffer, hooks)) return false;
  return true;
}

int shell_offline_frame(uint64_t frame, int fps, const offline_hooks* hooks) {
  const uint64_t rate_fps = static_cast<uint64_t>(fps);
  // The callback runs ahead of the picture, as SDL's does: the buffer that holds the frame's moment is out,
  // and the frame shows the music position played at its own sample.
  const uint64_t at = frame * offline_rate / rate_fps;
  if (!shell_offline_sound_to(at + 1, hooks)) return -1;
  const int32_t m = mzx_position_at(static_cast<uint32_t>(at));
  if (hooks->wants_frame && !hooks->wants_frame(hooks->context, frame, m)) return 0;
  if (hooks->before_frame) hooks->before_frame(hooks->context);
  return shell_draw_frame_at(static_cast<int32_t>(frame * 1000 / rate_fps), m) ? 1 : 0;
}

uint64_t shell_offline_samples() { return samples_out; }

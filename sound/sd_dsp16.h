// The SDL audio device: mono S16LSB at 44,100 Hz or U8 at lower rates, 2048-sample buffers, the caller's callback.
#pragma once
#include <SDL.h>

// SDL's audio callback: fill len bytes of stream; SDL 1.2 names no type for it.
using sd_dsp16_callback = void (*)(void* userdata, Uint8* stream, int len);

// Opens SDL audio (paused) at `rate` with `callback` (given null userdata) and fills the device table; 1 on
// success, 0 with "SDL audio error" in sd_errorstr and the table untouched on failure. SDL_Init(SDL_INIT_AUDIO)
// should have run.
int sd_dsp16_init(int rate, sd_dsp16_callback callback);
// The audio format last handed to SDL_OpenAudio (SDL has filled in its silence and size), for inspection.
const SDL_AudioSpec& sd_dsp16_wanted();

// The SDL audio device: mono S16LSB at 44,100 Hz or U8 at lower rates, 2048-sample buffers, the driver's callback.
#pragma once
#include <SDL.h>

// Opens SDL audio (paused) at `rate` and fills the device table; 1 on success, 0 with "SDL audio error"
// in sd_errorstr and the table untouched on failure. SDL_Init(SDL_INIT_AUDIO) should have run.
int sd_dsp16_init(int rate);
// The audio format last handed to SDL_OpenAudio (SDL has filled in its silence and size), for inspection.
const SDL_AudioSpec& sd_dsp16_wanted();

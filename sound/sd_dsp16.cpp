// The SDL audio device: opens SDL 1.2 audio with the callback its caller hands it and leads the mixer to its rate.
#include "sd_dsp16.h"

#include "sd_main.h"
#include "sd_mix.h"

constexpr int sixteen_bit_rate = 44100;  // this rate and above get signed 16-bit output, below it 8-bit
constexpr Uint16 buffer_samples = 2048;

static int basefreq = 44100;
static SDL_AudioSpec wanted;

static void dsp16_init() { sd_mix_init(basefreq); }
// Output starts and stops with the driver's pausing of SDL audio, so these have nothing to do.
static void dsp16_start() {}
static void dsp16_stop() {}
static void dsp16_shutdown() { SDL_CloseAudio(); }

static int dsp16_initcard(int rate, sd_dsp16_callback callback) {
  basefreq = rate;
  wanted = SDL_AudioSpec{};
  wanted.freq = rate;
  wanted.format = rate >= sixteen_bit_rate ? AUDIO_S16LSB : AUDIO_U8;
  wanted.channels = 1;
  wanted.samples = buffer_samples;
  wanted.callback = callback;
  wanted.userdata = nullptr;
  // With no obtained format SDL converts to whatever the hardware takes, so the callback always sees this format.
  return SDL_OpenAudio(&wanted, nullptr) >= 0 ? 1 : 0;
}

const SDL_AudioSpec& sd_dsp16_wanted() { return wanted; }

int sd_dsp16_init(int rate, sd_dsp16_callback callback) {
  if (!dsp16_initcard(rate, callback)) {
    sd_errorstr = "SDL audio error";
    return 0;
  }
  sd_init = dsp16_init;
  sd_start = dsp16_start;
  sd_stop = dsp16_stop;
  sd_shutdown = dsp16_shutdown;
  sd_mix_setfunctions();
  sd_devicename = "SDL audio";
  return 1;
}

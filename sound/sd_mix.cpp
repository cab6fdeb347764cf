// The software mixer (placeholder until the real one lands: renders silence).
#include "sd_mix.h"
#include <cstring>

int sd_mix_rate = 44100;
int sd_mix_interpolation = 0;

void sd_mix_init(int rate) { sd_mix_rate = rate; }
void sd_mix_setfunctions() {}
void sd_mix_mono(void* out, int count, int sixteen) { std::memset(out, sixteen ? 0 : 128, sixteen ? 2 * count : count); }
void sd_mix_stereo(void* out, int count, int sixteen) { std::memset(out, sixteen ? 0 : 128, sixteen ? 4 * count : 2 * count); }

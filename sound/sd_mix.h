// The software mixer: 32 sample-playing channels rendered into mono or stereo, 16-bit signed or 8-bit unsigned.
#pragma once
#include <cstdint>

extern int sd_mix_rate;           // output rate in Hz used when a period is set; 44100 until sd_mix_init
extern int sd_mix_interpolation;  // nonzero selects the interpolating mixers; 0 unless a caller sets it

// Resets both channel banks and the sample table and sets the output rate.
void sd_mix_init(int rate);
// Installs the mixer's channel operations into the sound device table.
void sd_mix_setfunctions();
// Renders count (0..20480) mono samples; sixteen != 0: signed 16-bit native order, else unsigned 8-bit.
void sd_mix_mono(void* out, int count, int sixteen);
// Renders count (0..10240) stereo frames, left then right, same formats.
void sd_mix_stereo(void* out, int count, int sixteen);

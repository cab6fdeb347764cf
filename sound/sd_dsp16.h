// The SDL audio device: mono S16LSB at 44,100 Hz or U8 at lower rates, 2048-sample buffers, the driver's callback.
#pragma once

// Opens SDL audio (paused) at `rate` and fills the device table; 1 on success, 0 with "SDL audio error"
// in sd_errorstr and the table untouched on failure.
int sd_dsp16_init(int rate);

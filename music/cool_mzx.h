// The music driver: device choice, module hand-over, tick scheduling in the audio callback, music position.
#pragma once
#include <cstdint>

// Writes an empty line, reads one word from standard input ("0" silent, "1" 22,050 Hz 8-bit, "2" 44,100 Hz
// 16-bit) and opens that device; 1 ready, 0 failed (no word, unknown word, or the SDL device would not open).
int mzx_init();
// Hands the module image (size bytes, two more readable after it, kept unchanged while the music plays) to
// the loader and resets the replayer; 1 taken, 0 refused (the reason is in pt_errorstr).
int mzx_get(uint8_t* image, int32_t size);
// Starts playback at hz (1..1000) replayer ticks a second.
void mzx_start(int hz);
// Song position x 100 + row, one consistent value; -37 between mzx_get and the first tick.
int32_t mzx_position();

// The SDL audio callback: renders len bytes of output, running replayer ticks of 938 (or 469) samples.
void mix_newhand(void* userdata, uint8_t* out, int len);

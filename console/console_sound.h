// The console's sound without a second thread: the music driver's offline mode mixed from the main loop and
// written to the sound device (or a file) as far as it takes without blocking.
//
//   console_sound_open(std::getenv("JR_DSP"));   // after mzx_open_offline and the module's hand-over
//   console_sound_start(SDL_GetTicks());
//   each frame: console_sound_pump(SDL_GetTicks()); shell_heard_moment(console_sound_ahead(), &now, &m);
//   console_sound_close();                       // before the hand-over to the menu
#pragma once
#include <cstdint>

// Where the mixed sound goes: an OSS device (its queue kept full), a file or pipe (written as the wall clock
// plays it, 16-bit mono at 44,100 Hz), or nowhere (mixed as the wall clock plays it and dropped).
enum class console_sink { device, stream, none };

// Opens `path` (null or empty: /dev/dsp) for the sound. A device that takes 16-bit sound at 44,100 Hz
// becomes the device sink with a short queue; a regular file (a new or empty one: one that holds data is
// left alone), a pipe or anything whose ioctls fail becomes the stream sink; no usable path gives one line
// on standard error and the silent sink. Never fails.
console_sink console_sound_open(const char* path);
// The wall clock that the stream and silent sinks follow starts at `ticks` (SDL_GetTicks).
void console_sound_start(uint32_t ticks);
// Mixes and writes what the sink takes at `ticks` without blocking: the device as much as its queue has room
// for, the others up to (ticks - start) x 44,100 / 1000 samples. A write that fails for good: one line, then
// the silent sink.
void console_sound_pump(uint32_t ticks);
// Samples mixed that the listener has not heard yet: what waits to be written and what the device still
// holds (its reported delay, or its queued fragments); 0 for the stream and silent sinks.
uint32_t console_sound_ahead();
// Samples mixed since console_sound_start.
uint64_t console_sound_mixed();
// The sink in use.
console_sink console_sound_sink();
// Gives up a device that takes no sound: one line saying `why`, then the silent sink, whose wall clock goes
// on from the samples mixed so far at `ticks`.
void console_sound_give_up(const char* why, uint32_t ticks);
// Closes the device or file; the sink becomes the silent one.
void console_sound_close();

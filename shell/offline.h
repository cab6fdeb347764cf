// The demo on a virtual clock: the sound rendered by hand in the audio device's own buffers, each frame drawn
// at its own moment, the same bytes on every run. The capture program, the instruction-count driver and the
// tests all step through here.
//
//   if (shell_prepare_offline()) return 1;   // loading, screen, the driver in its offline mode
//   shell_begin(0);
//   for (uint64_t f = 0; shell_offline_frame(f, 50, &hooks) == 0; f++) {}
#pragma once
#include <cstdint>

constexpr int offline_rate = 44100;    // the virtual clock renders as the 44,100 Hz 16-bit device does
constexpr int offline_buffer = 2048;   // samples a buffer, as SDL asks of the device's callback
// A module that never ends the demo stops a run on the virtual clock here: 30 minutes of music.
constexpr uint64_t offline_limit_ms = 1800000;

// What a front end does around the steps; every member may be left null.
struct offline_hooks {
  void* context = nullptr;
  // Right before each buffer of sound is rendered.
  void (*before_sound)(void* context) = nullptr;
  // Each buffer as rendered: `count` signed 16-bit samples; false stops the step.
  bool (*sound)(void* context, const int16_t* samples, int count) = nullptr;
  // Once a frame's sound is out, with the music position it would show: false leaves the frame undrawn.
  bool (*wants_frame)(void* context, uint64_t frame, int32_t position) = nullptr;
  // Right before the frame is drawn.
  void (*before_frame)(void* context) = nullptr;
};

// Loading, the screen on an SDL without audio or timers (RGB565, as the console's), and the music driver in
// its offline mode with the module handed over. 0 ok, 1 failed (printed).
int shell_prepare_offline();
// One step: whole buffers of sound until the output has passed frame f's sample (f x 44,100 / fps), then the
// frame drawn at f x 1000 / fps ms. 1 when the demo ended with this frame, 0 when it goes on (or the frame was
// not wanted), -1 when the sound hook refused a buffer.
int shell_offline_frame(uint64_t frame, int fps, const offline_hooks* hooks);
// Whole buffers until at least `samples` samples are out; false when the sound hook refused one.
bool shell_offline_sound_to(uint64_t samples, const offline_hooks* hooks);
// One callback of `count` samples (1..2048), for a caller that cuts the output elsewhere than at buffers;
// false when the sound hook refused it.
bool shell_offline_render(int count, const offline_hooks* hooks);
// Samples rendered since shell_prepare_offline.
uint64_t shell_offline_samples();

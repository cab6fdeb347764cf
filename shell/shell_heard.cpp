// The heard clock: samples handed out less those still ahead of the speaker, as a time and a music position.
#include "shell_heard.h"
#include "shell_screen.h"
#include "host.h"
#include "cool_mzx.h"
#include "sd_dsp16.h"
#include <SDL.h>
#include <cstdint>

namespace {
bool heard_clock;        // frames show the moment heard rather than the one mixed
uint32_t last_heard;     // the output sample the last frame showed, which the next never goes before
bool heard_given;

// Samples handed out but not yet heard on a desktop, of the `out` handed out by the callback at `at`
// (SDL_GetTicks): SDL 1.2 tells only its own buffer, which the device takes after the one it plays, and the
// person may add what the system's mixer holds (--latency). At the moment of a callback the buffer it filled
// and that latency lie ahead; they drain in real time after it.
uint32_t desktop_ahead(uint32_t ticks, uint32_t at) {
  const int rate = mzx_output_rate();
  const uint32_t latency = static_cast<uint32_t>(shell_latency_ms) * static_cast<uint32_t>(rate) / 1000;
  const uint32_t buffer = sd_dsp16_wanted().samples;
  const int32_t since = static_cast<int32_t>(ticks - at);
  const uint64_t drained = since > 0 ? uint64_t(since) * static_cast<uint64_t>(rate) / 1000 : 0;
  return drained >= buffer ? latency : buffer + latency - static_cast<uint32_t>(drained);
}

void heard_moment_of(uint32_t out, uint32_t ahead, int32_t* now, int32_t* position) {
  const int rate = mzx_output_rate();
  // Counted from the first row, which the first tick begins at sample 0.
  uint32_t heard = ahead < out ? out - ahead : 0;
  if (static_cast<int32_t>(heard - last_heard) < 0 && heard_given) heard = last_heard;
  last_heard = heard;
  heard_given = true;
  *now = rate ? static_cast<int32_t>(uint64_t{heard} * 1000 / static_cast<uint64_t>(rate)) : 0;
  *position = mzx_position_at(heard);
}
}  // namespace

void shell_heard_moment(uint32_t ahead, int32_t* now, int32_t* position) {
  heard_moment_of(mzx_samples_out(), ahead, now, position);
}

void shell_heard_restart() {
  last_heard = 0;
  heard_given = false;
  // The desktop shows the moment being heard; the console's frame buffer shows the one mixed, as it always
  // did, and so does the silent device, which has no sound to wait for.
  heard_clock = mzx_output_rate() != 0 && shell_desktop();
}

int shell_heard_desktop(int32_t* now, int32_t* position) {
  if (!heard_clock) return 0;
  uint32_t at = 0;
  const uint32_t out = mzx_samples_out_at(&at);
  heard_moment_of(out, desktop_ahead(SDL_GetTicks(), at), now, position);
  return 1;
}

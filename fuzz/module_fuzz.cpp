// Fuzz target for the module loader, the replayer and the mixer: any bytes load or are refused without
// fault, and a taken module plays a hundred ticks in every mixer mode without reading outside its image.
//
// The last four bytes of an input choose the mixer mode and the rest is the module, so a module file used as
// a seed still loads (short by four bytes of sample data, which the loader allows for):
//   byte -4   bit 0 stereo, bit 1 8-bit output, bit 2 interpolation, bits 3..7 where each tick is cut in two
//   byte -3   master volume 0..255 (the mixer holds it at 252)
//   bytes -2, -1   output rate 4000 + w x 92000 / 65535 Hz for their big-endian word w, so 4,000..96,000
#include <cstdint>
#include <cstring>
#include <vector>

#include "pt.h"
#include "sd_main.h"
#include "sd_mix.h"
#include "sd_ns.h"
#include "../shell/shell_timing.h"

namespace {

constexpr size_t mode_bytes = 4;
constexpr int32_t tick_rate = shell_tick_rate;  // replayer ticks a second, as the demo runs them
constexpr int32_t max_tick = 96000 / tick_rate + 1;
// Ticks played of each module: at speed 1 enough to run a pattern to its end into the next position, and a
// third of what the mixing cost at 300, where the first pattern of a module at speed 6 did not end either.
constexpr int32_t ticks_played = 100;

struct mixer_mode {
  bool stereo, sixteen, interpolate;
  int32_t cut_of_31;  // the tick's first call mixes tick x cut / 31 samples, the second the rest
  int32_t volume;
  int32_t rate;
};

mixer_mode mode_of(const uint8_t* m) {
  mixer_mode mode{};
  mode.stereo = (m[0] & 1) != 0;
  mode.sixteen = (m[0] & 2) == 0;
  mode.interpolate = (m[0] & 4) != 0;
  mode.cut_of_31 = m[0] >> 3;
  mode.volume = m[1];
  mode.rate = 4000 + static_cast<int32_t>(static_cast<int64_t>((m[2] << 8) | m[3]) * 92000 / 65535);
  return mode;
}

// Room for one tick of 16-bit stereo at the highest rate.
int16_t out[2 * max_tick];

void mix(const mixer_mode& mode, int32_t count) {
  int sixteen = mode.sixteen ? 1 : 0;
  if (mode.stereo)
    sd_mix_stereo(out, count, sixteen);
  else
    sd_mix_mono(out, count, sixteen);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = false;
  if (!ready) {
    sd_ns_init();  // the device table leads to the mixer
    ready = true;
  }
  if (size < mode_bytes || size > 1000000 + mode_bytes) return 0;
  size -= mode_bytes;
  const mixer_mode mode = mode_of(data + size);
  sd_mix_init(mode.rate);
  sd_mix_interpolation = mode.interpolate ? 1 : 0;
  // The image keeps two readable bytes after its end, as the shell's module block does; nothing more.
  std::vector<uint8_t> image(size + 2, 0);
  if (size) std::memcpy(image.data(), data, size);
  if (!pt_takemod(image.data(), static_cast<int32_t>(size))) return 0;
  pt_init();
  sd_setmainvolume(mode.volume);
  const int32_t tick = mode.rate / tick_rate;
  const int32_t first = tick * mode.cut_of_31 / 31;
  for (int32_t t = 0; t < ticks_played; t++) {
    pt_play();
    mix(mode, first);
    mix(mode, tick - first);
  }
  sd_mix_interpolation = 0;
  return 0;
}

// Fuzz target for the module loader, the replayer and the mixer: any bytes load or are refused without
// fault, and a taken module plays a few hundred ticks without reading outside its image.
#include <cstdint>
#include <cstring>
#include <vector>

#include "pt.h"
#include "sd_main.h"
#include "sd_mix.h"
#include "sd_ns.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = false;
  if (!ready) {
    sd_ns_init();  // the device table leads to the mixer
    ready = true;
  }
  if (size > 1000000) return 0;
  sd_mix_init(44100);
  // The image keeps two readable bytes after its end, as the shell's module block does; nothing more.
  std::vector<uint8_t> image(size + 2, 0);
  if (size) std::memcpy(image.data(), data, size);
  if (!pt_takemod(image.data(), static_cast<int32_t>(size))) return 0;
  pt_init();
  sd_setmainvolume(64);
  static int16_t out[938];
  for (int tick = 0; tick < 300; tick++) {
    pt_play();
    sd_mix_mono(out, 938, 1);
  }
  return 0;
}

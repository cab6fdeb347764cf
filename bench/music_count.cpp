// Renders a module through our music path or Debian's libxmp, for counting instructions per output sample
// under callgrind: the rendering is one function, music_count_render, which callgrind is told to count alone.
//   music_count MODE [MODULE] [SECONDS]    MODE: plain | linear (ours) | xmp-nearest | xmp-linear
// Prints the number of output samples rendered (44,100 Hz mono, signed 16-bit, 2048-sample buffers).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <xmp.h>

#include "cool_mzx.h"
#include "pt.h"
#include "sd_mix.h"
#include "shell_timing.h"

namespace {
constexpr int rate = 44100;
constexpr int buffer_samples = 2048;
int16_t out[buffer_samples];

std::vector<uint8_t> read_file(const char* path) {
  std::vector<uint8_t> bytes;
  if (FILE* f = std::fopen(path, "rb")) {
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
  }
  return bytes;
}
}  // namespace

// Everything callgrind counts: `buffers` buffers of output through our driver (xmp null) or through libxmp.
extern "C" __attribute__((noinline)) void music_count_render(xmp_context xmp, int buffers) {
  for (int i = 0; i < buffers; i++) {
    if (xmp)
      xmp_play_buffer(xmp, out, sizeof out, 0);
    else
      mzx_render(reinterpret_cast<uint8_t*>(out), buffer_samples);
    __asm__ volatile("" : : "r"(out) : "memory");
  }
}

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: music_count plain|linear|xmp-nearest|xmp-linear [MODULE] [SECONDS]\n");
    return 2;
  }
  const std::string mode = argv[1];
  const char* path = argc > 2 ? argv[2] : JR_SOURCE_DIR "/data/da_zoot.mod";
  const int seconds = argc > 3 ? std::atoi(argv[3]) : 120;
  std::vector<uint8_t> image = read_file(path);
  if (image.empty()) {
    std::fprintf(stderr, "music_count: cannot read %s\n", path);
    return 1;
  }
  const int buffers = (seconds * rate + buffer_samples - 1) / buffer_samples;
  if (mode == "plain" || mode == "linear") {
    mzx_open_offline(rate, shell_tick_rate);
    const auto size = static_cast<int32_t>(image.size());
    image.resize(image.size() + 2, 0);  // the loader reads two bytes past the end
    if (!mzx_get(image.data(), size)) {
      std::fprintf(stderr, "music_count: %s refused: %s\n", path, pt_errorstr);
      return 1;
    }
    sd_mix_interpolation = mode == "linear" ? 1 : 0;
    music_count_render(nullptr, buffers);
  } else if (mode == "xmp-nearest" || mode == "xmp-linear") {
    xmp_context ctx = xmp_create_context();
    if (xmp_load_module_from_memory(ctx, image.data(), static_cast<long>(image.size())) != 0) {
      std::fprintf(stderr, "music_count: libxmp refused %s\n", path);
      return 1;
    }
    xmp_start_player(ctx, rate, XMP_FORMAT_MONO);
    xmp_set_player(ctx, XMP_PLAYER_INTERP, mode == "xmp-linear" ? XMP_INTERP_LINEAR : XMP_INTERP_NEAREST);
    music_count_render(ctx, buffers);
    xmp_end_player(ctx);
    xmp_release_module(ctx);
    xmp_free_context(ctx);
  } else {
    std::fprintf(stderr, "music_count: unknown mode %s\n", mode.c_str());
    return 2;
  }
  std::printf("samples %d\n", buffers * buffer_samples);
  return 0;
}

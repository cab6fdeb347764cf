// Renders a module through the demo's own music driver, replayer and mixer into a 44,100 Hz 16-bit mono WAV,
// from the first tick until the song reaches the demo's last position (or the song ends).
//
// usage: modrender IN.mod OUT.wav [END_POSITION]
//
// The driver opens the device the demo answers for, "2": 44,100 Hz 16-bit.
// Audio stays paused: this program calls the driver's callback itself, as fast as it can.
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "cool_mzx.h"
#include "jr_files.h"
#include "shell_timing.h"
#include "timeline_scenes.h"

namespace {

constexpr int kRate = 44100;
constexpr int kTickSamples = kRate / shell_tick_rate;  // 938
constexpr int kTicksPerPosition = 384; // 64 rows at speed 6
constexpr size_t kImageSize = 1000000; // the demo reads the module into a block of this size

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: modrender IN.mod OUT.wav [END_POSITION]\n");
    return 2;
  }
  int end_position = argc == 4 ? std::atoi(argv[3]) : timeline_end_song_position;
  static uint8_t image[kImageSize];
  std::FILE* in = std::fopen(argv[1], "rb");
  if (!in) {
    std::fprintf(stderr, "modrender: cannot read %s\n", argv[1]);
    return 1;
  }
  size_t size = std::fread(image, 1, kImageSize - 2, in);  // two spare bytes after the last sample
  std::fclose(in);

  if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_TIMER) != 0) {
    std::fprintf(stderr, "modrender: %s\n", SDL_GetError());
    return 1;
  }
  if (!mzx_open_device("2") || !mzx_get(image, int32_t(size))) {
    std::fprintf(stderr, "modrender: the music driver refused the device or the module\n");
    SDL_Quit();
    return 1;
  }
  // Position end_position starts exactly at this sample: every tick is kTickSamples long and the first starts at 0.
  size_t total = size_t(end_position) * kTicksPerPosition * kTickSamples;
  std::vector<int16_t> pcm;
  pcm.reserve(total + 2048);
  std::vector<uint8_t> buffer(4096);
  int32_t last = -100;
  while (pcm.size() < total) {
    mix_newhand(nullptr, buffer.data(), int(buffer.size()));
    for (size_t i = 0; i + 1 < buffer.size(); i += 2) pcm.push_back(int16_t(buffer[i] | buffer[i + 1] << 8));
    int32_t now = mzx_position();
    if (now < last) break;  // the song has wrapped round: it ended before the given position
    last = now;
  }
  SDL_Quit();
  if (pcm.size() > total) pcm.resize(total);

  size_t rails = 0;
  for (int16_t s : pcm) rails += (s == 32767 || s == -32768);
  if (!jr_write_wav(argv[2], pcm.data(), pcm.size(), kRate)) {
    std::fprintf(stderr, "modrender: cannot write %s\n", argv[2]);
    return 1;
  }
  std::fprintf(stderr, "modrender: %zu samples (%.2f s), %zu at the 16-bit rails\n", pcm.size(),
               double(pcm.size()) / kRate, rails);
  return 0;
}

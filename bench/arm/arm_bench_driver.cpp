// The whole demo on the capture's virtual clock, with marker calls that tell an instruction counter where
// start-up ends and where each audio buffer and each frame begins and ends.
//
// Frame f is drawn at f * 1000 / 50 ms, after the callback has rendered 2048-sample buffers up to and
// including the frame's sample, as the capture program does. Standard output gets one line a frame,
// "frame F ms T position P scene S", and "samples N" at the end, which the counter's report joins with the
// counts it took between the markers.
#include "cool_mzx.h"
#include "main.h"
#include "timeline.h"
#include <SDL.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Each marker is a function of its own that the counter finds by name; the empty asm keeps the compiler
// from merging or dropping them.
extern "C" {
__attribute__((noinline)) void arm_bench_startup_done() { asm volatile("" ::: "memory"); }
__attribute__((noinline)) void arm_bench_audio_begin() { asm volatile("" ::: "memory"); }
__attribute__((noinline)) void arm_bench_frame_begin() { asm volatile("" ::: "memory"); }
__attribute__((noinline)) void arm_bench_idle() { asm volatile("" ::: "memory"); }
}

static constexpr int audio_rate = 44100;
static constexpr int fps = 50;
static constexpr int buffer_samples = 2048;
static constexpr int32_t last_frame_position = 2500;
static constexpr uint64_t limit_ms = 1800000;  // a module that never ends the demo stops here
static uint8_t audio_block[2 * buffer_samples];

int main(int argc, char** argv) {
  // --every N draws only every Nth frame's picture (the sound is still rendered in full): a quicker look.
  // --from F draws none before frame F: a scene entered later starts its clock later, so frames drawn
  // from F on show each scene as the demo does only from that scene's first frame. --to T stops after
  // frame T.
  int every = 1;
  uint64_t from = 0, to = UINT64_MAX;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--every") == 0) every = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--from") == 0) from = std::strtoull(argv[i + 1], nullptr, 10);
    if (std::strcmp(argv[i], "--to") == 0) to = std::strtoull(argv[i + 1], nullptr, 10);
  }
  if (every < 1) every = 1;
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  shell_set_program_name("arm-bench-driver");
  if (shell_prepare_offline()) return 1;
  shell_begin(0);
  arm_bench_startup_done();

  uint64_t samples = 0;
  uint64_t f = 0;
  for (; f * 1000 / fps < limit_ms && f <= to; f++) {
    const uint64_t at_sample = f * audio_rate / fps;
    while (samples <= at_sample) {
      arm_bench_audio_begin();
      mix_newhand(nullptr, audio_block, sizeof audio_block);
      arm_bench_idle();
      samples += buffer_samples;
    }
    const int32_t m = mzx_position();
    // A skipped frame could be the one that ends the demo (from position 2500 on): that one is drawn.
    if ((f % static_cast<uint64_t>(every) != 0 || f < from) && m < last_frame_position) continue;
    const int32_t t = static_cast<int32_t>(f * 1000 / fps);
    arm_bench_frame_begin();
    const int ended = shell_draw_frame(t);
    arm_bench_idle();
    std::printf("frame %llu ms %d position %d scene %d\n", static_cast<unsigned long long>(f), t, m,
                timeline_scene(m));
    if (ended) break;
  }
  std::printf("samples %llu\n", static_cast<unsigned long long>(samples));
  SDL_Quit();
  return 0;
}

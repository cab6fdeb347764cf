// The whole demo on the capture's virtual clock, with marker calls that tell an instruction counter where
// start-up ends and where each audio buffer and each frame begins and ends.
//
// Frame f is drawn at f * 1000 / 50 ms, after the callback has rendered 2048-sample buffers up to and
// including the frame's sample, as the capture program does. Standard output gets one line a frame,
// "frame F ms T position P scene S", and "samples N" at the end, which the counter's report joins with the
// counts it took between the markers.
#include "shell_fail.h"
#include "shell_loop.h"
#include "offline.h"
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

static constexpr int fps = 50;

namespace {
struct frame_choice {
  uint64_t every, from;
  bool drawn;          // the step drew its frame
  int32_t position;    // the music position it showed
};

void audio_begins(void*) { arm_bench_audio_begin(); }
bool audio_ends(void*, const int16_t*, int) {
  arm_bench_idle();
  return true;
}
// A skipped frame could be the one that ends the demo (from timeline_end_position on): that one is drawn.
bool frame_wanted(void* context, uint64_t f, int32_t m) {
  auto* c = static_cast<frame_choice*>(context);
  c->position = m;
  return (f % c->every == 0 && f >= c->from) || m >= timeline_end_position;
}
void frame_begins(void* context) {
  static_cast<frame_choice*>(context)->drawn = true;
  arm_bench_frame_begin();
}
}  // namespace

int main(int argc, char** argv) {
  // --every N draws only every Nth frame's picture (the sound is still rendered in full): a quicker look.
  // --from F draws none before frame F: a scene entered later starts its clock later, so frames drawn
  // from F on show each scene as the demo does only from that scene's first frame. --to T stops after
  // frame T.
  frame_choice choice = {1, 0, false, 0};
  uint64_t to = UINT64_MAX;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--every") == 0) choice.every = std::strtoull(argv[i + 1], nullptr, 10);
    if (std::strcmp(argv[i], "--from") == 0) choice.from = std::strtoull(argv[i + 1], nullptr, 10);
    if (std::strcmp(argv[i], "--to") == 0) to = std::strtoull(argv[i + 1], nullptr, 10);
  }
  if (choice.every < 1) choice.every = 1;
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  shell_set_program_name("arm-bench-driver");
  if (shell_prepare_offline()) return 1;
  shell_begin(0);
  arm_bench_startup_done();

  const offline_hooks hooks = {&choice, audio_begins, audio_ends, frame_wanted, frame_begins};
  for (uint64_t f = 0; f * 1000 / fps < offline_limit_ms && f <= to; f++) {
    choice.drawn = false;
    const int ended = shell_offline_frame(f, fps, &hooks);
    if (!choice.drawn) continue;
    arm_bench_idle();
    const int32_t m = choice.position;
    std::printf("frame %llu ms %llu position %d scene %d\n", static_cast<unsigned long long>(f),
                static_cast<unsigned long long>(f * 1000 / fps), m, timeline_scene(m));
    if (ended) break;
  }
  std::printf("samples %llu\n", static_cast<unsigned long long>(shell_offline_samples()));
  SDL_Quit();
  return 0;
}

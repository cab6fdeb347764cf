// One whole frame of each scene with the demo's own data: the timeline's drawing plus the presentation, the
// figure that decides the frame rate on the handheld.
#include "shell_state.h"
#include "shell_screen.h"
#include "shell_startup.h"
#include "shell_loop.h"
#include "present.h"
#include "timeline.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

// A music position in the middle of each scene, and a time that lies inside it.
struct scene_moment {
  int32_t m;
  int32_t tid;
};
constexpr scene_moment moments[timeline_scene_count] = {
    {110, 9000},    {300, 24000},   {540, 45000},   {800, 65000},   {1000, 80000},
    {1300, 106000}, {1632, 134000}, {1940, 159000}, {2240, 184000}, {2400, 200000},
};
constexpr bool moments_in_their_scenes() {
  for (int s = 0; s < timeline_scene_count; s++) {
    if (moments[s].m < timeline_scene_first[s]) return false;
    if (s + 1 < timeline_scene_count && moments[s].m >= timeline_scene_first[s + 1]) return false;
  }
  return true;
}
static_assert(moments_in_their_scenes(), "each scene's moment lies in that scene's range");

bool ready() {
  static const bool loaded = [] {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (chdir(JR_SOURCE_DIR) != 0 || shell_load() != 0) return false;
    return SDL_Init(SDL_INIT_VIDEO) == 0 && shell_set_mode(1) == 0;
  }();
  return loaded;
}

void BM_SceneFrame(benchmark::State& state) {
  if (!ready()) {
    state.SkipWithError("the demo's data or the dummy screen could not be opened");
    return;
  }
  const scene_moment& at = moments[state.range(0) - 1];
  timeline_reset();
  int32_t now = at.tid - 1000;  // enter the scene a second before the measured frames, as the demo would
  dest = buf;
  timeline(at.m, now);
  now = at.tid;
  for (auto _ : state) {
    dest = buf;
    tid = now;
    timeline(at.m, now);
    shell_present(dest);
    now += 20;  // 50 frames a second: the drawings add their few segments a frame, as they do when playing
  }
}
BENCHMARK(BM_SceneFrame)->DenseRange(1, timeline_scene_count)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

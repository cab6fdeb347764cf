// Speed of the demo's own pictures: one render of each at the scale its scene draws it, and the star field
// with the real star shapes.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "cgm_soft.h"
#include "gfx.h"
#include "staraz.h"

namespace {

struct scene_placement {
  const char* name;
  int32_t x, y, scale;  // px, py and skale as the scene sets them
};

// The title at the end of its zoom, the fish of scenes 5 and 8, the dancer, the credits at the top of their
// pulse, the bottles at the end of the finale.
const scene_placement kPlacements[] = {
    {"ankels.cgm", 0, 80, 100},        {"fiske1.cgm", 0, 0, 40},     {"fiske2.cgm", 0, 0, 40},
    {"discoking.cgm", 320, 0, 120},    {"discokingblk.cgm", 320, 0, 120}, {"heropic.cgm", -240, 0, 130},
    {"basspal.cgm", -240, 0, 130},     {"bottles.cgm", -40, -120, 219},
};

void BM_render_picture(benchmark::State& state) {
  const scene_placement& p = kPlacements[state.range(0)];
  cgm_picture* picture = cgm_load((std::string(JR_SOURCE_DIR) + "/data/" + p.name).c_str());
  if (!picture) {
    state.SkipWithError("picture missing");
    return;
  }
  state.SetLabel(p.name);
  std::vector<uint8_t> buffer(320 * 256);
  px = p.x;
  py = p.y;
  skale = p.scale;
  for (auto _ : state) {
    cgm_render(picture, buffer.data(), transu);
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_render_picture)->DenseRange(0, 7);

// The title's first frames draw it ten times as large as at the end.
void BM_render_title_at_full_zoom(benchmark::State& state) {
  cgm_picture* picture = cgm_load((std::string(JR_SOURCE_DIR) + "/data/ankels.cgm").c_str());
  if (!picture) {
    state.SkipWithError("picture missing");
    return;
  }
  std::vector<uint8_t> buffer(320 * 256);
  px = 0;
  py = 80;
  skale = 1000;
  for (auto _ : state) {
    cgm_render(picture, buffer.data(), transu);
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_render_title_at_full_zoom);

void BM_star_field_real_stars(benchmark::State& state) {
  c1 = cgm_load((std::string(JR_SOURCE_DIR) + "/data/stara.cgm").c_str());
  c2 = cgm_load((std::string(JR_SOURCE_DIR) + "/data/stara2.cgm").c_str());
  if (!c1 || !c2) {
    state.SkipWithError("star pictures missing");
    return;
  }
  std::vector<uint8_t> buffer(320 * 256);
  int32_t t = 0;
  for (auto _ : state) {
    staraz(buffer.data(), t);
    t += 20;
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_star_field_real_stars);

}  // namespace

BENCHMARK_MAIN();

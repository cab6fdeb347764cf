// Speed of a 300-segment stretch of a line drawing (the star field with the real stars is in data_pictures_bench).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "drawing.h"

namespace {

// Strokes of 50 points wandering over the visible area: about 4,900 segments.
void BM_drawing_300_segments(benchmark::State& state) {
  std::string t;
  uint32_t s = 11;
  auto next = [&](int32_t range) { return static_cast<int32_t>((s = s * 1664525u + 1013904223u) >> 12) % range; };
  for (int k = 0; k < 100; k++) {
    t += "50";
    int32_t x = next(2560), y = 208 + next(1600);
    for (int i = 0; i < 50; i++) {
      x = (x + next(121) - 60 + 2560) % 2560;
      y = 208 + (y - 208 + next(121) - 60 + 1600) % 1600;
      t += " " + std::to_string(x) + " " + std::to_string(y);
    }
    t += "\n";
  }
  t += "-1\n";
  line_drawing* d = drawing_load_bytes(reinterpret_cast<const uint8_t*>(t.data()), t.size());
  std::vector<uint8_t> buffer(320 * 256);
  int32_t from = 0;
  for (auto _ : state) {
    drawing(buffer.data(), d, from, from + 299, 3);
    from = (from + 300) % 4500;
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_drawing_300_segments);

}  // namespace

BENCHMARK_MAIN();

// Speed of the vector pictures: one frame of a picture of 1,000 triangles and 200 outline segments, and
// the load of the largest real drawing at hand (an xfig map of 2,529 points in one element), and the loads of
// the shapes that ear clipping finds hardest, at the loader's point limit.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cgm_soft.h"
#include "fixed.h"

namespace {

// The scenes' kind of transform: offset and 14-bit scale.
int32_t offset_x, offset_y, zoom = 120;
void placed(int32_t x, int32_t y, int32_t* ox, int32_t* oy) {
  *ox = offset_x + 640 + (mul_wrap(x, zoom) >> scale_shift);
  *oy = offset_y + 400 - (mul_wrap(y, zoom) >> scale_shift);
}

std::string temp_path(const char* name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/" + name;
}

// 1,000 filled triangles of many sizes across a 10000-unit square, and one outline of 200 segments.
cgm_picture* busy_picture() {
  std::string text = "BEGMF 'bench'; colrtable 1";
  for (int i = 1; i <= 60; i++) text += " " + std::to_string(i * 4) + " " + std::to_string(255 - i * 4) + " 9";
  text += ";\nedgevis OFF;\n";
  uint32_t s = 7;
  auto next = [&](int32_t range) { return static_cast<int32_t>((s = s * 1664525u + 1013904223u) >> 12) % range; };
  for (int i = 0; i < 1000; i++) {
    int32_t x = next(9000), y = next(9000), size = 100 + next(1400);
    text += "fillcolr " + std::to_string(1 + i % 60) + "; polygon (" + std::to_string(x) + "," + std::to_string(y) +
            ") (" + std::to_string(x + size) + "," + std::to_string(y + next(size)) + ") (" +
            std::to_string(x + next(size)) + "," + std::to_string(y + size) + ");\n";
  }
  text += "linewidth 30; linecolr 5; line";
  for (int i = 0; i <= 200; i++) text += " (" + std::to_string(next(10000)) + "," + std::to_string(next(10000)) + ")";
  text += ";\n";
  return cgm_load_bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void BM_render_busy_picture(benchmark::State& state) {
  cgm_picture* p = busy_picture();
  int32_t tris = 0, segments = 0;
  for (cgm_prim* q = p->prims; q; q = q->next) {
    if (q->flags & 2) tris += q->ntri;
    if (q->flags & 1) segments += q->nvert - 1;
  }
  std::vector<uint8_t> buffer(320 * 256);
  for (auto _ : state) {
    cgm_render(p, buffer.data(), placed);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.counters["triangles"] = tris;
  state.counters["segments"] = segments;
}
BENCHMARK(BM_render_busy_picture);

// The map as fig2dev writes it (outlines only), and the same file with its interiors solid, so that the
// 2,529-point border is cut into triangles as well.
void load_largest_real_drawing(benchmark::State& state, bool filled) {
  std::string path = temp_path("cgm_bench_russia.cgm");
  std::string command = "fig2dev -L cgm /usr/share/xfig/Libraries/Maps/Asia/russia.fig " + path + " 2>/dev/null";
  if (std::system(command.c_str()) != 0) {
    state.SkipWithError("fig2dev or xfig-libs is missing");
    return;
  }
  if (filled) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::string text;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
    std::fclose(f);
    for (size_t at; (at = text.find("intstyle EMPTY")) != std::string::npos;) text.replace(at, 14, "intstyle SOLID");
    path = temp_path("cgm_bench_russia_filled.cgm");
    f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  int32_t longest = 0, tris = 0;
  for (auto _ : state) {
    cgm_picture* p = cgm_load(path.c_str());
    benchmark::DoNotOptimize(p);
    state.PauseTiming();
    longest = tris = 0;
    for (cgm_prim* q = p->prims; q; q = q->next) {
      longest = q->nvert > longest ? q->nvert : longest;
      tris += (q->flags & 2) ? q->ntri : 0;
    }
    cgm_free(p);  // given back outside the timing, so that repeated loads do not pile up
    state.ResumeTiming();
  }
  state.counters["longest_element"] = longest;
  state.counters["triangles"] = tris;
}
void BM_load_largest_real_drawing(benchmark::State& state) { load_largest_real_drawing(state, false); }
void BM_load_largest_real_drawing_filled(benchmark::State& state) { load_largest_real_drawing(state, true); }
BENCHMARK(BM_load_largest_real_drawing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_load_largest_real_drawing_filled)->Unit(benchmark::kMillisecond);

// The shapes that cost ear clipping the most, at the loader's point limit: a spiral band (every ear near
// the other turns), a comb of thin teeth, and a star of sharp spikes. Each is one filled polygon.
std::vector<int32_t> worst_shape(int kind, int32_t n) {
  std::vector<int32_t> p;
  auto add = [&](double x, double y) {
    p.push_back(static_cast<int32_t>(x));
    p.push_back(static_cast<int32_t>(y));
  };
  if (kind == 0) {
    int32_t half = n / 2;
    double step = 50000.0 / half;  // the band's radius grows by about 50000 over the turns
    for (int32_t i = 0; i < half; i++)
      add(60000 + (2000 + step * i) * std::cos(i * 0.05), 60000 + (2000 + step * i) * std::sin(i * 0.05));
    for (int32_t i = half - 1; i >= 0; i--)
      add(60000 + (1900 + step * i) * std::cos(i * 0.05), 60000 + (1900 + step * i) * std::sin(i * 0.05));
  } else if (kind == 1) {
    int32_t teeth = n / 4;
    for (int32_t t = 0; t < teeth; t++) {
      add(20.0 * t, t == 0 ? 0 : 100);
      add(20.0 * t, 10000);
      add(20.0 * t + 10, 10000);
      add(20.0 * t + 10, t == teeth - 1 ? 0 : 100);
    }
  } else {
    for (int32_t i = 0; i < n; i++) {
      double angle = 6.283185307179586 * i / n, radius = i % 2 ? 3000 : 60000;
      add(60000 + radius * std::cos(angle), 60000 + radius * std::sin(angle));
    }
  }
  return p;
}

void BM_load_worst_shape_at_the_limit(benchmark::State& state) {
  const char* names[] = {"spiral", "comb", "star"};
  std::vector<int32_t> p = worst_shape(static_cast<int>(state.range(0)), cgm_max_points);
  std::string text = "BEGMF 'worst'; colrtable 1 255 0 0;\nintstyle SOLID; fillcolr 1; polygon";
  for (size_t i = 0; i < p.size(); i += 2) text += " (" + std::to_string(p[i]) + "," + std::to_string(p[i + 1]) + ")";
  text += ";\nENDMF;\n";
  int32_t tris = 0;
  for (auto _ : state) {
    cgm_picture* picture = cgm_load_bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    benchmark::DoNotOptimize(picture);
    tris = picture && picture->prims ? picture->prims->ntri : -1;
    state.PauseTiming();
    cgm_free(picture);
    state.ResumeTiming();
  }
  state.SetLabel(names[state.range(0)]);
  state.counters["points"] = static_cast<double>(p.size() / 2);
  state.counters["triangles"] = tris;  // points - 2 when the shape was cut whole
}
BENCHMARK(BM_load_worst_shape_at_the_limit)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

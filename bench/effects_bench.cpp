// One frame of the text writer, the rings, the mosaic, the kaleidoscope and the dot field, at the demo's arguments.
#include "dots.h"
#include "kaleido.h"
#include "mosaic.h"
#include "rings.h"
#include "writeri.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Frame {
  std::vector<uint8_t> buf = std::vector<uint8_t>(320 * 256, 127);
  std::vector<uint8_t> other = std::vector<uint8_t>(320 * 256, 0);
  // The effects' tables and the font are shared by the benchmarks here, so the first Frame built
  // sets them up and the static flag makes later ones skip that. Each benchmark builds its Frame
  // before its loop, which keeps this work out of the timing.
  Frame() {
    static bool ready = [] {
      rings_init();
      mosaic_init(32);
      dots_init();
      if (writeri_init((std::string(JR_SOURCE_DIR) + "/data/fontti.raw").c_str()) != 0) {
        // Without the font file the glyph bytes get a fixed mix, one 0, one 40 and five 255 in
        // each run of seven, so the text benchmark can still run.
        for (std::size_t i = 0; i < sizeof fnt; i++) fnt[i] = i % 7 == 0 ? 0 : i % 7 == 1 ? 40 : 255;
      }
      return true;
    }();
    (void)ready;
    // The cast keeps the low 8 bits: byte 1 gets 31, and byte 512 gets 15872 + 1, which is 1
    // modulo 256.
    for (std::size_t i = 0; i < buf.size(); i++) buf[i] = static_cast<uint8_t>(i * 31 + (i >> 9));
  }
};

// Frames 20 ms apart, as the scenes see tid.
void rings_frame(benchmark::State& state, int width, int mode, int32_t (*time_of)(int32_t)) {
  Frame f;
  int32_t tid = 10000;
  for (auto _ : state) {
    rings(f.buf.data(), time_of(tid), width, mode, 2);
    benchmark::DoNotOptimize(f.buf.data());
    tid += 20;
  }
}

void BM_rings_mode1_width18(benchmark::State& s) { rings_frame(s, 18, 1, [](int32_t t) { return 2 * t; }); }
void BM_rings_mode1_width28(benchmark::State& s) { rings_frame(s, 28, 1, [](int32_t t) { return t; }); }
// Time runs backwards here: the first frame gets 990000 and the next 989980.
void BM_rings_mode2_width23(benchmark::State& s) { rings_frame(s, 23, 2, [](int32_t t) { return 1000000 - t; }); }

void BM_mosaic(benchmark::State& state) {
  Frame f;
  for (auto _ : state) {
    mosaic(f.buf.data(), f.other.data());
    benchmark::DoNotOptimize(f.other.data());
  }
}

void BM_kaleido(benchmark::State& state) {
  Frame f;
  for (auto _ : state) {
    // Nothing refills the buffer between iterations, so each call starts from what the one before
    // left in it.
    kaleido(f.buf.data(), 320, 200);
    benchmark::DoNotOptimize(f.buf.data());
  }
}

void BM_writeri_ten_letters(benchmark::State& state) {
  Frame f;
  int32_t tid = 10000;
  for (auto _ : state) {
    writeri(f.buf.data(), 160, 100, "jiverocket", 1, tid, 126);
    benchmark::DoNotOptimize(f.buf.data());
    tid += 20;
  }
}

void BM_dots(benchmark::State& state) {
  Frame f;
  const int flags = static_cast<int>(state.range(0));
  int32_t phase = 0;
  for (auto _ : state) {
    dots(f.buf.data(), flags, 5, phase);
    benchmark::DoNotOptimize(f.buf.data());
    // Keeps the phase within 0 to 255, with 0 following 255.
    phase = (phase + 1) & 255;
  }
}

}  // namespace

BENCHMARK(BM_rings_mode1_width18);
BENCHMARK(BM_rings_mode1_width28);
BENCHMARK(BM_rings_mode2_width23);
BENCHMARK(BM_mosaic);
BENCHMARK(BM_kaleido);
BENCHMARK(BM_writeri_ten_letters);
BENCHMARK(BM_dots)->Arg(2)->Arg(128 + 4);
BENCHMARK_MAIN();

// Mixer speed: mono 16-bit output in 2048-sample calls with 4 or 32 looping channels at typical periods.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "sd_mix.h"

static std::vector<int8_t> bench_sample;
static int16_t bench_out[2048];

// Channels on one looping sample (8000 bytes, loop 2000..8000) at periods across the usual note range.
static void set_up_channels(int channels) {
  bench_sample.assign(8002, 0);
  uint32_t seed = 1;
  for (int8_t& b : bench_sample) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<int8_t>(seed >> 24);
  }
  sd_mix_init(44100);
  sd_mix_interpolation = 0;
  mix_setmainvolume(64);
  mix_getsample(1, bench_sample.data(), 8000, 2000, 8000, 1);
  mix_setactivechannels(channels);
  for (int c = 0; c < channels; ++c) {
    mix_selectchannel(c);
    mix_setsample(1);
    mix_setvolume(64);
    mix_setoffset(static_cast<uint32_t>(97 * c));
    mix_setamigaperiod(113 + (c * 37) % 744);
  }
}

static void BM_MixMono16(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  set_up_channels(channels);
  for (auto _ : state) {
    sd_mix_mono(bench_out, 2048, 1);
    benchmark::DoNotOptimize(bench_out);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 2048);
}
BENCHMARK(BM_MixMono16)->Arg(4)->Arg(32);

BENCHMARK_MAIN();

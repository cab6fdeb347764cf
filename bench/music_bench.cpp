// The whole music path for 60 s of a 4-channel module at 44,100 Hz, beside libxmp and libmikmod on the same module.
#include "cool_mzx.h"
#include "pt.h"
#include "sd_main.h"
#include "sd_mix.h"
#include "shell_timing.h"
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <mikmod.h>
#include <string>
#include <vector>
#include <xmp.h>

static constexpr int seconds = 60;
static constexpr int rate = 44100;
static constexpr int chunk_bytes = 4096;  // one 2048-sample SDL buffer

// 4 channels, 16 positions over 8 patterns, a note on every row of every channel, four looping samples.
static std::vector<uint8_t> build_module() {
  const int patterns = 8, positions = 16, sample_bytes = 4096;
  // The header takes 1084 bytes and a pattern 64 rows * 4 channels * 4 bytes = 1024, so the sample
  // data appended below starts at 9276 and the module ends at 25660 bytes.
  std::vector<uint8_t> m(1084 + patterns * 1024, 0);
  for (int s = 0; s < 4; s++) {
    uint8_t* h = &m[20 + 30 * s];
    // Lengths are big-endian counts of 16-bit words: 4096 bytes are 2048 words, stored as 8 and 0.
    // The loop start stays zero.
    h[22] = uint8_t((sample_bytes / 2) >> 8), h[23] = uint8_t(sample_bytes / 2);
    h[25] = 48;
    h[28] = h[22], h[29] = h[23];  // loops over the whole sample
  }
  // No cell sets a tempo, so at the format's default of 6 ticks of 20 ms a row a position lasts
  // 7.68 s. The 16 positions make 122.88 s, and the 60 s measured end inside the eighth.
  m[950] = positions;
  m[951] = 127;
  for (int p = 0; p < positions; p++) m[952 + p] = uint8_t(p % patterns);
  std::memcpy(&m[1080], "M.K.", 4);
  // A fixed seed gives the same notes on every run, so timings can be compared.
  uint32_t seed = 7;
  for (int p = 0; p < patterns; p++) {
    for (int r = 0; r < 64; r++) {
      for (int c = 0; c < 4; c++) {
        seed = seed * 1103515245u + 12345u;
        int period = tuning[0][24 + int((seed >> 16) % 36)];
        int sample = c + 1;
        uint8_t* cell = &m[1084 + (p * 256 + r * 4 + c) * 4];
        // The sample number is split around the 12-bit period: period 428 (0x1AC) with sample 3
        // gives the bytes 01 AC 30 00.
        cell[0] = uint8_t((sample & 0xF0) | (period >> 8));
        cell[1] = uint8_t(period);
        cell[2] = uint8_t((sample & 15) << 4);
        cell[3] = 0;
      }
    }
  }
  for (int s = 0; s < 4; s++)
    for (int i = 0; i < sample_bytes; i++) {
      // Sample s holds 16 * (s + 1) whole cycles in its 4096 bytes, so the loop joins without a
      // step. The two sines add up to at most 110 in size, which fits a signed byte.
      double ph = 2.0 * M_PI * i * (s + 1) / 256.0;
      m.push_back(uint8_t(int8_t(std::lround(90.0 * std::sin(ph) + 20.0 * std::sin(3.0 * ph)))));
    }
  return m;
}

static std::vector<uint8_t> pristine = build_module();
// Our player works on this copy, while the two libraries load from pristine. Being static, it
// outlives the set-up.
static std::vector<uint8_t> image;
static uint8_t out[chunk_bytes];

// False when the mixer has not filled the device table (a build without the real mixer).
static bool ours_set_up() {
  static bool done = false, ready = false;
  if (done) return ready;
  done = true;
  mzx_open_offline(rate, shell_tick_rate);
  if (!sd_selectchannel || !sd_setmainvolume || !sd_getsample) return false;
  image = pristine;
  int32_t size = int32_t(image.size());
  image.push_back(0);
  image.push_back(0);
  if (!mzx_get(image.data(), size)) std::fprintf(stderr, "module refused: %s\n", pt_errorstr);
  ready = true;
  return true;
}

static void BM_Ours(benchmark::State& state) {
  if (!ours_set_up()) {
    state.SkipWithError("the mixer does not fill the sound device table");
    return;
  }
  for (auto _ : state) {
    mzx_restart();
    for (int done = 0; done < seconds * rate * 2; done += chunk_bytes) {
      mzx_render(out, chunk_bytes / 2);
      benchmark::DoNotOptimize(out);
    }
  }
}

static void BM_Libxmp(benchmark::State& state) {
  xmp_context ctx = xmp_create_context();
  if (xmp_load_module_from_memory(ctx, pristine.data(), long(pristine.size())) != 0) state.SkipWithError("libxmp load");
  for (auto _ : state) {
    xmp_start_player(ctx, rate, XMP_FORMAT_MONO);
    // Set after the player has started, because libxmp accepts this setting only while playing.
    // Nearest-sample mixing matches the uninterpolated libmikmod set-up.
    xmp_set_player(ctx, XMP_PLAYER_INTERP, XMP_INTERP_NEAREST);
    for (int done = 0; done < seconds * rate * 2; done += chunk_bytes) {
      xmp_play_buffer(ctx, out, chunk_bytes, 0);
      benchmark::DoNotOptimize(out);
    }
    xmp_end_player(ctx);
  }
  xmp_release_module(ctx);
  xmp_free_context(ctx);
}

static void BM_Libmikmod(benchmark::State& state) {
  // The driver, loader and mode have to be in place before MikMod_Init. The no-sound driver opens
  // no audio device; the loop below pulls the mixed bytes itself.
  MikMod_RegisterDriver(&drv_nos);
  MikMod_RegisterLoader(&load_mod);
  md_mode = DMODE_SOFT_MUSIC | DMODE_16BITS;  // mono, no interpolation
  md_mixfreq = rate;
  md_reverb = 0;
  if (MikMod_Init("")) {
    state.SkipWithError("libmikmod init");
    return;
  }
  MODULE* mod = Player_LoadMem(reinterpret_cast<const char*>(pristine.data()), int(pristine.size()), 64, 0);
  if (!mod) {
    state.SkipWithError("libmikmod load");
    MikMod_Exit();
    return;
  }
  mod->wrap = 1;
  for (auto _ : state) {
    Player_Start(mod);
    // Rewinds the module, which the previous iteration left partway through.
    Player_SetPosition(0);
    for (int done = 0; done < seconds * rate * 2; done += chunk_bytes) {
      VC_WriteBytes(reinterpret_cast<SBYTE*>(out), chunk_bytes);
      benchmark::DoNotOptimize(out);
    }
    Player_Stop();
  }
  Player_Free(mod);
  MikMod_Exit();
}

BENCHMARK(BM_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libxmp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libmikmod)->Unit(benchmark::kMillisecond);

// Prints each player's time for 60 s of music and our ratio to each peer.
class ratio_reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // With repetitions the median, reported after the single runs, is the figure kept.
    for (const Run& r : runs) {
      // Other aggregates, such as the mean and the deviation, are passed over; otherwise the last
      // one reported would overwrite the median under the same name.
      bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (median || r.run_type == Run::RT_Iteration) times[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    // A benchmark left out by a filter has no entry, so the lookup yields 0 and the check below
    // skips the ratios, avoiding a division by zero.
    double ours = times["BM_Ours"], xmp = times["BM_Libxmp"], mik = times["BM_Libmikmod"];
    std::printf("60 s of music: ours %.1f ms, libxmp %.1f ms, libmikmod %.1f ms\n", ours, xmp, mik);
    if (ours > 0 && xmp > 0 && mik > 0)
      std::printf("ours / libxmp = %.3f (goal <= 0.4), ours / libmikmod = %.3f (goal <= 0.8)\n", ours / xmp, ours / mik);
  }
  std::map<std::string, double> times;
};

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // The ratios need this reporter passed in explicitly, hence a main of its own instead of
  // BENCHMARK_MAIN.
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

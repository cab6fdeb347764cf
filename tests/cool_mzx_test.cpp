// Music driver tests: device words, position, tick scheduling in the callback, trigger counters, the rest.
#include "cool_mzx.h"
#include "cool_mzx_internal.h"
#include "pt_test_module.h"
#include "sd_mix.h"
#include <SDL.h>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <stdio_ext.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// Makes standard input read `text` (a few bytes, well inside a pipe's buffer) and then its end. What an
// earlier read left in stdin's buffer is dropped, so one case's rest never reaches the next device word.
void feed_stdin(const std::string& text) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(ends[1]);
  ASSERT_EQ(dup2(ends[0], STDIN_FILENO), STDIN_FILENO);
  close(ends[0]);
  __fpurge(stdin);
  std::clearerr(stdin);
}

// A module of `positions` positions (order 0, 1, ... of patterns that are all empty) loaded through mzx_get.
struct loaded {
  test_module m;
  explicit loaded(int positions = 1) : m("M.K.", 4, positions, positions, 127, {{.words = 8}, {.words = 8}, {.words = 8}}) {
    install_recorder();
  }
  int get() { return mzx_get(m.image(), m.size); }
};

TEST(CoolMzx, DeviceWords) {
  struct {
    const char* input;
    int result;  // -1: 1 exactly when the SDL device opened
    int device;
  } cases[] = {{"2\n", -1, 2}, {"1\n", -1, 1}, {"0\n", 1, 0}, {"2x\n", -1, 2}, {"  0abc", 1, 0},
               {"x\n", 0, -1}, {"3\n", 0, -1}, {"", 0, -1}, {"\n \n", 0, -1}};
  for (auto& c : cases) {
    install_recorder();
    feed_stdin(c.input);
    laite = -1;
    sd_devicename = "";
    int r = mzx_init();
    if (c.result >= 0) {
      EXPECT_EQ(r, c.result) << c.input;
    } else {
      EXPECT_EQ(r, std::string(sd_devicename) == "SDL audio" ? 1 : 0) << c.input;
      if (!r) {
        EXPECT_STREQ(sd_errorstr, "SDL audio error") << c.input;
      }
    }
    EXPECT_EQ(laite, c.device) << c.input;
    if (c.device == 0) {
      EXPECT_STREQ(sd_devicename, "Mild Hush NoSound Device 2.0c");
    }
    SDL_CloseAudio();
  }
}

TEST(CoolMzx, PositionBeforeAndAfterTheFirstTick) {
  loaded l(3);
  l.m.cell(0, 0, 0, 0, 0, 15, 1);  // one tick a row
  l.m.cell(1, 0, 0, 0, 0, 15, 1);
  l.m.cell(2, 0, 0, 0, 0, 15, 1);
  pt_position = 555;
  ASSERT_EQ(l.get(), 1);
  EXPECT_EQ(mzx_position(), -37);
  pt_play();
  EXPECT_EQ(mzx_position(), 0);
  for (int t = 0; t < 64 + 9; t++) pt_play();
  EXPECT_EQ(mzx_position(), 109);

  // a refused module leaves position 0 and the replayer as it was
  test_module bad("m.k.");
  EXPECT_EQ(mzx_get(bad.image(), bad.size), 0);
  EXPECT_EQ(mzx_position(), 0);
}

TEST(CoolMzx, CallbackCutsTheBufferIntoTicks) {
  struct {
    const char* name;
    int device;
    std::vector<int> lengths;    // bytes of the consecutive callbacks
    std::vector<int> ticks;      // replayer ticks in each
    std::vector<int> owed;       // luku after each
  } cases[] = {
      {"44,100 Hz 16-bit", 2, {4096, 4096, 4096}, {3, 2, 2}, {766, 594, 422}},
      {"ends on a tick boundary", 2, {4 * 938, 4096, 4096}, {3, 2, 2}, {938, 766, 594}},
      {"22,050 Hz 8-bit", 1, {2048, 2048}, {5, 4}, {297, 125}},
      {"odd byte count", 2, {4097}, {3}, {766}},
      {"silent device mixes nothing", 0, {4096}, {0}, {0}},
  };
  static uint8_t out[8192];
  for (auto& c : cases) {
    loaded l;
    ASSERT_EQ(l.get(), 1);
    laite = c.device == 0 ? 1 : c.device;  // mzx_start must not start the silent timer here
    mzx_start(47);
    laite = c.device;
    luku = 0;
    for (size_t i = 0; i < c.lengths.size(); i++) {
      rec_ticks = 0;
      mix_newhand(nullptr, out, c.lengths[i]);
      EXPECT_EQ(rec_ticks.load(), c.ticks[i]) << c.name << " call " << i;
      EXPECT_EQ(luku, c.owed[i]) << c.name << " call " << i;
    }
  }
  EXPECT_EQ(jacaja, 21);
  EXPECT_EQ(screenHz, 47);
}

TEST(CoolMzx, TriggerCounters) {
  loaded l;
  l.m.cell(0, 0, 0, 1, 856, 0, 0);  // note with sample 1
  l.m.cell(0, 0, 1, 2, 856, 3, 0);  // tone portamento note: no trigger
  l.m.cell(0, 0, 2, 3, 0, 0, 0);    // sample without a note
  l.m.cell(0, 0, 3, 0x24, 856, 0, 0);  // sample 36 touches no counter
  l.m.cell(0, 1, 1, 2, 856, 5, 0);
  l.m.cell(0, 6, 1, 2, 428, 0, 0);
  ASSERT_EQ(l.get(), 1);
  int32_t before[32];
  for (int i = 0; i < 32; i++) before[i] = aikaa_siita_kun_viimeksi_tavattu[i];
  pt_play();
  update_sample_trig_times();
  EXPECT_EQ(aikaa_siita_kun_viimeksi_tavattu[1], 0);
  EXPECT_EQ(aikaa_siita_kun_viimeksi_tavattu[2], before[2] + 1);
  EXPECT_EQ(aikaa_siita_kun_viimeksi_tavattu[3], before[3] + 1);
  for (int t = 0; t < 35; t++) {
    pt_play();
    update_sample_trig_times();
  }
  EXPECT_EQ(aikaa_siita_kun_viimeksi_tavattu[1], 35);
  EXPECT_EQ(aikaa_siita_kun_viimeksi_tavattu[2], before[2] + 36);  // row 1's 5xy note does not trigger
  pt_play();  // row 6: sample 2 plays a note
  update_sample_trig_times();
  EXPECT_EQ(aikaa_siita_kun_viimeksi_tavattu[2], 0);
  EXPECT_EQ(aikaa_siita_kun_viimeksi_tavattu[1], 36);
  for (int i = 4; i < 32; i++) EXPECT_EQ(aikaa_siita_kun_viimeksi_tavattu[i], before[i] + 37) << i;
}

TEST(CoolMzx, HandlerHandles) {
  callbackcount = 0;
  curhandle = 1;
  for (int i = 1; i <= 1024; i++) ASSERT_EQ(mzx_set_callback(nullptr), i);
  EXPECT_EQ(mzx_set_callback(nullptr), 0);
  EXPECT_EQ(mzx_set_callback(nullptr), 0);
  EXPECT_EQ(cbhandles[1023], 1024);
  // mzx_init empties the table but the handles go on
  install_recorder();
  feed_stdin("0\n");
  ASSERT_EQ(mzx_init(), 1);
  EXPECT_EQ(mzx_set_callback(nullptr), 1025);
  EXPECT_EQ(callbackcount, 1);
}

TEST(CoolMzx, MasterVolume) {
  struct {
    double volume;
    int sent;
  } cases[] = {{1.0, 63}, {5.0, 315}, {0.5, 31}, {4.0, 252}, {0.0, 0}, {0.999, 62}};
  for (auto& c : cases) {
    install_recorder();
    mzx_set_mastervolume(c.volume);
    EXPECT_EQ(rec_mainvolume, c.sent) << c.volume;
  }
  // through the mixer, which holds the master volume at 252
  sd_mix_setfunctions();
  mzx_set_mastervolume(1.0);
  EXPECT_EQ(mix_mainvolume.load(), 63);
  mzx_set_mastervolume(5.0);
  EXPECT_EQ(mix_mainvolume.load(), 252);
}

TEST(CoolMzx, Inrange) {
  struct {
    int v, lo, hi, want;
  } cases[] = {{5, 0, 10, 1}, {0, 0, 0, 1}, {-1, 0, 10, 0}, {11, 0, 10, 0}, {99, 50, -1, 1}, {-5, -10, -1, 1}, {3, 4, 2, 0}};
  for (auto& c : cases) EXPECT_EQ(inrange(c.v, c.lo, c.hi), c.want) << c.v << " " << c.lo << " " << c.hi;
}

TEST(CoolMzx, Condition) {
  loaded l;
  l.m.cell(0, 0, 1, 1, 856, 10, 0x21);
  l.m.cell(0, 0, 2, 2, 856, 12, 0x30);
  ASSERT_EQ(l.get(), 1);
  laite = 0;
  mzx_condition any = {0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 1, 0, -1, 0, -1};
  EXPECT_EQ(ehto_toteutuu(&any), 0);  // no row played yet
  pt_play();
  EXPECT_EQ(ehto_toteutuu(&any), 1);
  struct {
    const char* name;
    mzx_condition e;
    int want;
  } cases[] = {
      {"channel 2 only, effect C", {2, 2, 0, -1, 12, 12, 0, -1, 0, -1, 1, 0, -1, 0, -1}, 1},
      {"channel 2 only, effect A", {2, 2, 0, -1, 10, 10, 0, -1, 0, -1, 1, 0, -1, 0, -1}, 0},
      {"effect A on any channel", {0, -1, 0, -1, 10, 10, 0x21, 0x21, 0, -1, 1, 0, -1, 0, -1}, 1},
      {"sample 2 with parameter 0x21", {0, -1, 2, 2, 0, -1, 0x21, 0x21, 0, -1, 1, 0, -1, 0, -1}, 0},
      {"song position 1", {0, -1, 0, -1, 0, -1, 0, -1, 1, 1, 1, 0, -1, 0, -1}, 0},
      {"row 0 modulo 4", {0, -1, 0, -1, 0, -1, 0, -1, 0, 0, 4, 0, 0, 0, 0}, 1},
      {"tick 1", {0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 1, 0, -1, 1, 1}, 0},
  };
  for (auto& c : cases) EXPECT_EQ(ehto_toteutuu(&c.e), c.want) << c.name;
  for (int t = 0; t < 5 * 6 + 1; t++) pt_play();  // row 5, tick 1
  mzx_condition row1mod4 = {0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 4, 1, 1, 1, 1};
  EXPECT_EQ(ehto_toteutuu(&row1mod4), 1);
}

TEST(CoolMzx, SilentDeviceRunsTheTicksDueByTheClock) {
  loaded l;
  ASSERT_EQ(l.get(), 1);
  laite = 1;  // keep mzx_start from starting the timer; the clock rule is driven by hand
  mzx_start(47);
  laite = 0;
  struct {
    uint32_t elapsed;
    int total;
  } steps[] = {{0, 1}, {10, 1}, {21, 1}, {22, 2}, {1000, 48}, {1000, 48}, {2000, 95}, {60000, 2821}};
  rec_ticks = 0;
  for (auto& s : steps) {
    mzx_run_due_ticks(s.elapsed);
    EXPECT_EQ(rec_ticks.load(), s.total) << s.elapsed;
  }
  EXPECT_EQ(timeri(10), 10u);
}

TEST(CoolMzx, SilentDeviceKeepsFortySevenTicksASecond) {
  ASSERT_EQ(SDL_Init(SDL_INIT_TIMER), 0);
  loaded l;
  feed_stdin("0\n");
  ASSERT_EQ(mzx_init(), 1);
  install_recorder();
  ASSERT_EQ(l.get(), 1);
  rec_ticks = 0;
  uint32_t t0 = SDL_GetTicks();
  auto due = [&](uint32_t elapsed) { return int(elapsed * 47 / 1000) + 1; };
  mzx_start(47);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  // The timer never runs ahead of the clock. On a busy machine a firing may come late, but the next one plays
  // every tick that fell due meanwhile, so within a few firings the count stands at what the clock says. How
  // soon the timer's thread gets the processor is the machine's business: it is waited for up to a minute.
  bool caught_up = false;
  while (!caught_up && SDL_GetTicks() - t0 < 60000) {
    uint32_t before = SDL_GetTicks() - t0;
    int ticks = rec_ticks.load();
    uint32_t after = SDL_GetTicks() - t0;
    ASSERT_LE(ticks, due(after) + 1) << after;
    caught_up = ticks >= due(before) - 1;
    if (!caught_up) std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
  EXPECT_TRUE(caught_up);
  mzx_close();
  // mzx_time reads the clock itself: it lies between the quotients of a reading before and one after.
  uint32_t earlier = (SDL_GetTicks() - uint32_t(tix)) / 21, now = mzx_time();
  EXPECT_GE(now, earlier);
  EXPECT_LE(now, (SDL_GetTicks() - uint32_t(tix)) / 21);
  SDL_Quit();
}

// The position is one word: a reader on another thread sees only values that the replayer published, in order.
TEST(CoolMzx, PositionIsConsistentAcrossThreads) {
#ifdef JR_ONE_THREAD
  GTEST_SKIP() << "needs a second thread, which the old-ABI console build cannot start";
#endif
  loaded l(8);
  for (int p = 0; p < 8; p++) l.m.cell(p, 0, 0, 0, 0, 15, 1);
  ASSERT_EQ(l.get(), 1);
  laite = 1;
  mzx_start(47);
  laite = 2;
  luku = 0;
  std::atomic<bool> done{false}, go{false};
  std::thread audio([&] {
    static uint8_t out[4096];
    while (!go) std::this_thread::yield();
    for (int i = 0; i < 200; i++) mix_newhand(nullptr, out, 4096);  // about 430 ticks, inside 8 positions
    done = true;
  });
  int32_t last = -37;
  go = true;
  do {
    int32_t m = mzx_position();
    ASSERT_TRUE(m == -37 || (m >= 0 && m % 100 <= 63 && m / 100 < 8)) << m;
    ASSERT_GE(m, last);
    last = m;
  } while (!done);
  audio.join();
  EXPECT_EQ(mzx_position(), pt_songpos * 100 + pt_rowcount);
}

}  // namespace

// The offline driver's history: the position played at any sample of a buffer is the one a callback cut at
// that sample's tick would have left, whatever the buffer sizes were.
TEST(CoolMzx, PositionAtASampleIsTheOnePlayedThere) {
  loaded first(3);
  mzx_open_offline(44100, 47);
  ASSERT_EQ(first.get(), 1);
  EXPECT_EQ(mzx_output_rate(), 44100);
  EXPECT_EQ(mzx_position_at(0), -37) << "nothing played yet";
  // The reference: one tick a call, each call ending one sample into the next tick (a call runs the tick
  // that begins inside it).
  std::vector<int32_t> per_tick;
  static uint8_t out[2 * 2048];
  mzx_render(out, 1);
  per_tick.push_back(mzx_position());
  for (int k = 1; k < 100; k++) {
    mzx_render(out, 938);
    per_tick.push_back(mzx_position());
  }
  EXPECT_EQ(mzx_samples_out(), 1u + 99u * 938u);
  EXPECT_NE(per_tick[5], per_tick[6]) << "the module moves on to its next row within the run";
  loaded second(3);
  mzx_open_offline(44100, 47);
  ASSERT_EQ(second.get(), 1);
  uint32_t done = 0;
  for (int sizes : {2048, 2048, 100, 1, 2047, 4000, 2048, 938, 2048}) {
    mzx_render(out, sizes > 2048 ? 2048 : sizes);
    done += sizes > 2048 ? 2048 : sizes;
    for (uint32_t s = 0; s < done; s += 37)
      ASSERT_EQ(mzx_position_at(s), per_tick[s / 938]) << "sample " << s << " after " << done;
    EXPECT_EQ(mzx_position_at(done - 1), mzx_position()) << "the newest tick is the one playing last";
  }
  EXPECT_EQ(mzx_samples_out(), done);
  // Past the 128 ticks kept: recent samples still right, older ones give the oldest tick kept.
  while (done < 200 * 938) {
    mzx_render(out, 2048);
    done += 2048;
  }
  const uint32_t oldest_kept = (done - 1) / 938 - 127;
  EXPECT_EQ(mzx_position_at(done - 1), mzx_position());
  EXPECT_EQ(mzx_position_at(0), mzx_position_at(oldest_kept * 938));
  uint32_t at = 1;
  EXPECT_EQ(mzx_samples_out_at(&at), done);
  EXPECT_EQ(at, 0u) << "the offline driver has no clock";
}

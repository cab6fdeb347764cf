// Replayer tests: per-tick tables of sent periods and volumes for the effects, and the row and position rules.
#include "pt_test_module.h"
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

struct cell_at {
  int row, ch, sample, period, cmd, param;
};

// Loads a one-pattern module with `cells` (sample 1: volume 32, finetune 0; sample 2: volume 48), runs
// pt_init and `prepare`, plays `ticks` ticks and gives, per tick, the last value of `what` sent to channel 0.
std::vector<int> per_tick(const std::vector<cell_at>& cells, char what, int ticks,
                          const std::function<void()>& prepare = {}, int songlen = 1) {
  test_module m("M.K.", 4, 1, songlen, 127, {{.words = 8, .volume = 32}, {.words = 8, .volume = 48}});
  for (const cell_at& c : cells) m.cell(0, c.row, c.ch, c.sample, c.period, c.cmd, c.param);
  install_recorder();
  static std::vector<uint8_t> keep;  // the image must outlive the replayer's use of it
  keep = m.bytes;
  EXPECT_EQ(pt_takemod(keep.data(), m.size), 1);
  pt_init();
  if (prepare) prepare();
  std::vector<int> out;
  for (int t = 0; t < ticks; t++) {
    rec_calls.clear();
    pt_play();
    out.push_back(last_sent(rec_calls, 0, what));
  }
  return out;
}

// Positions (song position x 100 + row) published after each of `ticks` ticks.
std::vector<int> positions(test_module& m, int ticks) {
  install_recorder();
  static std::vector<uint8_t> keep;
  keep = m.bytes;
  EXPECT_EQ(pt_takemod(keep.data(), m.size), 1);
  pt_init();
  std::vector<int> out;
  for (int t = 0; t < ticks; t++) {
    pt_play();
    out.push_back(pt_position.load());
  }
  return out;
}

struct effect_case {
  const char* name;
  std::vector<cell_at> cells;
  char what;
  std::vector<int> expected;  // one entry per tick, -1 = nothing of that kind sent
  std::function<void()> prepare;
};

const auto at_period = [](int per, int target, int gliss, int vol) {
  return [=] {
    pt_curperiod[0] = per;
    pt_curtarget[0] = target;
    pt_glissando[0] = gliss;
    pt_curvol[0] = vol;
  };
};
// 5xy slides with the speed that an earlier 3xx left.
const auto porta_memory = [](int per, int target, int gliss, int vol) {
  return [=] {
    at_period(per, target, gliss, vol)();
    pt_tporta[0] = 8;
  };
};
const auto at_volume = [](int vol) { return [=] { pt_curvol[0] = vol; }; };

TEST(PtReplay, EffectTicksSendWhatTheRulesGive) {
  const effect_case cases[] = {
      // arpeggio: note 24 (856), +3 = 720, +7 = 570
      {"arpeggio 037", {{0, 0, 1, 856, 0, 0x37}}, 'p', {856, 720, 570, 856, 720, 570}, {}},
      // note 80 (33) + 15 is held at column 84 (28)
      {"arpeggio held at 84", {{0, 0, 1, 33, 0, 0xFF}}, 'p', {33, 28, 28, 33, 28, 28}, {}},
      // vibrato depth 4 speed 4 on the sine: 428 + 4 x (0, 97, 180, 235, 255) / 127
      {"vibrato 444", {{0, 0, 1, 428, 4, 0x44}}, 'p', {428, 428, 431, 433, 435, 436}, {}},
      // tremolo depth 4 (stored 8) speed 4 on volume 32
      {"tremolo 744", {{0, 0, 1, 428, 7, 0x44}}, 'v', {32, 32, 38, 43, 46, 48}, {}},
      // tone portamento 8 from 500 to 400, glissando rounds up to the next table period
      {"tone porta 308 glissando", {{0, 0, 0, 0, 3, 0x08}}, 'p', {-1, 508, 508, 480, 480, 480}, at_period(500, 400, 1, 20)},
      {"tone porta 308 plain", {{0, 0, 0, 0, 3, 0x08}}, 'p', {-1, 492, 484, 476, 468, 460}, at_period(500, 400, 0, 20)},
      {"tone porta reaches target", {{0, 0, 0, 0, 3, 0x40}}, 'p', {-1, 436, 404, 404, 404, 404}, at_period(500, 404, 0, 20)},
      {"5xy ignores glissando", {{0, 0, 0, 0, 5, 0x00}}, 'p', {-1, 492, 484, 476, 468, 460}, porta_memory(500, 400, 1, 20)},
      {"5xy slides volume", {{0, 0, 0, 0, 5, 0x02}}, 'v', {-1, 18, 16, 14, 12, 10}, porta_memory(500, 400, 0, 20)},
      // volume slides
      {"A0F on 10", {{0, 0, 0, 0, 10, 0x0F}}, 'v', {-1, 0, 0, 0, 0, 0}, at_volume(10)},
      {"AF0 on 60", {{0, 0, 0, 0, 10, 0xF0}}, 'v', {-1, 64, 64, 64, 64, 64}, at_volume(60)},
      {"A11 slides up", {{0, 0, 0, 0, 10, 0x11}}, 'v', {-1, 11, 12, 13, 14, 15}, at_volume(10)},
      {"C7F then A01", {{0, 0, 0, 0, 12, 0x7F}, {1, 0, 0, 0, 10, 0x01}}, 'v', {127, -1, -1, -1, -1, -1, -1, 64}, {}},
      {"Cxx keeps the sample volume unsent", {{0, 0, 1, 0, 12, 0x10}}, 'v', {16}, {}},
      // fine slides move by exactly one within 27..3628, whatever y is
      {"E1y at 28", {{0, 0, 0, 0, 14, 0x1F}}, 'p', {27, -1}, at_period(28, 0, 0, 0)},
      {"E1y at 27", {{0, 0, 0, 0, 14, 0x15}}, 'p', {-1, -1}, at_period(27, 0, 0, 0)},
      {"E2y at 3627", {{0, 0, 0, 0, 14, 0x23}}, 'p', {3628}, at_period(3627, 0, 0, 0)},
      {"E2y at 3628", {{0, 0, 0, 0, 14, 0x23}}, 'p', {-1}, at_period(3628, 0, 0, 0)},
      {"EAy at 63", {{0, 0, 0, 0, 14, 0xA9}}, 'v', {64}, at_volume(63)},
      {"EAy at 64", {{0, 0, 0, 0, 14, 0xA9}}, 'v', {-1}, at_volume(64)},
      {"EBy at 0", {{0, 0, 0, 0, 14, 0xB1}}, 'v', {-1}, at_volume(0)},
      // slides clamp
      {"1xx holds at 27", {{0, 0, 0, 0, 1, 0x10}}, 'p', {-1, 34, 27, 27}, at_period(50, 0, 0, 0)},
      {"2xx holds at 3628", {{0, 0, 0, 0, 2, 0x80}}, 'p', {-1, 3600, 3628}, at_period(3472, 0, 0, 0)},
      // retrigger, note cut, note delay
      {"E93 with a note", {{0, 0, 1, 856, 14, 0x93}}, 'p', {856, -1, -1, 856, -1, -1}, {}},
      {"E93 restarts at 0", {{0, 0, 1, 856, 14, 0x93}}, 'o', {0, -1, -1, 0, -1, -1}, {}},
      {"E93 without a note", {{0, 0, 0, 0, 14, 0x93}}, 'p', {-1, -1, -1, -1, -1, -1}, {}},
      {"EC3", {{0, 0, 1, 856, 14, 0xC3}}, 'v', {32, -1, -1, 0, -1, -1}, {}},
      {"EC9 on the last tick", {{0, 0, 1, 856, 14, 0xC9}}, 'v', {32, -1, -1, -1, -1, 0}, {}},
      {"EC0 never", {{0, 0, 1, 856, 14, 0xC0}}, 'v', {32, -1, -1, -1, -1, -1}, {}},
      {"ED2 period", {{0, 0, 1, 856, 14, 0xD2}}, 'p', {-1, -1, 856, -1, -1, -1}, {}},
      {"ED2 sample volume on tick 0", {{0, 0, 1, 856, 14, 0xD2}}, 'v', {32, -1, 32, -1, -1, -1}, {}},
      {"ED9 on the last tick", {{0, 0, 1, 856, 14, 0xD9}}, 'p', {-1, -1, -1, -1, -1, 856}, {}},
      {"ED0 never", {{0, 0, 1, 856, 14, 0xD0}}, 'p', {-1, -1, -1, -1, -1, -1}, {}},
      // tone portamento notes and sample offset
      {"3xx note sets only the target", {{0, 0, 1, 856, 3, 0x00}}, 'p', {-1}, {}},
      {"3xx note does not restart", {{0, 0, 1, 856, 3, 0x00}}, 'o', {-1}, {}},
      {"9xx starts at p x 256", {{0, 0, 1, 856, 9, 0x04}}, 'o', {1024, -1}, {}},
      {"sample without a note", {{0, 0, 2, 0, 0, 0}}, 'o', {-1}, {}},
      {"sample without a note sets volume", {{0, 0, 2, 0, 0, 0}}, 'v', {48}, {}},
      {"sample without a note sets sample", {{0, 0, 2, 0, 0, 0}}, 's', {2}, {}},
      {"sample above 31 is no sample", {{0, 0, 0x25, 856, 0, 0}}, 's', {-1}, {}},
      {"sample above 31 still plays the note", {{0, 0, 0x25, 856, 0, 0}}, 'p', {856}, {}},
      // panning
      {"880", {{0, 0, 1, 856, 8, 0x80}}, 'n', {128}, {}},
      {"new sample on channel 0 pans 7 x 16", {{0, 0, 1, 856, 0, 0}}, 'n', {112}, {}},
      {"E84 then a new sample", {{0, 0, 0, 0, 14, 0x84}, {1, 0, 1, 856, 0, 0}}, 'n', {64, -1, -1, -1, -1, -1, 64}, {}},
      // speed 0 repeats tick 0 on every call
      {"F00 repeats tick 0", {{0, 0, 1, 856, 15, 0x00}}, 'p', {856, 856, 856, 856, 856, 856, 856, 856}, {}},
      // finetune row: E5y changes the row used by the next lookups
      {"E5F arpeggio row 15", {{0, 0, 1, 856, 14, 0x5F}, {1, 0, 0, 0, 0, 0x10}}, 'p', {856, -1, -1, -1, -1, -1, 862, 814}, {}},
  };
  for (const effect_case& c : cases) {
    std::vector<int> got = per_tick(c.cells, c.what, int(c.expected.size()), c.prepare);
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

const auto vibrato_from = [](int pos, int depth, int speed) {
  return [=] {
    pt_vibc[0] = pos;
    pt_vibd[0] = depth;
    pt_vibs[0] = speed;
  };
};

TEST(PtReplay, VibratoSendsOnlyPlayablePeriods) {
  // Depth 15 on the sine from position 32 (speed 4) gives deltas 0, -11, -21, -27, -30 on ticks 1..5; from
  // position 0 the same deltas with a plus sign.
  const effect_case cases[] = {
      // the highest note (column 83, 28) would go to 17, 7, 1, -2: held at the lowest period
      {"4xF on the highest note", {{0, 0, 1, 28, 4, 0x4F}}, 'p', {28, 28, 27, 27, 27, 27}, vibrato_from(32, 0, 0)},
      {"6xy on the highest note", {{0, 0, 1, 28, 6, 0x00}}, 'p', {28, 28, 27, 27, 27, 27}, vibrato_from(32, 15, 4)},
      // 40 - 11 = 29 is in range and sent as it is; 19, 13, 10 are held
      {"4xF just above the edge", {{0, 0, 0, 0, 4, 0x4F}}, 'p', {-1, 40, 29, 27, 27, 27},
       [] { at_period(40, 0, 0, 0)(); pt_vibc[0] = 32; }},
      // upwards nothing is held: 28 + 0, 11, 21, 27, 30
      {"4xF rising from the highest note", {{0, 0, 1, 28, 4, 0x4F}}, 'p', {28, 28, 39, 49, 55, 58}, {}},
      // the square's low half (-256) gives -30 at positions 48..60, then 0 again at 64 AND 63
      {"square on the highest note", {{0, 0, 1, 28, 4, 0x4F}}, 'p', {28, 27, 27, 27, 27, 28},
       [] { pt_vibratotable = pt_squaretable; pt_vibc[0] = 48; }},
      // no note yet on the channel: vibrato around period 0 would send 0, 11, 21, ... or -11, -21, ...
      {"4xF without a note", {{0, 0, 0, 0, 4, 0x4F}}, 'p', {-1, -1, -1, -1, -1, -1}, {}},
      {"4xF without a note, falling", {{0, 0, 0, 0, 4, 0x4F}}, 'p', {-1, -1, -1, -1, -1, -1}, vibrato_from(32, 0, 0)},
      {"4xF after a sample without a note", {{0, 0, 1, 0, 4, 0x4F}}, 'p', {-1, -1, -1, -1, -1, -1}, {}},
      {"6xy without a note", {{0, 0, 0, 0, 6, 0x00}}, 'p', {-1, -1, -1, -1, -1, -1}, vibrato_from(0, 15, 4)},
      {"6xy without a note still slides volume", {{0, 0, 0, 0, 6, 0x01}}, 'v', {-1, 19, 18, 17, 16, 15},
       [] { vibrato_from(0, 15, 4)(); pt_curvol[0] = 20; }},
  };
  for (const effect_case& c : cases) {
    std::vector<int> got = per_tick(c.cells, c.what, int(c.expected.size()), c.prepare);
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

TEST(PtReplay, ChannelStateAfterEffects) {
  per_tick({{0, 0, 1, 428, 4, 0x44}}, 'p', 6);
  EXPECT_EQ(pt_vibc[0], 20);
  per_tick({{0, 0, 1, 428, 7, 0x44}}, 'v', 6);
  EXPECT_EQ(pt_curvol[0], 32);
  EXPECT_EQ(pt_trmc[0], 20);
  per_tick({{0, 0, 0, 0, 3, 0x08}}, 'p', 2, at_period(500, 400, 1, 20));
  EXPECT_EQ(pt_curperiod[0], 492);  // glissando rounds only what is sent
  per_tick({{0, 0, 0, 0, 14, 0xC3}}, 'v', 6, at_volume(40));
  EXPECT_EQ(pt_curvol[0], 40);  // a cut note keeps its volume
  per_tick({{0, 0, 1, 856, 14, 0x84}, {1, 0, 1, 856, 0, 0}}, 'n', 7);
  EXPECT_EQ(pt_defaultpan[0], 4);
  EXPECT_EQ(pt_pan[0], 64);
  pt_defaultpan[0] = 7;
}

TEST(PtReplay, WaveformSelection) {
  struct {
    int param;
    const int16_t* table;
    bool reset;
  } cases[] = {{0x75, pt_ramptable, false}, {0x71, pt_ramptable, true}, {0x74, pt_sinetable, false},
               {0x72, pt_squaretable, true}, {0x73, pt_randtable, true}};
  for (auto& c : cases) {
    per_tick({{0, 0, 0, 0, 14, c.param}}, 'p', 1, [] { pt_trmc[0] = 9; });
    EXPECT_EQ(pt_tremolotable, c.table) << std::hex << c.param;
    EXPECT_EQ(pt_trmc[0], c.reset ? 0 : 9) << std::hex << c.param;
    per_tick({{0, 1, 0, 0, 14, c.param - 0x30}}, 'p', 1, [] { pt_vibc[1] = 9; });
    EXPECT_EQ(pt_vibratotable, c.table) << std::hex << c.param;
    EXPECT_EQ(pt_vibc[1], c.reset ? 0 : 9) << std::hex << c.param;
  }
  pt_init();
  for (int i = 0; i < 64; i++) {
    EXPECT_EQ(pt_ramptable[i], 255 - 8 * i);
    EXPECT_GE(pt_randtable[i], -256);
    EXPECT_LE(pt_randtable[i], 254);
    if (i < 32) {
      EXPECT_EQ(pt_sinetable[i + 32], -pt_sinetable[i]);
    }
  }
}

TEST(PtReplay, PatternDelay) {
  // EE2 at speed 6: 18 ticks; the row starts on ticks 6 and 12 send nothing.
  test_module m("M.K.", 4, 1, 1, 127, {{.words = 8, .volume = 32}});
  m.cell(0, 0, 0, 0, 0, 14, 0xE2);
  m.cell(0, 0, 1, 0, 0, 10, 0x01);
  install_recorder();
  std::vector<uint8_t> img = m.bytes;
  ASSERT_EQ(pt_takemod(img.data(), m.size), 1);
  pt_init();
  std::vector<int> pos, sends;
  for (int t = 0; t < 19; t++) {
    rec_calls.clear();
    rec_ticks = 0;
    pt_play();
    pos.push_back(pt_position.load());
    sends.push_back(int(rec_calls.size()) + rec_ticks.load());
  }
  for (int t = 0; t < 18; t++) EXPECT_EQ(pos[t], 0) << t;
  EXPECT_EQ(pos[18], 1);
  for (int t = 0; t < 18; t++) EXPECT_EQ(sends[t] == 0, t == 6 || t == 12) << t;

  // Several EEy on one row: the row lasts (largest y + 1) x speed ticks.
  test_module m2("M.K.", 4, 1, 1, 127, {});
  m2.cell(0, 0, 0, 0, 0, 14, 0xE2);
  m2.cell(0, 0, 1, 0, 0, 14, 0xE4);
  std::vector<int> p2 = positions(m2, 31);
  EXPECT_EQ(p2[29], 0);
  EXPECT_EQ(p2[30], 1);
}

struct position_case {
  const char* name;
  int songlen, restart;
  std::vector<cell_at> cells;  // pattern 0
  std::vector<std::pair<int, int>> expect;  // (tick index from 0, position after it)
};

TEST(PtReplay, RowAndPositionAdvance) {
  const position_case cases[] = {
      {"first tick is row 0", 2, 0, {}, {{0, 0}, {5, 0}, {6, 1}, {12, 2}}},
      {"F03", 2, 0, {{0, 0, 0, 0, 15, 3}}, {{2, 0}, {3, 1}, {8, 2}, {9, 3}}},
      {"F20 changes nothing", 2, 0, {{0, 0, 0, 0, 15, 0x20}}, {{5, 0}, {6, 1}}},
      {"F00 freezes", 2, 0, {{0, 0, 0, 0, 15, 0}}, {{0, 0}, {50, 0}}},
      {"B00", 2, 0, {{0, 0, 0, 0, 15, 1}, {3, 0, 0, 0, 11, 0}}, {{2, 2}, {3, -37}, {4, 0}}},
      {"D32", 3, 0, {{0, 0, 0, 0, 13, 0x32}}, {{0, 63}, {6, 132}}},
      {"D1A", 3, 0, {{0, 0, 0, 0, 13, 0x1A}}, {{6, 120}}},
      {"B05 D10", 8, 0, {{0, 0, 0, 0, 11, 5}, {0, 1, 0, 0, 13, 0x10}}, {{0, 463}, {6, 510}}},
      {"D10 B05", 8, 0, {{0, 0, 0, 0, 13, 0x10}, {0, 1, 0, 0, 11, 5}}, {{0, 463}, {6, 510}}},
      {"B beyond the song goes to the restart", 4, 2, {{0, 0, 0, 0, 15, 1}, {3, 0, 0, 0, 11, 9}}, {{3, 863}, {4, 200}}},
      {"D70 starts at row 0", 3, 0, {{0, 0, 0, 0, 15, 1}, {3, 0, 0, 0, 13, 0x70}}, {{3, 63}, {4, 100}}},
      {"song end goes to the restart", 3, 1, {{0, 0, 0, 0, 15, 1}}, {{191, 263}, {192, 100}}},
      {"restart beyond the song repeats it", 2, 5, {{0, 0, 0, 0, 15, 1}}, {{127, 163}, {128, 500}, {192, 500}, {255, 563}}},
      {"E60 E62 loops three times", 2, 0, {{0, 0, 0, 0, 15, 1}, {16, 1, 0, 0, 14, 0x60}, {31, 1, 0, 0, 14, 0x62}},
       {{15, 15}, {16, 16}, {31, 15}, {32, 16}, {47, 15}, {48, 16}, {63, 31}, {64, 32}}},
      {"B00 with a loop jump stays in the song", 2, 0,
       {{0, 0, 0, 0, 15, 1}, {2, 1, 0, 0, 14, 0x60}, {5, 0, 0, 0, 11, 0}, {5, 1, 0, 0, 14, 0x61}},
       {{5, -99}, {6, 2}}},
  };
  for (const position_case& c : cases) {
    test_module m("M.K.", 4, 1, c.songlen, c.restart, {});
    for (const cell_at& x : c.cells) m.cell(0, x.row, x.ch, x.sample, x.period, x.cmd, x.param);
    int last = 0;
    for (auto& e : c.expect) last = std::max(last, e.first + 1);
    std::vector<int> got = positions(m, last);
    for (auto& e : c.expect) EXPECT_EQ(got[e.first], e.second) << c.name << " tick " << e.first;
  }
}

TEST(PtReplay, StandsBeforeRowZeroAfterInit) {
  test_module m;
  install_recorder();
  std::vector<uint8_t> img = m.bytes;
  ASSERT_EQ(pt_takemod(img.data(), m.size), 1);
  pt_init();
  EXPECT_EQ(pt_position.load(), -37);
  EXPECT_EQ(pt_songpos, -1);
  EXPECT_EQ(pt_rowcount, 63);
  EXPECT_EQ(pt_vbcount, 5);
  EXPECT_EQ(pt_vbtempo, 6);
}

}  // namespace

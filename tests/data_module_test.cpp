// Checks data/da_zoot.mod against the module format and the demo's needs: it parses whole, plays straight
// from position 0 to the demo's last position at speed 6, never jumps back or stops the clock, and plays
// through the demo's own loader, replayer and mixer without a clipped sample.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "pt.h"
#include "pt_internal.h"
#include "sd_main.h"
#include "sd_mix.h"

namespace {

constexpr size_t kHeader = 1084;        // title, 31 sample headers, length, restart, order table, id
constexpr size_t kPatternBytes = 1024;  // 64 rows x 4 channels x 4 bytes
constexpr int kDemoEndPosition = 25;    // the demo quits on reaching this position

std::vector<uint8_t> read_module() {
  std::ifstream f(JR_SOURCE_DIR "/data/da_zoot.mod", std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

uint32_t word(const std::vector<uint8_t>& m, size_t at) { return uint32_t(m[at] << 8 | m[at + 1]); }

struct Effect {
  int cmd, par;
};

Effect effect_at(const std::vector<uint8_t>& m, int pattern, int row, int ch) {
  size_t at = kHeader + size_t(pattern) * kPatternBytes + size_t(row * 4 + ch) * 4;
  return {m[at + 2] & 0x0F, m[at + 3]};
}

TEST(DataModule, ParsesAsFourChannelModuleWithEverythingInsideTheFile) {
  std::vector<uint8_t> m = read_module();
  ASSERT_GT(m.size(), kHeader);
  EXPECT_EQ(std::string(m.begin() + 1080, m.begin() + 1084), "M.K.");
  EXPECT_GE(m[950], 26);
  EXPECT_EQ(m[951], 127);
  int last_pattern = 0;
  for (int i = 0; i < 128; ++i) last_pattern = std::max(last_pattern, int(m[952 + size_t(i)]));
  EXPECT_LT(last_pattern, 64);
  size_t samples = 0;
  for (int s = 0; s < 31; ++s) {
    size_t h = 20 + size_t(s) * 30;
    uint32_t len = word(m, h + 22) * 2, loopstart = word(m, h + 26) * 2, looplen = word(m, h + 28) * 2;
    SCOPED_TRACE("sample " + std::to_string(s + 1));
    EXPECT_LE(m[h + 25], 64);  // volume
    if (looplen > 2) {
      // The demo's mixer plays the byte after the loop, so the loop must end inside the sample.
      EXPECT_LT(loopstart + looplen, len);
    } else if (len) {
      // A finished one-shot keeps sounding its first byte in the demo's mixer: it must be silence.
      size_t data = kHeader + size_t(last_pattern + 1) * kPatternBytes + samples;
      ASSERT_LT(data, m.size());
      EXPECT_EQ(m[data], 0);
    }
    samples += len;
  }
  EXPECT_EQ(kHeader + size_t(last_pattern + 1) * kPatternBytes + samples, m.size());
}

// Plays the song's row order as the replayer moves through it (pattern breaks and position jumps included)
// until it reaches the demo's last position: every position is entered once, in order, and plays its 64 rows
// at speed 6, so each scene lasts as long as its drawing was made for.
TEST(DataModule, PlaysStraightToTheDemosEndAtSpeedSix) {
  std::vector<uint8_t> m = read_module();
  ASSERT_GT(m.size(), kHeader);
  int songlen = m[950], pos = 0, row = 0, speed = 6;
  std::set<int> entered = {0};
  int rows_played = 0;
  while (pos < kDemoEndPosition) {
    ASSERT_LT(pos, songlen);
    int pattern = m[952 + size_t(pos)];
    int next_pos = pos, next_row = row + 1;
    for (int ch = 0; ch < 4; ++ch) {
      Effect e = effect_at(m, pattern, row, ch);
      SCOPED_TRACE("position " + std::to_string(pos) + " row " + std::to_string(row));
      EXPECT_FALSE(e.cmd == 0xF && e.par == 0) << "speed 0 freezes the song";
      if (e.cmd == 0xF && e.par < 32) speed = e.par;
      if (e.cmd == 0xE && (e.par >> 4) == 6) ADD_FAILURE() << "pattern loop";
      if (e.cmd == 0xE && (e.par >> 4) == 0xE) ADD_FAILURE() << "pattern delay";
      if (e.cmd == 0xB) {
        ASSERT_GT(e.par, pos) << "jump back";
        next_pos = e.par, next_row = 0;
      }
      if (e.cmd == 0xD) next_pos = pos + 1, next_row = (e.par >> 4) * 10 + (e.par & 15);
    }
    EXPECT_EQ(speed, 6) << "position " << pos << " row " << row;
    ++rows_played;
    if (next_row > 63 && next_pos == pos) next_pos = pos + 1, next_row = 0;
    if (next_pos != pos) {
      EXPECT_EQ(next_pos, pos + 1) << "a jump skips positions";
      EXPECT_EQ(next_row, 0) << "a position starts part-way";
      ASSERT_TRUE(entered.insert(next_pos).second) << "position " << next_pos << " played twice";
    }
    pos = next_pos;
    row = next_row;
  }
  EXPECT_EQ(rows_played, kDemoEndPosition * 64);
}

// Speed 0 stops the replayer wherever it is found, so no pattern that the song plays may hold it.
TEST(DataModule, NoPlayedPatternHoldsSpeedZero) {
  std::vector<uint8_t> m = read_module();
  ASSERT_GT(m.size(), kHeader);
  for (int pos = 0; pos < m[950]; ++pos)
    for (int row = 0; row < 64; ++row)
      for (int ch = 0; ch < 4; ++ch) {
        Effect e = effect_at(m, m[952 + size_t(pos)], row, ch);
        EXPECT_FALSE(e.cmd == 0xF && e.par == 0) << "position " << pos << " row " << row << " channel " << ch;
      }
}

// The module through the demo's own loader, replayer and mixer, tick by tick as the music driver runs them at
// the demo's master volume: position 25, where the demo ends, begins on tick 25 x 384, and no output sample
// of the whole run reaches the 16-bit rails (the mixer clamps only there, so none is clipped).
TEST(DataModule, PlaysThroughTheDemosMixerUnclippedToTheEnd) {
  std::vector<uint8_t> image = read_module();
  ASSERT_GT(image.size(), kHeader);
  int32_t size = int32_t(image.size());
  image.resize(image.size() + 2, 0);  // the two spare bytes the mixer may read
  sd_mix_init(44100);
  sd_mix_setfunctions();
  ASSERT_EQ(pt_takemod(image.data(), size), 1) << pt_errorstr;
  EXPECT_EQ(pt_channels, 4);
  EXPECT_EQ(pt_repstart, 0);  // 127 restarts at 0
  sd_setmainvolume(64);
  pt_init();
  constexpr int kTick = 938;  // 44100 / 47
  int16_t out[kTick];
  int ticks = 0, rails = 0;
  while (pt_songpos < kDemoEndPosition && ticks <= (kDemoEndPosition + 1) * 384) {
    pt_play();
    ++ticks;
    sd_mix_mono(out, kTick, 1);
    for (int16_t s : out) rails += (s == 32767 || s == -32768);
  }
  EXPECT_EQ(ticks, kDemoEndPosition * 384 + 1);
  EXPECT_EQ(rails, 0);
}

}  // namespace

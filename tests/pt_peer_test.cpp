// Peer check: modules built in code play the same (song position, row, tick) sequence here and in libxmp.
#include "pt_test_module.h"
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <xmp.h>

namespace {

// Plays one module tick by tick through pt_play and through libxmp, turns each run into a list of
// steps, and fails at the first tick where the lists differ. Hand-built songs aim at chosen groups
// of commands; generated ones mix commands at random from fixed seeds. Both begin with the plain
// notes of song() and write commands over them.
struct step {
  int pos, row, tick;
  bool operator==(const step& o) const { return pos == o.pos && row == o.row && tick == o.tick; }
};

// Ours: the row being played is read when channel 0 is selected, before the row's effects move the position.
std::vector<step> ours(const test_module& m, int ticks) {
  // Static because the replayer still uses the image after pt_takemod, so it must outlive this
  // call.
  static std::vector<uint8_t> img;
  img = m.bytes;
  install_recorder();
  EXPECT_EQ(pt_takemod(img.data(), m.size), 1);
  pt_init();
  std::vector<step> out;
  step cur = {0, 0, 0};
  for (int t = 0; t < ticks; t++) {
    rec_ticks = 0;
    pt_play();
    // A row start needs both conditions. With EE2 at speed 6, ticks 6 and 12 begin a repeat but
    // select no channel, so the row counts on from 0 to 17.
    if (rec_ticks.load() && pt_vbcount == 0) {
      cur = {rec_row_pos / 100, rec_row_pos % 100, 0};
    } else {
      cur.tick++;  // a later tick, or a tick that a pattern delay leaves empty
    }
    out.push_back(cur);
  }
  return out;
}

std::vector<step> theirs(const test_module& m, int ticks) {
  std::vector<step> out;
  xmp_context ctx = xmp_create_context();
  EXPECT_EQ(xmp_load_module_from_memory(ctx, m.bytes.data(), m.size), 0);
  EXPECT_EQ(xmp_start_player(ctx, 44100, XMP_FORMAT_MONO), 0);
  xmp_frame_info fi;
  for (int t = 0; t < ticks; t++) {
    // Stopping early leaves a shorter list, which the size check in expect_same reports before
    // b[t] is read.
    if (xmp_play_frame(ctx) != 0) break;
    xmp_get_frame_info(ctx, &fi);
    out.push_back({fi.pos, fi.row, fi.frame});
  }
  xmp_end_player(ctx);
  xmp_release_module(ctx);
  xmp_free_context(ctx);
  return out;
}

void expect_same(const char* name, const test_module& m, int ticks) {
  std::vector<step> a = ours(m, ticks), b = theirs(m, ticks);
  ASSERT_EQ(b.size(), a.size()) << name;
  for (int t = 0; t < ticks; t++) {
    ASSERT_EQ(a[t], b[t]) << name << " tick " << t << ": ours " << a[t].pos << "/" << a[t].row << "/" << a[t].tick
                          << ", libxmp " << b[t].pos << "/" << b[t].row << "/" << b[t].tick;
  }
}

test_module song(int positions, int patterns) {
  test_module m("M.K.", 4, patterns, positions, 127, {{.words = 64, .loop_words = 32}});
  for (int p = 0; p < positions; p++) m.order(p, p % patterns);
  // Odd rows get a note, even rows a sample number alone. A later command on channel 2 replaces
  // the whole cell, note included.
  for (int p = 0; p < patterns; p++)
    for (int r = 0; r < 64; r++) m.cell(p, r, 2, 1, r % 2 ? 428 : 0, 0, 0);
  return m;
}

TEST(PtPeer, HandBuiltSongs) {
  {
    test_module m = song(5, 3);
    m.cell(0, 0, 0, 0, 0, 15, 3);
    m.cell(0, 10, 0, 0, 0, 13, 0x32);  // break to row 32 of position 1
    m.cell(1, 40, 1, 0, 0, 11, 3);     // jump to position 3
    m.cell(1, 40, 3, 0, 0, 15, 8);
    m.cell(0, 50, 0, 0, 0, 13, 0x05);
    m.cell(2, 5, 0, 0, 0, 15, 1);
    m.cell(2, 20, 0, 0, 0, 15, 31);
    m.cell(2, 21, 0, 0, 0, 15, 2);
    expect_same("breaks and jumps", m, 4000);
  }
  {
    test_module m = song(3, 2);
    m.cell(0, 0, 0, 0, 0, 15, 2);
    m.cell(0, 4, 1, 0, 0, 14, 0x60);
    // Rows 4..9 play four times: once, then three repeats.
    m.cell(0, 9, 1, 0, 0, 14, 0x63);
    m.cell(1, 0, 3, 0, 0, 14, 0x60);
    m.cell(1, 62, 3, 0, 0, 14, 0x61);
    expect_same("pattern loops", m, 4000);
  }
  {
    test_module m = song(2, 2);
    m.cell(0, 1, 0, 0, 0, 14, 0xE1);
    m.cell(0, 3, 2, 0, 0, 14, 0xE3);
    m.cell(0, 7, 0, 0, 0, 15, 4);
    // At speed 4 this row lasts (15 + 1) x 4 = 64 ticks.
    m.cell(0, 8, 1, 0, 0, 14, 0xEF);
    m.cell(1, 2, 3, 0, 0, 14, 0xE2);
    m.cell(1, 2, 0, 0, 0, 15, 5);
    expect_same("pattern delays", m, 4000);
  }
}

TEST(PtPeer, GeneratedSongs) {
  for (unsigned seed = 1; seed <= 12; seed++) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    int positions = 4 + pick(12), patterns = 1 + pick(6);
    test_module m = song(positions, patterns);
    for (int p = 0; p < positions; p++) m.order(p, pick(patterns));
    for (int p = 0; p < patterns; p++) {
      // -1: no loop yet; 0 or more: row of the open E60; -2: no more loop commands in this
      // pattern. A jump or break also sets -2, so none falls inside a completed loop.
      int loop_start = -1;
      for (int r = 0; r < 64; r++) {
        int kind = pick(40);
        if (kind == 0) {
          m.cell(p, r, 0, 0, 0, 15, 1 + pick(31));
        } else if (kind == 1 && r > 8) {
          // The two highest values lie past the song end, which tests the restart rule.
          m.cell(p, r, 1, 0, 0, 11, pick(positions + 2));  // a jump left of any break
          if (pick(2)) m.cell(p, r, 3, 0, 0, 13, pick(7) * 10 + pick(4));
          loop_start = -2;
        } else if (kind == 2 && r > 8) {
          // The parameter's nibbles are read as tens and ones: the largest, 63, is 0x3F and gives
          // row 3 x 10 + 15 = 45.
          m.cell(p, r, 3, 0, 0, 13, pick(7) * 10 + pick(4));
          loop_start = -2;
        } else if (kind == 3) {
          m.cell(p, r, 0, 0, 0, 14, 0xE0 + 1 + pick(3));
        } else if (kind == 4 && loop_start == -1) {
          m.cell(p, r, 2, 0, 0, 14, 0x60);
          loop_start = r;
        } else if (kind == 5 && loop_start >= 0 && r > loop_start) {
          m.cell(p, r, 2, 0, 0, 14, 0x60 + 1 + pick(3));
          loop_start = -2;
        }
      }
    }
    expect_same(("seed " + std::to_string(seed)).c_str(), m, 5000);
  }
}

}  // namespace

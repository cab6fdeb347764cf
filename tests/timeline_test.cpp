// The scene timeline driven directly with (music position, time) sequences.
#include <gtest/gtest.h>
#include <SDL.h>
#include <climits>
#include <cstring>
#include <string>
#include "shell_state.h"
#include "shell_screen.h"
#include "gfx.h"
#include "timeline.h"
#include "writeri.h"
#include "staraz.h"

namespace {

// Expected colours are compared after packing, so differences in the dropped bits vanish: red 254
// and 255 both become 31.
uint16_t rgb565(int r, int g, int b) { return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); }

// Stand behind the program's picture and drawing pointers, and must outlive the frames that read
// them. Each drawing is one stroke of two points, (40, 40) to (80, 40).
cgm_picture pictures[8];
line_drawing drawings[2];
int16_t stroke_points[2][4] = {{40, 40, 80, 40}, {40, 40, 80, 40}};

// Gives each test known pictures, drawings, font and palette, and a timeline set back to its
// start. The timeline remembers things between frames, so a test feeds it frames in order, as the
// frame loop would.
class Timeline : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(shell_open_screen(1), 0);
    staraz_init();
    std::memset(fnt, 0, sizeof fnt);  // an all-ink font: every glyph box is solid text colour
    for (int p = 0; p < 8; p++) {
      pictures[p] = cgm_picture{};
      // The red part tells pictures apart: entry 1 is (1, 1, 200) in picture 0 and (31, 1, 200) in
      // picture 1, which still differ once packed.
      for (int j = 1; j <= 100; j++) pictures[p].colors[j] = static_cast<uint32_t>(((p * 30 + j) << 16) | (j << 8) | 200);
      pictures[p].ncolors = 100;
    }
    heropic = &pictures[0], basspal = &pictures[1], ankels = &pictures[2], fiske1 = &pictures[3];
    fiske2 = &pictures[4], discoking = &pictures[5], discokingblk = &pictures[6], bottles = &pictures[7];
    for (int d = 0; d < 2; d++) {
      drawings[d] = line_drawing{};
      drawings[d].nstrokes = 1;
      drawings[d].lengths[0] = 2;
      drawings[d].strokes[0] = stroke_points[d];
    }
    groovehero = &drawings[0];
    afrogirl = &drawings[1];
    std::memset(plookup, 0, sizeof plookup);
    timeline_reset();
    quit_flag = 0;
  }
  void TearDown() override { SDL_Quit(); }

  // One frame as the frame loop runs it.
  void frame(int32_t m, int32_t now) {
    // dest starts at buf for each frame and a scene may point it at puh, so after the call dest
    // tells which buffer would be presented.
    dest = buf;
    tid = now;
    timeline(m, now);
  }
  // The average setkolor puts in the upper half. Entry 100 of ankels, (160, 100, 200), with white
  // gives (207, 177, 227).
  static uint16_t shade_of(uint32_t c, int r, int g, int b) {
    return rgb565((r + static_cast<int>((c >> 16) & 255)) >> 1, (g + static_cast<int>((c >> 8) & 255)) >> 1,
                  (b + static_cast<int>(c & 255)) >> 1);
  }
  static uint16_t colour_of(uint32_t c) { return rgb565((c >> 16) & 255, (c >> 8) & 255, c & 255); }
};

// Takes both ends of the ranges, since an off-by-one shows there. Positions before row 0 belong to
// scene 1, and all from 2300 on to scene 10.
TEST(TimelineScene, EachRangeBoundaryPicksItsScene) {
  const struct { int32_t m; int scene; } cases[] = {
      {INT32_MIN, 1}, {-37, 1}, {-1, 1}, {0, 1}, {199, 1},
      {200, 2}, {399, 2}, {400, 3}, {699, 3}, {700, 4}, {899, 4}, {900, 5}, {1099, 5},
      {1100, 6}, {1499, 6}, {1500, 7}, {1799, 7}, {1800, 8}, {2099, 8}, {2100, 9}, {2299, 9},
      {2300, 10}, {2500, 10}, {INT32_MAX, 10},
  };
  for (const auto& c : cases) EXPECT_EQ(timeline_scene(c.m), c.scene) << "m = " << c.m;
}

TEST_F(Timeline, TitleSetUpRunsOnceAndItsLinesFollowThePosition) {
  frame(0, 0);
  EXPECT_EQ(plookup[127], rgb565(255, 150, 150));
  EXPECT_EQ(plookup[255], rgb565(255, 200, 200));
  EXPECT_EQ(plookup[128], rgb565(100, 90, 90));
  EXPECT_EQ(plookup[126], rgb565(255, 255, 255));
  EXPECT_EQ(plookup[1], colour_of(ankels->colors[1]));
  EXPECT_EQ(plookup[228], shade_of(ankels->colors[100], 255, 255, 255));
  EXPECT_EQ(skale, 1000);

  // Spoils a colour the set-up wrote; a second set-up would bring it back.
  plookup[127] = 0;
  frame(99, 1800);
  EXPECT_EQ(plookup[127], 0) << "the set-up ran a second time";
  EXPECT_EQ(skale, 900);
  // With the solid font one pixel inside a glyph box is enough to tell text, 126, from background,
  // 127.
  EXPECT_EQ(buf[70 * 320 + 40], 127) << "no title line before position 100";
  frame(100, 1900);
  EXPECT_EQ(buf[70 * 320 + 40], 126) << "\"plonk squad\" at positions 100..131";
  frame(132, 2000);
  EXPECT_EQ(buf[70 * 320 + 40], 127);
  EXPECT_EQ(buf[110 * 320 + 40], 126) << "\"on the floor\" after 131";
}

TEST_F(Timeline, TitleRingsSetUpOnItsFirstFrame) {
  // A title frame comes first so that its colours are in the palette when scene 2 takes over at
  // 200.
  frame(150, 0);
  frame(200, 16000);
  EXPECT_EQ(plookup[3], rgb565(0, 0, 0));
  EXPECT_EQ(plookup[1], rgb565(255, 180, 180));
  EXPECT_EQ(plookup[129], rgb565(128, 90, 90));
  EXPECT_EQ(plookup[2], rgb565(255, 60, 200));
  EXPECT_EQ(plookup[130], rgb565(128, 30, 100));
  EXPECT_EQ(plookup[127], rgb565(255, 150, 150)) << "entries the set-up does not name keep the last scene's";
}

TEST_F(Timeline, DrawingScenesRestartTheirCounterAndPresentTheCopy) {
  frame(400, 1000);
  EXPECT_EQ(dest, puh);
  // Stroke points are in quarter pixels, so the line runs from (10, 10) to (20, 10) and this pixel
  // lies in its middle.
  EXPECT_EQ(buf[10 * 320 + 15], 2) << "segment 0 drawn on entry";
  frame(690, 30000);  // counter far beyond the one segment
  // Goes straight from scene 3 to scene 6, with the old counter already past the end of the
  // drawing.
  frame(1100, 40000);
  EXPECT_EQ(dest, puh);
  EXPECT_EQ(buf[10 * 320 + 15], 2) << "scene 6 starts its counter again at 0 and draws segment 0";
  EXPECT_EQ(plookup[2], rgb565(100, 0, 0));
}

// The lengths fit 64 rows to each hundred of the position. 763 is 63 rows in, 63 / 8 = 7 letters;
// 800 is 64 rows in, 8 letters; 823 is 87 in, 10 letters; 824 is 88 in, all 11.
TEST_F(Timeline, KaleidoscopeLineIsTypedEveryEightRows) {
  const struct { int32_t m; const char* text; } cases[] = {
      {700, ""}, {763, "big up "}, {800, "big up c"}, {823, "big up cat"}, {824, "big up cats"}, {899, "big up cats"},
  };
  int32_t now = 50000;
  for (const auto& c : cases) {
    frame(c.m, now += 100);
    EXPECT_STREQ(tst, c.text) << "m = " << c.m;
  }
}

TEST_F(Timeline, GreetingsTypeOneSlotEvery3600Ms) {
  // Far from 0, so the slots must be counted from the scene's first frame: counted from 0, this
  // would already be slot 25, past the texts.
  const int32_t start = 90000;
  // A letter appears every 300 ms within a slot. 3900 is 300 ms into slot 1, one letter; 6600 is
  // 3000 ms in, time for ten, so the nine of "mellowgum" are all there.
  const struct { int32_t dt; const char* text; } cases[] = {
      {0, ""}, {300, " "}, {3599, " "}, {3600, ""}, {3900, "m"}, {6600, "mellowgum"}, {7199, "mellowgum"},
      {7500, "q"}, {72000 + 3300, ""},  // slot 20 and beyond hold no text
      {100 * 3600 + 300, ""},           // past the end of the table
  };
  for (const auto& c : cases) {
    // Keeps the position within 1100 to 1399, inside scene 6, so that the text depends on the
    // time.
    frame(1100 + (c.dt / 1000) % 300, start + c.dt);
    EXPECT_STREQ(tst, c.text) << "dt = " << c.dt;
    EXPECT_EQ(dest, puh);
  }
}

TEST_F(Timeline, FishRingsAndMosaicSwitchAtRow32) {
  frame(1831, 120000);
  EXPECT_EQ(dest, buf);
  EXPECT_EQ(plookup[2], rgb565(150, 255, 20));
  frame(1832, 120100);
  EXPECT_EQ(dest, puh);
  EXPECT_EQ(plookup[2], rgb565(120, 210, 20));
  // Row 0 of the next hundred brings the rings back, with their buffer and their palette.
  frame(1900, 128000);
  EXPECT_EQ(dest, buf);
  EXPECT_EQ(plookup[2], rgb565(150, 255, 20));
}

TEST_F(Timeline, CreditsWordsAndTheSwitchToTheSecondPicture) {
  const struct { int32_t m, now; const char* text; } cases[] = {
      {2100, 150000, "tezz"}, {2110, 150200, "code"}, {2120, 150400, "grafix"}, {2150, 150600, "tezz"},
      {2200, 160000, "zef"},  {2201, 160200, "funk"}, {2299, 160400, "zef"},
  };
  for (const auto& c : cases) {
    frame(c.m, c.now);
    EXPECT_STREQ(tst, c.text) << "m = " << c.m;
    if (c.m < 2200) {
      EXPECT_EQ(plookup[1], colour_of(heropic->colors[1]));
    } else {
      EXPECT_EQ(plookup[1], colour_of(basspal->colors[1]));
    }
  }
  // Read after the last case, so these are the colours in force at position 2299; 255 holds the
  // half-bright partner of 127.
  EXPECT_EQ(plookup[127], rgb565(255, 180, 0));
  EXPECT_EQ(plookup[255], rgb565(128, 90, 0));
}

TEST_F(Timeline, FinaleFadesInAndEndsTheDemoAtPosition2500) {
  // One flat colour lets a single expected value serve all 99 entries. The next SetUp refills the
  // picture.
  for (int j = 1; j <= 99; j++) bottles->colors[j] = (255u << 16) | (0u << 8) | 128u;
  frame(2300, 200000);
  EXPECT_EQ(plookup[127], rgb565(255, 220, 80));
  // The fade starts one step below the text colour in each channel.
  for (int j = 1; j <= 99; j++) ASSERT_EQ(plookup[j], rgb565(254, 219, 79)) << j;
  EXPECT_EQ(plookup[100], 0) << "only 1..99 fade";
  EXPECT_EQ(skale, 10);

  frame(2400, 205000);
  // Five seconds later the entries sit at the picture's colour, less one where a channel isn't 0.
  // Blue 127 and 128 pack to 15 and 16, so the difference counts.
  for (int j = 1; j <= 99; j++) ASSERT_EQ(plookup[j], rgb565(254, 0, 127)) << j;
  EXPECT_EQ(quit_flag, 0);

  // Cleared so that the 127 found below must come from the frame at 2500.
  std::memset(buf, 0, 64000);
  frame(2500, 206000);
  EXPECT_EQ(quit_flag, 1);
  EXPECT_EQ(buf[0], 127) << "the last frame is still drawn";
}

}  // namespace

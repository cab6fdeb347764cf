// Module loader tests: ids, header clamps, pattern conversion, sample registration, the period table, refusals.
#include "pt_test_module.h"
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

// Builds module images in memory, passes them to pt_takemod and compares what it leaves behind:
// the song fields, the patterns and the samples it registers. The loader's results are globals and
// the registrations land in the recorder's own globals, so install_recorder runs before each load
// to keep cases apart. Patterns are converted in place and samples are registered as pointers into
// the image, so an image must outlive its use. Later tests cut or scramble images to check
// refusals and bounds, and the last reads the period table tuning directly, with no module loaded.
TEST(PtLoader, ModuleIdsGiveChannelCounts) {
  struct {
    const char* id;
    int channels;
  } cases[] = {{"M.K.", 4}, {"M!K!", 4}, {"4CHN", 4}, {"FLT4", 4}, {"FLT8", 8}, {"OCTA", 8}, {"2CHN", 2},
               {"6CHN", 6}, {"8CHN", 8}, {"10CH", 10}, {"32CH", 32}, {"m.k.", 0}, {"flt8", 0}, {"STOP", 0},
               {"7CHN", 0}, {"\0\0\0\0", 0}};
  for (auto& c : cases) {
    // An id that should be refused still gets a well-formed 4-channel image, so the id is the one
    // reason left for the refusal.
    test_module m(c.id, c.channels ? c.channels : 4, 1);
    install_recorder();
    // Cleared first, so that the message checked below must come from this load and not from an
    // earlier case.
    pt_errorstr = "";
    int taken = pt_takemod(m.image(), m.size);
    EXPECT_EQ(taken, c.channels ? 1 : 0) << c.id;
    EXPECT_EQ(pt_channels, c.channels) << c.id;
    if (c.channels) {
      EXPECT_EQ(rec_active, c.channels) << c.id;
      // samples follow the one pattern of channels x 256 bytes
      ASSERT_EQ(rec_samples.size(), 1u) << c.id;
      // A pattern is 64 rows of 4 bytes a channel. With 8 channels it takes 2048 bytes, so the
      // sample data starts at byte 1084 + 2048 = 3132 of the image.
      EXPECT_EQ(rec_samples[0].data, reinterpret_cast<int8_t*>(m.image() + 1084 + c.channels * 256)) << c.id;
    } else {
      EXPECT_STREQ(pt_errorstr, "pt_takemod error: unknown module type!") << c.id;
      EXPECT_TRUE(rec_samples.empty()) << c.id;
      EXPECT_EQ(rec_active, -1) << c.id;
    }
  }
}

// A restart of 127 or more becomes 0, while 126 is kept even in a song of one position: it is not
// held to the song length. Song length stops at 128, the number of entries in the order table, and
// volume at 64. The finetune keeps its low four bits, so 0xF7 gives 7.
TEST(PtLoader, HeaderFieldsAndClamps) {
  struct {
    int restart, songlen, volume;
    int want_restart, want_songlen, want_volume;
  } cases[] = {{127, 1, 65, 0, 1, 64}, {126, 1, 64, 126, 1, 64}, {255, 200, 255, 0, 128, 64}, {3, 128, 0, 3, 128, 0}};
  for (auto& c : cases) {
    test_module m("M.K.", 4, 1, c.songlen, c.restart, {{.words = 4, .finetune = 0xF7, .volume = c.volume}});
    install_recorder();
    ASSERT_EQ(pt_takemod(m.image(), m.size), 1);
    EXPECT_EQ(pt_repstart, c.want_restart);
    EXPECT_EQ(pt_songlen, c.want_songlen);
    EXPECT_EQ(pt_svol[1], c.want_volume);
    EXPECT_EQ(pt_finetune[1], 7);
    EXPECT_STREQ(pt_modid, "M.K.");
  }
}

// The sample data begins after the highest pattern named anywhere in the order table, not just
// within the song's length. Were entry 5 ignored, the loader would count two patterns and take the
// bytes of pattern 2 for sample 1.
TEST(PtLoader, OrderEntriesBeyondTheSongCountAndSamplesFollowThePatterns) {
  // Song of 2 positions, but order entry 5 names pattern 3: four patterns are converted.
  test_module m("M.K.", 4, 4, 2, 127,
                {{.words = 8}, {.words = 0}, {.words = 3, .loop_start_words = 1, .loop_words = 1},
                 {.words = 5, .loop_start_words = 2, .loop_words = 2}});
  m.order(0, 0), m.order(1, 1), m.order(2, 0), m.order(3, 0), m.order(5, 3);
  // Row 63, channel 3 of pattern 3 is the very last cell, so finding it converted shows that the
  // conversion runs to the end of the last pattern.
  m.cell(3, 63, 3, 0, 856, 0, 0);
  install_recorder();
  ASSERT_EQ(pt_takemod(m.image(), m.size), 1);
  EXPECT_EQ(pt_lastpattern, 3);
  for (int p = 0; p < 4; p++) EXPECT_EQ(pt_patterns[p], m.image() + 1084 + 1024 * p);
  EXPECT_EQ(pt_patterns[3][(63 * 4 + 3) * 4 + 1], 24);  // the last cell was converted
  const uint8_t* data = m.image() + 1084 + 4 * 1024;
  // sample 2 has length 0: not registered, no room taken
  ASSERT_EQ(rec_samples.size(), 3u);
  struct {
    int index, offset, length, loopstart, loopend, looping;
  } want[] = {{1, 0, 16, 0, 0, 0}, {3, 16, 6, 2, 4, 0}, {4, 22, 10, 4, 8, 1}};
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(rec_samples[i].index, want[i].index);
    EXPECT_EQ(rec_samples[i].data, reinterpret_cast<const int8_t*>(data + want[i].offset)) << i;
    EXPECT_EQ(rec_samples[i].length, want[i].length) << i;
    EXPECT_EQ(rec_samples[i].loopstart, want[i].loopstart) << i;
    EXPECT_EQ(rec_samples[i].loopend, want[i].loopend) << i;
    EXPECT_EQ(rec_samples[i].looping, want[i].looping) << i;
  }
  EXPECT_EQ(rec_samples[2].data[0], 4);  // sample 4's first byte
}

// The note is the first column of the period table whose period is not above the cell's. So 857
// gives 24 (856), but 855 already gives 25 (808). Periods above 3424 give column 0. A period below
// 28 matches nothing and gives 84, which is also what an empty cell's 0 becomes.
TEST(PtLoader, CellConversion) {
  struct {
    int period, note;
  } cases[] = {{856, 24}, {855, 25}, {857, 24}, {3500, 0}, {3424, 0}, {0, 84}, {20, 84}, {27, 84}, {28, 83}, {113, 59}};
  test_module m("M.K.", 4, 1);
  for (int i = 0; i < 10; i++) m.cell(0, i / 4, i % 4, 0, cases[i].period, 0, 0);
  // byte 0 = 0x10, byte 2 = 0x3C: sample 19, command 12
  m.cell(0, 10, 0, 0x13, 0, 12, 0x40);
  // All bits set: the sample number comes out as 255, so the conversion does not hold it to the
  // samples a module has.
  m.cell(0, 10, 1, 0xFF, 0xFFF, 15, 0xFF);
  install_recorder();
  ASSERT_EQ(pt_takemod(m.image(), m.size), 1);
  for (int i = 0; i < 10; i++) EXPECT_EQ(pt_patterns[0][4 * i + 1], cases[i].note) << cases[i].period;
  // Row 10 of a 4-channel pattern starts at cell 40. A converted cell holds the sample number,
  // note, command and parameter, one byte each; the sample number was split over the high halves
  // of bytes 0 and 2 before.
  const uint8_t* c = pt_patterns[0] + 40 * 4;
  EXPECT_EQ(c[0], 19);
  EXPECT_EQ(c[1], 84);
  EXPECT_EQ(c[2], 12);
  EXPECT_EQ(c[3], 0x40);
  EXPECT_EQ(c[4], 255);
  EXPECT_EQ(c[5], 0);  // period 4095 is above 3424
  EXPECT_EQ(c[6], 15);
  EXPECT_EQ(c[7], 0xFF);
}

// Pattern 0 fills bytes 1084 to 2107 and pattern 1 bytes 2108 to 3131. Cutting 17 bytes removes
// the 16 of the sample and the last of pattern 1, hence byte 3131 in the message; a missing sample
// alone would not be refused.
TEST(PtLoader, RefusesWhatLiesBeyondTheImage) {
  struct {
    const char* name;
    int cut;  // bytes taken off the image
    int order_entry;
    const char* message;
  } cases[] = {
      // The image is 1084 + 2 x 1024 + 16 bytes; a cut names the first byte that is missing.
      {"header cut short", 1084 + 2 * 1024 + 16 - 1000, 1,
       "pt_takemod error: module header is cut short at byte 1000 of 1084!"},
      {"last pattern cut short", 16 + 1, 1, "pt_takemod error: pattern 1 of 2 is cut short at byte 3131!"},
      {"first pattern cut short", 1024 + 16 + 1, 1, "pt_takemod error: pattern 0 of 2 is cut short at byte 2107!"},
      // Position 7 of the order table lies at byte 952 + 7.
      {"order entry 128", 0, 128, "pt_takemod error: order table names pattern 128 at byte 959!"},
      {"order entry 255", 0, 255, "pt_takemod error: order table names pattern 255 at byte 959!"},
  };
  for (auto& c : cases) {
    test_module m("M.K.", 4, 2, 1, 127, {{.words = 8}});
    // The song has one position, yet position 7 is read as well: entry 1 there makes pattern 1
    // required, and 128 or 255 is refused although the song never reaches it.
    m.order(7, c.order_entry);
    install_recorder();
    EXPECT_EQ(pt_takemod(m.image(), m.size - c.cut), 0) << c.name;
    EXPECT_STREQ(pt_errorstr, c.message) << c.name;
    EXPECT_EQ(pt_channels, 0) << c.name;
    EXPECT_TRUE(rec_samples.empty()) << c.name;
    pt_play();  // nothing to play: must not touch the device table or the image
  }
}

// The sample is 20 bytes long with its loop from 4 to 12. A cut shortens the length first, then
// both loop points are held to it. With 3 bytes left, start and end both become 3; the loop is
// empty, so looping is turned off. The module itself is still taken in all five cases.
TEST(PtLoader, SamplesRunningPastTheEndAreCut) {
  struct {
    int cut, loop_start_words, loop_words;
    int length, loopstart, loopend, looping;
  } cases[] = {
      {0, 2, 4, 20, 4, 12, 1},    // whole
      {4, 2, 4, 16, 4, 12, 1},    // cut, loop still inside
      {10, 2, 4, 10, 4, 10, 1},   // loop end held at the cut
      {17, 2, 4, 3, 3, 3, 0},     // loop start held at the cut
      {20, 2, 4, -1, 0, 0, 0},    // nothing left: not registered
  };
  for (auto& c : cases) {
    test_module m("M.K.", 4, 1, 1, 127, {{.words = 10, .loop_start_words = c.loop_start_words, .loop_words = c.loop_words}});
    install_recorder();
    ASSERT_EQ(pt_takemod(m.image(), m.size - c.cut), 1) << c.cut;
    // A length of -1 in the table marks the case where no sample may be registered.
    if (c.length < 0) {
      EXPECT_TRUE(rec_samples.empty()) << c.cut;
      continue;
    }
    ASSERT_EQ(rec_samples.size(), 1u) << c.cut;
    EXPECT_EQ(rec_samples[0].length, c.length) << c.cut;
    EXPECT_EQ(rec_samples[0].loopstart, c.loopstart) << c.cut;
    EXPECT_EQ(rec_samples[0].loopend, c.loopend) << c.cut;
    EXPECT_EQ(rec_samples[0].looping, c.looping) << c.cut;
  }
}

// Damaged images: random header fields, cells and sizes. Whatever is taken plays without leaving its tables or
// the image (the sanitizer builds catch any stray access; the image vector is exactly size + 2 bytes).
TEST(PtLoader, DamagedImagesStayInside) {
  uint32_t seed = 12345;
  // A fixed seed makes a failing round repeatable. The low 8 bits are dropped because they repeat
  // after short cycles in this kind of generator.
  auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
  const char* ids[] = {"M.K.", "FLT8", "2CHN", "32CH", "6CHN"};
  int taken = 0;
  for (int round = 0; round < 300; round++) {
    int32_t size = int32_t(next() % 40000);
    std::vector<uint8_t> img(size + 2);
    for (auto& b : img) b = uint8_t(next());
    if (size >= 1084) {
      // Random bytes would hardly ever form a known id, and the loader would then refuse nearly
      // all images before reaching the code under test.
      std::memcpy(&img[1080], ids[round % 5], 4);
      // Two rounds in three name patterns 0 to 3, so that many images are large enough to be
      // taken. The third keeps full random bytes, where an entry of 128 or more, and so a refusal,
      // is almost certain.
      for (int i = 0; i < 128; i++) img[952 + i] = uint8_t(round % 3 ? next() % 4 : next() % 256);
    }
    img[size] = img[size + 1] = 0;
    install_recorder();
    if (!pt_takemod(img.data(), size)) continue;
    taken++;
    for (const registered_sample& s : rec_samples) {
      // The loop end is checked along with the length, since either could be the farthest byte a
      // mixer reads. The limit is size, not the two spare bytes behind it.
      ASSERT_LE(reinterpret_cast<const uint8_t*>(s.data) + std::max(s.length, s.loopend), img.data() + size);
    }
    pt_init();
    for (int t = 0; t < 2000; t++) pt_play();
  }
  // Guards against an empty pass: if the loader refused nearly everything, the checks above would
  // hardly run.
  EXPECT_GT(taken, 20);
}

// The tracker's own periods for each finetune (columns 24..59), written out independently of the loader.
const uint16_t tracker_periods[16][36] = {
    {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113},
    {850, 802, 757, 715, 674, 637, 601, 567, 535, 505, 477, 450, 425, 401, 379, 357, 337, 318, 300, 284, 268, 253, 239, 225, 213, 201, 189, 179, 169, 159, 150, 142, 134, 126, 119, 113},
    {844, 796, 752, 709, 670, 632, 597, 563, 532, 502, 474, 447, 422, 398, 376, 355, 335, 316, 298, 282, 266, 251, 237, 224, 211, 199, 188, 177, 167, 158, 149, 141, 133, 125, 118, 112},
    {838, 791, 746, 704, 665, 628, 592, 559, 528, 498, 470, 444, 419, 395, 373, 352, 332, 314, 296, 280, 264, 249, 235, 222, 209, 198, 187, 176, 166, 157, 148, 140, 132, 125, 118, 111},
    {832, 785, 741, 699, 660, 623, 588, 555, 524, 495, 467, 441, 416, 392, 370, 350, 330, 312, 294, 278, 262, 247, 233, 220, 208, 196, 185, 175, 165, 156, 147, 139, 131, 124, 117, 110},
    {826, 779, 736, 694, 655, 619, 584, 551, 520, 491, 463, 437, 413, 390, 368, 347, 328, 309, 292, 276, 260, 245, 232, 219, 206, 195, 184, 174, 164, 155, 146, 138, 130, 123, 116, 109},
    {820, 774, 730, 689, 651, 614, 580, 547, 516, 487, 460, 434, 410, 387, 365, 345, 325, 307, 290, 274, 258, 244, 230, 217, 205, 193, 183, 172, 163, 154, 145, 137, 129, 122, 115, 109},
    {814, 768, 725, 684, 646, 610, 575, 543, 513, 484, 457, 431, 407, 384, 363, 342, 323, 305, 288, 272, 256, 242, 228, 216, 204, 192, 181, 171, 161, 152, 144, 136, 128, 121, 114, 108},
    {907, 856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120},
    {900, 850, 802, 757, 715, 675, 636, 601, 567, 535, 505, 477, 450, 425, 401, 379, 357, 337, 318, 300, 284, 268, 253, 238, 225, 212, 200, 189, 179, 169, 159, 150, 142, 134, 126, 119},
    {894, 844, 796, 752, 709, 670, 632, 597, 563, 532, 502, 474, 447, 422, 398, 376, 355, 335, 316, 298, 282, 266, 251, 237, 223, 211, 199, 188, 177, 167, 158, 149, 141, 133, 125, 118},
    {887, 838, 791, 746, 704, 665, 628, 592, 559, 528, 498, 470, 444, 419, 395, 373, 352, 332, 314, 296, 280, 264, 249, 235, 222, 209, 198, 187, 176, 166, 157, 148, 140, 132, 125, 118},
    {881, 832, 785, 741, 699, 660, 623, 588, 555, 524, 494, 467, 441, 416, 392, 370, 350, 330, 312, 294, 278, 262, 247, 233, 220, 208, 196, 185, 175, 165, 156, 147, 139, 131, 123, 117},
    {875, 826, 779, 736, 694, 655, 619, 584, 551, 520, 491, 463, 437, 413, 390, 368, 347, 328, 309, 292, 276, 260, 245, 232, 219, 206, 195, 184, 174, 164, 155, 146, 138, 130, 123, 116},
    {868, 820, 774, 730, 689, 651, 614, 580, 547, 516, 487, 460, 434, 410, 387, 365, 345, 325, 307, 290, 274, 258, 244, 230, 217, 205, 193, 183, 172, 163, 154, 145, 137, 129, 122, 115},
    {862, 814, 768, 725, 684, 646, 610, 575, 543, 513, 484, 457, 431, 407, 384, 363, 342, 323, 305, 288, 272, 256, 242, 228, 216, 203, 192, 181, 171, 161, 152, 144, 136, 128, 121, 114},
};

TEST(PtLoader, PeriodTable) {
  const uint16_t row0[85] = {3424, 3232, 3048, 2880, 2712, 2560, 2416, 2280, 2152, 2032, 1920, 1812, 1712, 1616, 1524,
                             1440, 1356, 1280, 1208, 1140, 1076, 1016, 960,  906,  856,  808,  762,  720,  678,  640,
                             604,  570,  538,  508,  480,  453,  428,  404,  381,  360,  339,  320,  302,  285,  269,
                             254,  240,  226,  214,  202,  190,  180,  170,  160,  151,  143,  135,  127,  120,  113,
                             107,  101,  95,   90,   85,   80,   75,   71,   67,   63,   60,   56,   53,   50,   47,
                             45,   42,   40,   37,   35,   33,   31,   30,   28,   28};
  for (int j = 0; j < 85; j++) EXPECT_EQ(tuning[0][j], row0[j]) << j;
  // Columns 0, 24, 59, 83 and 84 of each finetune row. The last two share a value, because column
  // 84 repeats column 83.
  const int anchors[16][4] = {{3424, 856, 113, 28}, {3400, 850, 113, 28}, {3376, 844, 112, 28}, {3352, 838, 111, 27},
                              {3328, 832, 110, 27}, {3304, 826, 109, 27}, {3280, 820, 109, 27}, {3256, 814, 108, 27},
                              {3628, 907, 120, 30}, {3600, 900, 119, 30}, {3576, 894, 118, 29}, {3548, 887, 118, 29},
                              {3524, 881, 117, 29}, {3500, 875, 116, 29}, {3472, 868, 115, 28}, {3448, 862, 114, 28}};
  for (int r = 0; r < 16; r++) {
    EXPECT_EQ(tuning[r][0], anchors[r][0]) << r;
    EXPECT_EQ(tuning[r][24], anchors[r][1]) << r;
    EXPECT_EQ(tuning[r][59], anchors[r][2]) << r;
    EXPECT_EQ(tuning[r][83], anchors[r][3]) << r;
    EXPECT_EQ(tuning[r][84], anchors[r][3]) << r;
    for (int j = 0; j < 36; j++) EXPECT_EQ(tuning[r][24 + j], tracker_periods[r][j]) << r << " " << j;
    // The periods must fall strictly up to column 83, or the search for the first period not above
    // a cell's would leave some columns unreachable. The equal pair 83 and 84 is left out.
    for (int j = 0; j < 83; j++) EXPECT_GT(tuning[r][j], tuning[r][j + 1]) << r << " " << j;
    // Row 0 was compared entry by entry above and would not pass the formula below: its column 2
    // is 3048, while 3424 x 2^(-2/12) is 3050.4.
    if (r == 0) continue;
    for (int j = 1; j < 84; j++) {
      if (j >= 24 && j < 60) continue;
      // Twelve columns halve the period: row 1 starts at 3400, so column 12 should be 1700. The
      // tolerance below 1 accepts rounding either way, and columns 24 to 59 are skipped as they
      // were matched exactly.
      double exact = tuning[r][0] * std::pow(2.0, -j / 12.0);
      EXPECT_LT(std::fabs(tuning[r][j] - exact), 1.0) << r << " " << j;
    }
  }
}

}  // namespace

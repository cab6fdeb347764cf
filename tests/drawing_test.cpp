// Line drawings: the file reader and its limits, segment numbering across strokes, and the twin line.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "cgm_soft.h"
#include "drawing.h"
#include "test_files.h"

namespace {

using Buffer = std::vector<uint8_t>;

drawing_ptr load(const std::string& text) { return drawing_ptr(drawing_load_bytes(bytes_of(text), text.size())); }

std::vector<int16_t> points(const drawing_ptr& d, int s) {
  return {d->strokes[s], d->strokes[s] + 2 * d->lengths[s]};
}

std::set<std::pair<int, int>> set_pixels(const Buffer& b) {
  std::set<std::pair<int, int>> out;
  for (int r = 0; r < 200; r++)
    for (int c = 0; c < 320; c++)
      if (b[r * 320 + c]) out.insert({c, r});
  return out;
}

}  // namespace

TEST(Drawing, LoadHalvesAndLifts) {
  drawing_ptr d = load("2 100 400 300 400\n3 -3 -3 3 3 0 208\n1 5 5\n0\n-1\n7 1 1");
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->nstrokes, 4);
  EXPECT_EQ(points(d, 0), (std::vector<int16_t>{50, 96, 150, 96}));
  EXPECT_EQ(points(d, 1), (std::vector<int16_t>{-2, -106, 1, -103, 0, 0}));  // halves toward minus infinity
  EXPECT_EQ(d->lengths[2], 1);
  EXPECT_EQ(d->lengths[3], 0);
}

TEST(Drawing, TheReaderStopsAtItsLimitsAndKeepsWhatItRead) {
  struct Case {
    std::string text;
    int32_t nstrokes;
    std::vector<int32_t> lengths;
  };
  std::string thousand;
  for (int i = 0; i < 1200; i++) thousand += "1 2 3\n";
  const Case cases[] = {
      {"", 0, {}},
      {"2 1 2 3 4", 1, {2}},                 // no -1 at the end
      {"3 1 2 3 4 5", 1, {2}},               // the file ends inside a stroke: its whole points stay
      {"2 1 2 3 4 -5 1 2 -1", 1, {2}},       // a negative count other than -1 ends the list
      {"2000000000 1 2 3 4 5 6", 1, {3}},    // a count far beyond the file allocates what the file can hold
      {"2 1 x 2 3 4 -1", 1, {2}},            // a word is passed over
      {"two 2 1 2 3 4 -1", 1, {2}},
      {thousand, 1000, {}},
  };
  for (const Case& c : cases) {
    drawing_ptr d = load(c.text);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->nstrokes, c.nstrokes) << c.text.substr(0, 40);
    for (size_t i = 0; i < c.lengths.size(); i++) EXPECT_EQ(d->lengths[i], c.lengths[i]) << c.text;
  }
  drawing_ptr d = load("2 1 x 2 3 4 -1");
  EXPECT_EQ(points(d, 0), (std::vector<int16_t>{0, -103, 1, -102}));
}

// The file entry: a file that cannot be opened or read is named by errno's text; any other file gives the
// drawing its bytes give.
TEST(Drawing, FileEntryReadsWholeFilesAndSaysWhyNot) {
  EXPECT_EQ(drawing_load("no/such/drawing.txt"), nullptr);
  EXPECT_STREQ(drawing_errorstr, std::strerror(ENOENT));
  EXPECT_EQ(drawing_load(JR_SOURCE_DIR "/data"), nullptr);
  EXPECT_STREQ(drawing_errorstr, std::strerror(EISDIR));
  for (const char* name : {"groovehero.txt", "afrogirl.txt"}) {
    SCOPED_TRACE(name);
    std::vector<uint8_t> bytes = file_bytes(data_file(name));
    drawing_ptr a = drawing_file(data_file(name));
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(drawing_errorstr, "");
    drawing_ptr b(drawing_load_bytes(bytes.data(), bytes.size()));
    ASSERT_GT(a->nstrokes, 0);
    ASSERT_EQ(a->nstrokes, b->nstrokes);
    for (int32_t s = 0; s < a->nstrokes; s++) ASSERT_EQ(points(a, s), points(b, s)) << s;
  }
}

TEST(Drawing, TheFileExampleDrawsTwoRows) {
  drawing_ptr d = load("2 100 400 300 400 -1");
  Buffer b(320 * 256, 0);
  drawing(b.data(), d.get(), 0, 0, 0x105);
  std::set<std::pair<int, int>> want;
  for (int c = 13; c <= 38; c++) want.insert({c, 23}), want.insert({c, 24});
  EXPECT_EQ(set_pixels(b), want);
  EXPECT_EQ(b[23 * 320 + 13], 5);
}

TEST(Drawing, SegmentsAreNumberedAcrossStrokes) {
  // Strokes of 3 and 4 points (a 1-point and an empty stroke between them count nothing):
  // segments 0, 1 in the first, 2, 3, 4 in the second.
  drawing_ptr d = load("3 0 208 80 208 80 288 1 5 5 0 4 400 400 480 400 480 480 560 480 -1");
  const int16_t* s0 = d->strokes[0];
  const int16_t* s1 = d->strokes[3];
  auto seg = [](Buffer& b, const int16_t* p, int k) { ceegm_line(b.data(), p[2 * k], p[2 * k + 1], p[2 * k + 2], p[2 * k + 3], 2, 1); };
  struct Case {
    int32_t from, to;
    std::vector<std::pair<const int16_t*, int>> segments;
  };
  const Case cases[] = {
      {1, 3, {{s0, 1}, {s1, 0}, {s1, 1}}},
      {0, 100, {{s0, 0}, {s0, 1}, {s1, 0}, {s1, 1}, {s1, 2}}},  // a to beyond the end draws to the end
      {4, 4, {{s1, 2}}},
      {3, 2, {}},   // from > to
      {0, -1, {}},
      {5, 9, {}},
  };
  for (const Case& c : cases) {
    Buffer got(320 * 256, 0), want(320 * 256, 0);
    drawing(got.data(), d.get(), c.from, c.to, 1);
    for (const auto& s : c.segments) seg(want, s.first, s.second);
    EXPECT_EQ(got, want) << c.from << ".." << c.to;
  }
}

TEST(Drawing, TheTwinLineDiffersOnlyOnEqualEndpoints) {
  struct Case {
    int32_t x0, y0, x1, y1, width;
    std::set<std::pair<int, int>> ceegm, cgm;
  };
  const Case cases[] = {
      {40, 40, 40, 40, 2, {{9, 10}, {10, 10}}, {{10, 10}}},
      {40, 40, 40, 40, 1, {{10, 10}}, {{10, 10}}},  // one dot at x0 - 2 = 38: still column 10
      {40, 40, 40, 40, 3, {{9, 10}, {10, 10}, {11, 10}}, {{10, 10}}},  // 34, 38, 42
      {40, 40, 40, 40, 0, {}, {{10, 10}}},
      {0, 0, 0, 0, 2, {{0, 0}}, {{0, 0}}},  // the dot left of column 0 is skipped
  };
  for (const Case& c : cases) {
    Buffer a(320 * 256, 0), b(320 * 256, 0);
    ceegm_line(a.data(), c.x0, c.y0, c.x1, c.y1, c.width, 3);
    cgm_line(b.data(), c.x0, c.y0, c.x1, c.y1, c.width, 3);
    EXPECT_EQ(set_pixels(a), c.ceegm) << "width " << c.width;
    EXPECT_EQ(set_pixels(b), c.cgm) << "width " << c.width;
  }
  // Distinct endpoints: the same pixels as cgm_line.
  const int32_t segments[][5] = {{0, 40, 40, 40, 2}, {3, 7, 300, 90, 3}, {600, 10, 20, 500, 2}, {10, 10, 11, 10, 0}};
  for (const auto& s : segments) {
    Buffer a(320 * 256, 0), b(320 * 256, 0);
    ceegm_line(a.data(), s[0], s[1], s[2], s[3], s[4], 3);
    cgm_line(b.data(), s[0], s[1], s[2], s[3], s[4], 3);
    EXPECT_EQ(a, b);
  }
  Buffer a(320 * 256, 0), b(320 * 256, 0);
  ceegm_dot(a.data(), 1277, 797, 6);
  cgm_dot(b.data(), 1277, 797, 6);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a[199 * 320 + 319], 6);
}

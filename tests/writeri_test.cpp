// Text writer: glyph placement and centring, the variant wave, ink, transparent and shadow pixels, the font file.
#include "writeri.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "test_files.h"

namespace {

constexpr int W = 320;
using Pixels = std::set<std::pair<int, int>>;  // (x, y)

uint8_t& font_at(int glyph, int variant, int row, int col) {
  return fnt[40960 * variant + 10240 * (glyph / 10) + 32 * (glyph % 10) + row * 320 + col];
}

// Every cell transparent but for ink at its box corners, a marker at (row 1 + variant, column glyph % 27),
// and ink in the four columns past the box, which the writer must never draw.
void marker_font() {
  std::memset(fnt, 255, sizeof fnt);
  for (int v = 0; v < 3; v++)
    for (int g = 0; g < 40; g++) {
      font_at(g, v, 0, 0) = 0;
      font_at(g, v, 31, 27) = 0;
      font_at(g, v, 1 + v, g % 27) = 0;
      for (int r = 0; r < 32; r++)
        for (int c = 28; c < 32; c++) font_at(g, v, r, c) = 0;
    }
}

Pixels ink_of(const std::vector<uint8_t>& buf, uint8_t colour) {
  Pixels p;
  for (int i = 0; i < W * 256; i++)
    if (buf[i] == colour) p.insert({i % W, i / W});
  return p;
}

int glyph_of(char ch) {
  const char* set = "abcdefghijklmnopqrstuvwxyz1234567890!'";
  const char* at = std::strchr(set, ch);
  return ch && at ? static_cast<int>(at - set) : -1;
}

TEST(Writeri, PlacementCentringAndVariants) {
  struct Case {
    const char* text;
    int x, y, centre;
    int32_t time;
    int box_x, box_y;      // first glyph box, worked out by hand
    const char* variants;  // variant of every character, by hand
  } cases[] = {
      {"jive rocket", 160, 100, 1, 0, 35, 84, "01201201201"},
      {"a", 160, 100, 1, 0, 145, 84, "0"},
      {"ab", 10, 20, 0, 0, 10, 20, "01"},
      {"abcd", 10, 20, 0, 140, 10, 20, "1201"},
      {"abcd", 10, 20, 0, 139, 10, 20, "0120"},
      {"abcd", 10, 20, 0, 419, 10, 20, "2012"},
      {"z1!'0", 0, 168, 0, 280, 0, 168, "20120"},
      {"AbC d", 0, 0, 0, 0, 0, 0, "01201"},  // capitals and the space draw nothing but advance
      {"", 160, 100, 1, 0, 0, 0, ""},
      {"abcdefghijklmnop", 0, 0, 0, 0, 0, 0, "0120120120120120"},  // runs past column 319: clipped there
  };
  marker_font();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<uint8_t> buf(W * 256, 127);
    writeri(buf.data(), c.x, c.y, c.text, c.centre, c.time, 3);
    Pixels want;
    for (int k = 0; c.text[k]; k++) {
      int g = glyph_of(c.text[k]);
      if (g < 0) continue;
      int bx = c.box_x + 22 * k, v = c.variants[k] - '0';
      for (std::pair<int, int> p : {std::pair{bx, c.box_y}, {bx + 27, c.box_y + 31}, {bx + g % 27, c.box_y + 1 + v}})
        if (p.first < W) want.insert(p);
    }
    EXPECT_EQ(ink_of(buf, 3), want);
  }
}

TEST(Writeri, InkTransparentAndShadow) {
  std::memset(fnt, 255, sizeof fnt);
  font_at(0, 0, 5, 5) = 17;   // shadow values: anything but 0 and 255
  font_at(0, 0, 5, 6) = 254;
  font_at(0, 0, 5, 7) = 1;
  font_at(0, 0, 5, 8) = 0;    // ink
  struct Case {
    uint8_t background, shadowed, inked;
  } cases[] = {{127, 255, 9}, {255, 255, 9}, {0, 128, 9}, {3, 131, 9}, {200, 200, 9}};
  for (const Case& c : cases) {
    std::vector<uint8_t> buf(W * 256, c.background);
    writeri(buf.data(), 40, 50, "a", 0, 0, 9);
    for (int col = 5; col <= 7; col++) {
      EXPECT_EQ(buf[55 * W + 40 + col], c.shadowed) << int(c.background);
    }
    EXPECT_EQ(buf[55 * W + 48], c.inked);
    for (int i = 0; i < W * 256; i++) {
      if (i < 55 * W + 45 || i > 55 * W + 48) {
        ASSERT_EQ(buf[i], c.background) << i;
      }
    }
  }
}

TEST(Writeri, EveryFontValueOverEveryColumnFollowsTheRule) {
  // Each font value 0..255 in turn at each of the 28 columns, over changing backgrounds: 0 is ink, 255 keeps
  // the background, any other value shades it.
  for (int round = 0; round < 10; round++) {
    std::memset(fnt, 255, sizeof fnt);
    for (int c = 0; c < 28; c++) font_at(0, 0, 3, c) = static_cast<uint8_t>(round * 28 + c);
    std::vector<uint8_t> buf(W * 256);
    for (size_t i = 0; i < buf.size(); i++) buf[i] = static_cast<uint8_t>(i * 37 + round);
    const std::vector<uint8_t> before = buf;
    writeri(buf.data(), 41, 50, "a", 0, 0, 9);
    for (int c = 0; c < 28; c++) {
      const uint8_t f = static_cast<uint8_t>(round * 28 + c), t = before[53 * W + 41 + c];
      const uint8_t want = f == 0 ? 9 : f == 255 ? t : static_cast<uint8_t>(t | 0x80);
      ASSERT_EQ(buf[53 * W + 41 + c], want) << "font value " << int(f) << " at column " << c;
    }
  }
}

TEST(Writeri, LaterShadowDarkensEarlierInkInTheOverlap) {
  std::memset(fnt, 255, sizeof fnt);
  for (int c = 22; c < 28; c++) font_at(0, 0, 10, c) = 0;   // 'a', variant 0: ink in its last six columns
  for (int c = 0; c < 6; c++) font_at(1, 1, 10, c) = 77;    // 'b', variant 1: shadow in its first six
  std::vector<uint8_t> buf(W * 256, 20);
  writeri(buf.data(), 0, 0, "ab", 0, 0, 9);
  for (int x = 22; x < 28; x++) EXPECT_EQ(buf[10 * W + x], 9 | 128) << x;
}

TEST(Writeri, EmptyFontIsSolidInkAndStrayBoxesAreClipped) {
  std::memset(fnt, 0, sizeof fnt);
  struct Case {
    int x, y;
  } cases[] = {{300, 190}, {-10, -20}, {100, 0}, {-27, 199}, {-28, 0}, {320, 0}, {0, 200}, {0, -32},
               {INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}};
  for (const Case& c : cases) {
    std::vector<uint8_t> buf(W * 256, 127);
    writeri_char(buf.data(), c.x, c.y, 'q', 2, 5);
    for (int y = 0; y < 256; y++) {
      for (int x = 0; x < W; x++) {
        bool inside = y < 200 && x >= c.x && int64_t{x} < int64_t{c.x} + 28 && y >= c.y &&
                      int64_t{y} < int64_t{c.y} + 32;
        ASSERT_EQ(buf[y * W + x], inside ? 5 : 127) << c.x << "," << c.y << " at " << x << "," << y;
      }
    }
  }
  // Variants other than 0..2 and the terminator have no glyph.
  std::vector<uint8_t> buf(W * 256, 127);
  for (int v : {-1, 3}) writeri_char(buf.data(), 10, 10, 'a', v, 5);
  writeri_char(buf.data(), 10, 10, '\0', 0, 5);
  EXPECT_EQ(ink_of(buf, 5), Pixels{});
}

// The image's first 122,880 bytes go into fnt; a shorter one fills only the start, and a refused file leaves
// fnt as it was.
TEST(Writeri, InitReadsTheStartOfTheImage) {
  std::vector<uint8_t> head(1000);
  for (int i = 0; i < 1000; i++) head[i] = static_cast<uint8_t>(i * 7);
  std::memset(fnt, 42, sizeof fnt);
  EXPECT_EQ(writeri_init_bytes(head.data(), head.size()), 0);
  EXPECT_EQ(std::memcmp(fnt, head.data(), head.size()), 0);
  for (std::size_t i = head.size(); i < sizeof fnt; i++) {
    ASSERT_EQ(fnt[i], 42) << i;
  }

  std::vector<uint8_t> longer(sizeof fnt + 100);
  for (std::size_t i = 0; i < longer.size(); i++) longer[i] = static_cast<uint8_t>(i * 13 + i / 256);
  EXPECT_EQ(writeri_init_bytes(longer.data(), longer.size()), 0);
  EXPECT_EQ(std::memcmp(fnt, longer.data(), sizeof fnt), 0);

  const std::vector<uint8_t> font = file_bytes(data_file("fontti.raw"));
  ASSERT_EQ(font.size(), sizeof fnt);
  EXPECT_EQ(writeri_init(data_file("fontti.raw").c_str()), 0);
  EXPECT_STREQ(writeri_errorstr, "");
  EXPECT_EQ(std::memcmp(fnt, font.data(), sizeof fnt), 0);

  struct Case {
    const char* path;
    int error;
  } cases[] = {{"no/such/font.raw", ENOENT}, {JR_SOURCE_DIR "/data", EISDIR}};
  for (const Case& c : cases) {
    std::memset(fnt, 42, sizeof fnt);
    EXPECT_EQ(writeri_init(c.path), -1) << c.path;
    EXPECT_STREQ(writeri_errorstr, std::strerror(c.error)) << c.path;
    for (std::size_t i = 0; i < sizeof fnt; i++) {
      ASSERT_EQ(fnt[i], 42) << c.path << " " << i;
    }
  }
}

}  // namespace

// Checks data/fontti.raw against the rules of the text writer's font image: layout, pixel classes, margins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "test_files.h"
#include "writeri.h"

namespace {

constexpr int32_t image_w = 320;
constexpr int32_t image_size = 320 * 384;
constexpr int32_t glyphs = 38;
constexpr int32_t variants = 3;
constexpr uint8_t ink = 0;
constexpr uint8_t clear = 255;
const std::string font_path = data_file("fontti.raw");

// The font value at row r, column c of cell i in variant v (c may run to 31, the undrawn part of the cell).
uint8_t at(const std::vector<uint8_t>& font, int32_t v, int32_t i, int32_t r, int32_t c) {
  return font[static_cast<size_t>(128 * v + 32 * (i / 10) + r) * image_w + 32 * (i % 10) + c];
}

// The 28 x 32 box of a glyph, row by row.
std::vector<uint8_t> box(const std::vector<uint8_t>& font, int32_t v, int32_t i) {
  std::vector<uint8_t> b;
  for (int32_t r = 0; r < 32; r++)
    for (int32_t c = 0; c < 28; c++) b.push_back(at(font, v, i, r, c));
  return b;
}

class FontImage : public ::testing::Test {
 protected:
  void SetUp() override {
    font = file_bytes(font_path);
    ASSERT_EQ(font.size(), static_cast<size_t>(image_size)) << font_path;
  }
  std::vector<uint8_t> font;
};

TEST_F(FontImage, LoadsWithTheWriter) { EXPECT_EQ(writeri_init(font_path.c_str()), 0); }

// Every glyph of every variant has ink and shadow, and keeps all of it off the edges of its 28 x 32 box
// (rows 0 and 31, columns 0 and 27) and out of the cell's four undrawn columns.
TEST_F(FontImage, EveryGlyphHasInkAndShadowInsideItsMargin) {
  for (int32_t v = 0; v < variants; v++)
    for (int32_t i = 0; i < glyphs; i++) {
      int32_t ink_count = 0, shadow_count = 0;
      for (int32_t r = 0; r < 32; r++)
        for (int32_t c = 0; c < 32; c++) {
          const uint8_t f = at(font, v, i, r, c);
          const bool edge = r == 0 || r == 31 || c == 0 || c >= 27;
          if (edge) {
            ASSERT_EQ(f, clear) << "variant " << v << " glyph " << i << " row " << r << " column " << c;
            continue;
          }
          ink_count += f == ink;
          shadow_count += f != ink && f != clear;
        }
      // The smallest glyph, the apostrophe, is a mark of some 4 x 8 pixels.
      EXPECT_GE(ink_count, 20) << "variant " << v << " glyph " << i;
      EXPECT_GE(shadow_count, 10) << "variant " << v << " glyph " << i;
    }
}

TEST_F(FontImage, UnusedCellsAreClear) {
  for (int32_t v = 0; v < variants; v++)
    for (int32_t i = 38; i < 40; i++)
      for (int32_t r = 0; r < 32; r++)
        for (int32_t c = 0; c < 32; c++) ASSERT_EQ(at(font, v, i, r, c), clear) << v << " " << i;
}

// The three variants of a glyph all differ (the text shimmers), and no two glyphs of a variant are alike.
TEST_F(FontImage, VariantsAndGlyphsDiffer) {
  for (int32_t i = 0; i < glyphs; i++) {
    EXPECT_NE(box(font, 0, i), box(font, 1, i)) << "glyph " << i;
    EXPECT_NE(box(font, 1, i), box(font, 2, i)) << "glyph " << i;
    EXPECT_NE(box(font, 0, i), box(font, 2, i)) << "glyph " << i;
  }
  for (int32_t v = 0; v < variants; v++)
    for (int32_t i = 0; i < glyphs; i++)
      for (int32_t j = i + 1; j < glyphs; j++) EXPECT_NE(box(font, v, i), box(font, v, j)) << v << ": " << i << " " << j;
}

// The writer advances 22 pixels a character: at least one clear column parts the ink of any glyph from the
// ink of any glyph that follows it, so all ink lies within 21 columns.
TEST_F(FontImage, NeighbouringInkNeverMeets) {
  int32_t left = 28, right = -1;
  for (int32_t v = 0; v < variants; v++)
    for (int32_t i = 0; i < glyphs; i++)
      for (int32_t r = 0; r < 32; r++)
        for (int32_t c = 0; c < 28; c++)
          if (at(font, v, i, r, c) == ink) {
            left = std::min(left, c);
            right = std::max(right, c);
          }
  EXPECT_LT(right - left, 21) << "ink spans columns " << left << ".." << right;
}

}  // namespace

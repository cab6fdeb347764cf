// A picture drawn once and placed by whole pixels: every placing gives the bytes the rasteriser gives, on
// the buffer, across its edges and off it; pictures that fit no image are drawn by the rasteriser.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "cgm_soft.h"
#include "cgm_sprite.h"
#include "test_files.h"

namespace {

using Buffer = std::vector<uint8_t>;

// A background no picture paints: every byte differs from its neighbours.
Buffer background() {
  Buffer b(320 * 200);
  for (size_t i = 0; i < b.size(); i++) b[i] = static_cast<uint8_t>(i * 7 + i / 320);
  return b;
}

struct Expect {
  int32_t x, y;  // the origin, quarter pixels
  const char* where;
  bool draws = false;  // the case must draw something, or it proves nothing
};

// Placed by the sprite and by the rasteriser onto the same background: the same bytes.
void expect_same(cgm_sprite* sprite, const cgm_picture* picture, int32_t scale, const Expect& e) {
  Buffer direct = background(), placed = background();
  cgm_render_placed(picture, direct.data(), e.x, e.y, scale);
  cgm_render_sprite(sprite, picture, placed.data(), e.x, e.y, scale);
  int differing = 0, first = -1;
  for (size_t i = 0; i < direct.size(); i++)
    if (direct[i] != placed[i]) differing++, first = first < 0 ? static_cast<int>(i) : first;
  EXPECT_EQ(differing, 0) << e.where << " (" << e.x << ", " << e.y << "), scale " << scale
                          << ": first at column " << first % 320 << " row " << first / 320;
  if (e.draws) {
    EXPECT_NE(direct, background()) << e.where << ": the case draws nothing, so it proves nothing";
  }
}

cgm_picture* load(const char* name) {
  cgm_picture* p = cgm_load(data_file(name).c_str());
  EXPECT_NE(p, nullptr) << name;
  return p;
}

TEST(CgmSprite, EveryPlacingOfTheFishGivesTheRasterisersBytes) {
  // The demo's fish at its scale and the origins the school puts them at, and a picture with outlines.
  for (const char* name : {"fiske1.cgm", "fiske2.cgm", "discoking.cgm"}) {
    cgm_picture* picture = load(name);
    ASSERT_NE(picture, nullptr);
    cgm_sprite sprite;
    for (int32_t scale : {40, 23}) {
      const Expect cases[] = {
          {640, 400, "the centre", true},
          {-160, 80, "the school's first place, across the left edge"},
          {640 + 796, 400 + 320, "the school's last place, across the right and the bottom edge"},
          {640 + 12, 400 - 320, "across the top edge"},
          {641, 403, "a phase within the pixel"},
          {642, 398, "another phase"},
          {640, 400, "the first phase again"},
      };
      for (const Expect& e : cases) expect_same(&sprite, picture, scale, e);
    }
    EXPECT_TRUE(sprite.usable) << name << ": the image was never used";
    cgm_free(picture);
  }
}

TEST(CgmSprite, PlacingsOffTheBufferOrFarOutDrawNothingWrongly) {
  cgm_picture* picture = load("fiske1.cgm");
  ASSERT_NE(picture, nullptr);
  cgm_sprite sprite;
  for (int32_t x : {-4000, 640, 5000, 1 << 20, -(1 << 24)}) {
    for (int32_t y : {-4000, 400, 5000, 1 << 20}) {
      Buffer direct = background(), placed = background();
      cgm_render_placed(picture, direct.data(), x, y, 40);
      cgm_render_sprite(&sprite, picture, placed.data(), x, y, 40);
      EXPECT_EQ(direct, placed) << "origin (" << x << ", " << y << ")";
    }
  }
  cgm_free(picture);
}

// A hand-made picture: one filled triangle in colour `fill`, one thick outline of `width` dots; `size` in
// quarter pixels at scale 1 (16384).
struct Hand {
  int32_t tri[6];
  int32_t vert[6];
  cgm_prim fill_prim{}, line_prim{};
  cgm_picture picture{};
  Hand(int32_t size, uint32_t fill, uint32_t line, int32_t width)
      : tri{0, 0, size, 0, 0, size}, vert{-size, -size, size, size / 2, 0, size} {
    fill_prim = {2, 1, fill, 0, 1, 0, nullptr, tri, &line_prim};
    line_prim = {1, width, 0, line, 0, 3, vert, nullptr, nullptr};
    picture.prims = &fill_prim;
  }
};

TEST(CgmSprite, ThickOutlinesAndPicturesTooLargeOrWithoutAFreeColour) {
  struct Case {
    int32_t size, width, scale;
    bool all_colours;
    bool image;  // whether an image can serve
    const char* what;
  };
  const Case cases[] = {
      {160, 9, 16384, false, true, "a thick outline"},
      {160, 1, 16384, false, true, "a thin outline"},
      {320, 5, 8192, false, true, "half the scale"},
      {1600, 3, 16384, false, false, "larger than the buffer"},
      {160, 600, 16384, false, false, "an outline wider than the buffer"},
      {160, 3, 16384, true, false, "every colour in use"},
  };
  for (const Case& c : cases) {
    Hand hand(c.size, 5, 6, c.width);
    // 256 more primitives, one per colour, each an outline of two equal points: a dot.
    std::vector<cgm_prim> dots;
    std::vector<int32_t> at(4 * 256, 0);  // two points a dot
    if (c.all_colours) {
      dots.resize(256);
      for (uint32_t k = 0; k < 256; k++) dots[k] = {1, 1, 0, k, 0, 2, at.data() + 4 * k, nullptr, k + 1 < 256 ? &dots[k + 1] : nullptr};
      hand.line_prim.next = dots.data();
    }
    cgm_sprite sprite;
    for (const Expect& e : {Expect{640, 400, "the centre", true}, Expect{0, 0, "the top left corner"},
                            Expect{1276, 796, "the bottom right corner"}})
      expect_same(&sprite, &hand.picture, c.scale, e);
    EXPECT_EQ(sprite.usable, c.image) << c.what;
  }
}

TEST(CgmSprite, AnotherPictureOrScaleMakesTheImageAgainAndForgetLetsGo) {
  Hand small(80, 5, 6, 3), other(120, 7, 8, 1);
  cgm_sprite sprite;
  expect_same(&sprite, &small.picture, 16384, {640, 400, "the first picture", true});
  expect_same(&sprite, &other.picture, 16384, {640, 400, "another picture", true});
  expect_same(&sprite, &other.picture, 8192, {640, 400, "another scale", true});
  // A picture changed in place (as a reload at the same address would): forgotten, it is made anew.
  other.tri[2] = 40;
  cgm_sprite_forget(&sprite);
  EXPECT_FALSE(sprite.made);
  expect_same(&sprite, &other.picture, 8192, {640, 400, "the changed picture after forgetting", true});
}

TEST(CgmSprite, APreparedImageIsTheOneDrawnFrom) {
  Hand small(80, 5, 6, 3);
  cgm_sprite sprite;
  cgm_sprite_prepare(&sprite, &small.picture, 640 + 8, 400 - 4, 16384);
  ASSERT_TRUE(sprite.made && sprite.usable);
  // The picture changed in place after the making: an origin of the prepared phase still draws the prepared
  // image, the bytes of the picture as it was; another phase makes the image anew.
  Buffer before = background();
  cgm_render_placed(&small.picture, before.data(), 640 - 40, 400 + 12, 16384);
  small.tri[2] = 40;
  Buffer placed = background();
  cgm_render_sprite(&sprite, &small.picture, placed.data(), 640 - 40, 400 + 12, 16384);
  EXPECT_EQ(placed, before) << "the prepared image was not the one drawn from";
  expect_same(&sprite, &small.picture, 16384, {641, 400, "another phase", true});
}

}  // namespace

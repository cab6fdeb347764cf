// Draws a contact sheet of the demo's ten pictures with the demo's own loader and rasteriser, each placed,
// scaled and coloured as its scene shows it, and writes it as a binary PPM.
//
//   cgmsheet DATA_DIR OUT.ppm
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cgm.h"
#include "cgm_soft.h"

namespace {

constexpr int kW = 320, kH = 200;

struct rgb {
  uint8_t r, g, b;
};

int32_t place_x, place_y, place_scale;

// The scenes' transform: offset and scale around the buffer centre, y turned down.
void scene_transform(int32_t x, int32_t y, int32_t* sx, int32_t* sy) {
  *sx = place_x + 640 + static_cast<int32_t>((static_cast<int64_t>(x) * place_scale) >> 14);
  *sy = place_y + 400 - static_cast<int32_t>((static_cast<int64_t>(y) * place_scale) >> 14);
}

int32_t star_a, star_b, star_c, star_d, star_z, star_copy;

// The star field's transform: turn, divide by depth, scale.
void star_transform(int32_t x, int32_t y, int32_t* ox, int32_t* oy) {
  int32_t X = static_cast<int32_t>(((static_cast<int64_t>(x) * star_a) >> 14) + ((static_cast<int64_t>(y) * star_b) >> 14));
  int32_t Y = static_cast<int32_t>(((static_cast<int64_t>(x) * star_c) >> 14) + ((static_cast<int64_t>(y) * star_d) >> 14));
  int32_t div = star_copy == 5 ? 1080 : star_z + 90;
  X = static_cast<int32_t>(static_cast<int64_t>(X) * 400 / div);
  Y = static_cast<int32_t>(static_cast<int64_t>(Y) * 400 / div);
  *ox = static_cast<int32_t>((static_cast<int64_t>(X) * 100) >> 14) + 640;
  *oy = 400 - static_cast<int32_t>((static_cast<int64_t>(Y) * 100) >> 14);
}

void stars(uint8_t* buf, const cgm_picture* c1, const cgm_picture* c2, int32_t t) {
  float angle = static_cast<float>(t * 0.001);
  for (int i = 0; i < 6; i++) {
    star_copy = i;
    star_z = (t + 100000 + 200 * i) % 1000;
    star_a = star_d = static_cast<int32_t>(std::cos(static_cast<double>(angle)) * 16384);
    star_b = static_cast<int32_t>(std::sin(static_cast<double>(angle)) * -16384);
    star_c = static_cast<int32_t>(std::sin(static_cast<double>(angle)) * 16384);
    cgm_render(i % 2 ? c1 : c2, buf, star_transform);
  }
}

struct tile {
  std::vector<uint8_t> buf = std::vector<uint8_t>(kW * 256, 0);
  rgb pal[256] = {};
};

void picture_palette(tile* t, const cgm_picture* p) {
  for (int i = 1; i <= 100; i++) {
    uint32_t c = p->colors[i];
    t->pal[i] = {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)};
  }
}

void fill(tile* t, uint8_t index) { std::memset(t->buf.data(), index, kW * kH); }

void draw(tile* t, const cgm_picture* p, int32_t x, int32_t y, int32_t s) {
  place_x = x;
  place_y = y;
  place_scale = s;
  cgm_render(p, t->buf.data(), scene_transform);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: cgmsheet DATA_DIR OUT.ppm\n");
    return 2;
  }
  std::string dir = argv[1];
  const char* names[] = {"ankels", "fiske1", "fiske2", "discoking", "discokingblk",
                         "heropic", "basspal", "bottles", "stara", "stara2"};
  cgm_picture* pics[10];
  for (int i = 0; i < 10; i++) {
    pics[i] = cgm_load((dir + "/" + names[i] + ".cgm").c_str());
    if (!pics[i]) {
      std::fprintf(stderr, "cgmsheet: cannot load %s.cgm\n", names[i]);
      return 1;
    }
  }
  std::vector<tile> tiles(10);
  // title, at the end of its zoom
  picture_palette(&tiles[0], pics[0]);
  tiles[0].pal[127] = {255, 150, 150};
  fill(&tiles[0], 127);
  draw(&tiles[0], pics[0], 0, 80, 1000 - 16200 / 18);
  // fish and stars: three fish, one above another
  for (int f = 0; f < 2; f++) {
    tile& t = tiles[1 + f];
    picture_palette(&t, pics[1 + f]);
    if (f == 0) {
      t.pal[127] = {255, 255, 255};
      fill(&t, 127);
      stars(t.buf.data(), pics[8], pics[9], 2600);
    } else {
      t.pal[1] = {180, 255, 180};
      t.pal[2] = {150, 255, 20};
      t.pal[3] = {0, 0, 0};
      fill(&t, 1);
    }
    for (int k = 0; k < 3; k++) draw(&t, pics[1 + f], ((3000 / 40 + 160 * k) % 400) * 4 - 800, (f ? 240 : 320) * (k - 1), 40);
  }
  // disco: both variants with the first one's palette, over the star field
  for (int v = 0; v < 2; v++) {
    tile& t = tiles[3 + v];
    picture_palette(&t, pics[3]);
    t.pal[127] = {255, 255, 255};
    fill(&t, 127);
    stars(t.buf.data(), pics[8], pics[9], 1000000 - 4000);
    draw(&t, pics[3 + v], 320, 0, 120);
  }
  // credits
  for (int v = 0; v < 2; v++) {
    tile& t = tiles[5 + v];
    picture_palette(&t, pics[5 + v]);
    t.pal[127] = {255, 180, 0};
    fill(&t, 127);
    draw(&t, pics[5 + v], -240, 0, 115);
  }
  // finale, faded in fully
  picture_palette(&tiles[7], pics[7]);
  for (int i = 1; i <= 99; i++) {
    uint32_t c = pics[7]->colors[i];
    tiles[7].pal[i] = {static_cast<uint8_t>(((c >> 16) & 255) * 255 / 256), static_cast<uint8_t>(((c >> 8) & 255) * 255 / 256),
                       static_cast<uint8_t>((c & 255) * 255 / 256)};
  }
  tiles[7].pal[127] = {255, 220, 80};
  fill(&tiles[7], 127);
  draw(&tiles[7], pics[7], -40, -120, 10000 / 78 + 10);
  // the two stars alone, large, in the fish palette and in the disco palette
  for (int v = 0; v < 2; v++) {
    tile& t = tiles[8 + v];
    picture_palette(&t, pics[v == 0 ? 1 : 3]);
    t.pal[127] = {255, 255, 255};
    fill(&t, 127);
    draw(&t, pics[8], -320, 0, 80);
    draw(&t, pics[9], 320, 0, 80);
  }
  std::FILE* f = std::fopen(argv[2], "wb");
  if (!f) return 1;
  const int cols = 2, rows = 5, gap = 4;
  int W = cols * kW + (cols + 1) * gap, H = rows * kH + (rows + 1) * gap;
  std::vector<uint8_t> img(static_cast<size_t>(W) * H * 3, 40);
  for (int i = 0; i < 10; i++) {
    int ox = gap + (i % cols) * (kW + gap), oy = gap + (i / cols) * (kH + gap);
    for (int y = 0; y < kH; y++)
      for (int x = 0; x < kW; x++) {
        rgb c = tiles[i].pal[tiles[i].buf[y * kW + x]];
        uint8_t* p = &img[(static_cast<size_t>(oy + y) * W + ox + x) * 3];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
      }
  }
  std::fprintf(f, "P6\n%d %d\n255\n", W, H);
  std::fwrite(img.data(), 1, img.size(), f);
  return std::fclose(f) == 0 ? 0 : 1;
}

// Draws a contact sheet of the demo's ten pictures with the demo's own loader, rasteriser, star field,
// palette helpers and point transform, each placed, scaled and coloured as its scene shows it, as a PPM.
//
//   cgmsheet DATA_DIR OUT.ppm
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <SDL.h>

#include "cgm.h"
#include "cgm_soft.h"
#include "gfx.h"
#include "jr_files.h"
#include "shell_state.h"
#include "staraz.h"

namespace {

constexpr int kW = 320, kH = 200;

struct rgb {
  uint8_t r, g, b;
};

// One scene's buffer and the colours its palette gave each index. The palette goes through the shell's
// own gfx_setcolor onto a 24-bit surface, so plookup_wide holds each index's colour as 0x00RRGGBB.
struct tile {
  std::vector<uint8_t> buf = std::vector<uint8_t>(kW * 256, 0);
  rgb pal[256] = {};
};

// Starts a tile's palette from nothing: indices no scene sets stay black, as in the demo.
void begin_palette() {
  std::memset(plookup, 0, sizeof plookup);
  std::memset(plookup_wide, 0, sizeof plookup_wide);
}

void keep_palette(tile* t) {
  for (int i = 0; i < 256; i++) {
    uint32_t c = plookup_wide[i];
    t->pal[i] = {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)};
  }
}

void fill(tile* t, uint8_t index) { std::memset(t->buf.data(), index, kW * kH); }

// A picture placed as the scenes place it: px, py and skale through the shell's transu.
void draw(tile* t, const cgm_picture* p, int32_t x, int32_t y, int32_t s) {
  px = x;
  py = y;
  skale = s;
  cgm_render(p, t->buf.data(), transu);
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
  static cgm_picture* pics[10];  // kept for the whole run, as the demo keeps its pictures
  for (int i = 0; i < 10; i++) {
    pics[i] = cgm_load((dir + "/" + names[i] + ".cgm").c_str());
    if (!pics[i]) {
      std::fprintf(stderr, "cgmsheet: cannot load %s.cgm\n", names[i]);
      return 1;
    }
  }
  // The star field draws its own two pictures.
  c1 = pics[8];
  c2 = pics[9];
  scr = SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, 32, 0xff0000, 0x00ff00, 0x0000ff, 0);
  if (!scr) {
    std::fprintf(stderr, "cgmsheet: no surface for the palette: %s\n", SDL_GetError());
    return 1;
  }
  std::vector<tile> tiles(10);
  // title, at the end of its zoom
  begin_palette();
  setkolor(pics[0], 0, 0, 0, 100);
  gfx_setcolor(127, 255, 150, 150);
  keep_palette(&tiles[0]);
  fill(&tiles[0], 127);
  draw(&tiles[0], pics[0], 0, 80, 1000 - 16200 / 18);
  // fish and stars: three fish, one above another
  for (int f = 0; f < 2; f++) {
    tile& t = tiles[1 + f];
    begin_palette();
    setkolor(pics[1 + f], 0, 0, 0, 100);
    if (f == 0) {
      gfx_setcolor(127, 255, 255, 255);
      fill(&t, 127);
      staraz(t.buf.data(), 2600);
    } else {
      gfx_setcolor(1, 180, 255, 180);
      gfx_setcolor(2, 150, 255, 20);
      gfx_setcolor(3, 0, 0, 0);
      fill(&t, 1);
    }
    keep_palette(&t);
    for (int k = 0; k < 3; k++) draw(&t, pics[1 + f], ((3000 / 40 + 160 * k) % 400) * 4 - 800, (f ? 240 : 320) * (k - 1), 40);
  }
  // disco: both variants with the first one's palette, over the star field
  for (int v = 0; v < 2; v++) {
    tile& t = tiles[3 + v];
    begin_palette();
    setkolor(pics[3], 0, 0, 0, 100);
    gfx_setcolor(127, 255, 255, 255);
    keep_palette(&t);
    fill(&t, 127);
    staraz(t.buf.data(), 1000000 - 4000);
    draw(&t, pics[3 + v], 320, 0, 120);
  }
  // credits
  for (int v = 0; v < 2; v++) {
    tile& t = tiles[5 + v];
    begin_palette();
    setkolor(pics[5 + v], 0, 0, 0, 100);
    gfx_setcolor(127, 255, 180, 0);
    keep_palette(&t);
    fill(&t, 127);
    draw(&t, pics[5 + v], -240, 0, 115);
  }
  // finale, faded in fully: the fade's weights add up to 255 against a divisor of 256
  begin_palette();
  setkolor(pics[7], 0, 0, 0, 100);
  uint8_t faded[99][3];
  for (int i = 1; i <= 99; i++) {
    uint32_t c = pics[7]->colors[i];
    faded[i - 1][0] = static_cast<uint8_t>(((c >> 16) & 255) * 255 / 256);
    faded[i - 1][1] = static_cast<uint8_t>(((c >> 8) & 255) * 255 / 256);
    faded[i - 1][2] = static_cast<uint8_t>((c & 255) * 255 / 256);
  }
  gfx_setpalette(1, 99, faded[0]);
  gfx_setcolor(127, 255, 220, 80);
  keep_palette(&tiles[7]);
  fill(&tiles[7], 127);
  draw(&tiles[7], pics[7], -40, -120, 10000 / 78 + 10);
  // the two stars alone, large, in the fish palette and in the disco palette
  for (int v = 0; v < 2; v++) {
    tile& t = tiles[8 + v];
    begin_palette();
    setkolor(pics[v == 0 ? 1 : 3], 0, 0, 0, 100);
    gfx_setcolor(127, 255, 255, 255);
    keep_palette(&t);
    fill(&t, 127);
    draw(&t, pics[8], -320, 0, 80);
    draw(&t, pics[9], 320, 0, 80);
  }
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
  return jr_write_ppm(argv[2], img.data(), W, H) ? 0 : 1;
}

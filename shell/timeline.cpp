// The scene timeline (a test picture until the scenes land).
#include "timeline.h"
#include "main.h"
#include "gfx.h"

cgm_picture *heropic, *basspal, *ankels, *fiske1, *fiske2, *discoking, *discokingblk, *bottles;
line_drawing *groovehero, *afrogirl;

namespace {
int palette_set;
}

void timeline_reset() { palette_set = 0; }

void timeline(int32_t m, int32_t now) {
  if (!palette_set) {
    for (int i = 0; i < 64; i++) gfx_setcolor(1 + i, 4 * i, 255 - 4 * i, 128);
    palette_set = 1;
  }
  for (int y = 0; y < chunky_h; y++)
    for (int x = 0; x < chunky_w; x++) buf[y * chunky_w + x] = static_cast<uint8_t>(1 + ((x + y + now / 10) & 63));
  if (m > 2499) quit_flag = 1;
}

// The ten scenes of the demo and the music positions they answer to.
#include "timeline.h"
#include "shell_state.h"
#include "gfx.h"
#include "cgm_soft.h"
#include "writeri.h"
#include "rings.h"
#include "mosaic.h"
#include "kaleido.h"
#include "staraz.h"
#include <cmath>
#include <cstring>

cgm_picture *heropic, *basspal, *ankels, *fiske1, *fiske2, *discoking, *discokingblk, *bottles;
line_drawing *groovehero, *afrogirl;

char tst[200];
// The greetings; slots without text are null.
static const char* const kriit[100] = {
    " ", "mellowgum", "qtx", "pogwort", "blimpfrost", "vzk", "tarmix", "fubbo", "grelb",
    "", "", "", "", "", "", "", "", "", "", "",
};
static uint8_t palli[100][3];  // the finale's faded palette

namespace {
constexpr int visible = chunky_w * chunky_h;
int32_t scene_start[timeline_scene_count + 1];  // -1 until the scene's first frame
int32_t second_half_start;             // scene 9's switch to its second picture
int32_t drawn_up_to;                   // the line drawing's segment counter, shared by scenes 3 and 6
const cgm_picture* credits;
cgm_sprite fish_images[2];             // each school's fish, drawn once for its three copies of every frame

void fill(uint8_t* chunky, uint8_t index) { std::memset(chunky, index, visible); }

// The unsigned range test of a scene: first <= m < first + count, for any m.
bool in_range(int32_t m, uint32_t first, uint32_t count) {
  return static_cast<uint32_t>(m) - first < count;
}

// Scene s (2..9) of the table: from its first position up to the next scene's first.
bool scene_holds(int32_t m, int s) {
  return in_range(m, static_cast<uint32_t>(timeline_scene_first[s - 1]),
                  static_cast<uint32_t>(timeline_scene_first[s] - timeline_scene_first[s - 1]));
}

// True on the frame that enters the scene: its start time is set, and its set-up is the caller's to run.
bool enter(int scene, int32_t now) {
  if (scene_start[scene] != -1) return false;
  scene_start[scene] = now;
  return true;
}

void copy_text(const char* text) {
  std::strncpy(tst, text, sizeof tst - 1);
  tst[sizeof tst - 1] = 0;
}

// Three copies of a fish picture drifting right, one above the other, wrapping after 400 steps. They move
// by whole pixels at one scale: one image of the fish serves them all.
constexpr int32_t fish_scale = 40;
void fish_school(cgm_sprite* image, const cgm_picture* fish, int32_t steps, const int32_t (&rows)[3]) {
  const int32_t offsets[3] = {0, 160, 320};
  for (int i = 0; i < 3; i++) {
    skale = fish_scale;
    py = rows[i];
    px = ((steps + offsets[i]) % 400) * 4 - 800;
    gfx_render_sprite(image, fish, buf);
  }
}

// The image of a school's fish, made before the demo starts rather than on the school's first frame, which
// would otherwise draw the picture once more. Every copy's origin lies on whole pixels, as this one does.
void prepare_fish(cgm_sprite* image, const cgm_picture* fish) {
  cgm_sprite_forget(image);
  if (!fish) return;
  const int32_t kept[3] = {px, py, skale};  // the placement the scenes see stays as it was
  skale = fish_scale;
  px = -800;
  py = 0;
  gfx_prepare_sprite(image, fish);
  px = kept[0];
  py = kept[1];
  skale = kept[2];
}

void title_zoom(int32_t m, int32_t now) {
  if (enter(1, now)) {
    setkolor(ankels, 255, 255, 255, 100);
    gfx_setcolor(127, 255, 150, 150);
    gfx_setcolor(255, 255, 200, 200);
    gfx_setcolor(128, 100, 90, 90);
    gfx_setcolor(126, 255, 255, 255);
  }
  int32_t dt = now - scene_start[1];
  fill(buf, 127);
  skale = 1000 - dt / 18;
  py = 80;
  px = 0;
  gfx_render(ankels, buf);
  if (in_range(m, 100, 32)) writeri(buf, 160, 80, "plonk squad", 1, now, 126);
  if (m > 131) writeri(buf, 160, 120, "on the floor", 1, now, 126);
}

void title_rings(int32_t row, int32_t now) {
  if (enter(2, now)) {
    gfx_setcolor(3, 0, 0, 0);
    gfx_setcolor(1, 255, 180, 180);
    gfx_setcolor(129, 128, 90, 90);
    gfx_setcolor(2, 255, 60, 200);
    gfx_setcolor(130, 128, 30, 100);
  }
  fill(buf, 1);
  int32_t t = (row / 16) & 1 ? 2 * now : 1000000 - 2 * now;
  rings(buf, t, 18, 1, 2);
  writeri(buf, 160, 100, "jive rocket", 1, now, 3);
}

void growing_drawing(int32_t row, int32_t now) {
  if (enter(3, now)) {
    gfx_setcolor(1, 110, 200, 150);
    gfx_setcolor(2, 30, 64, 50);
    gfx_setcolor(129, 200, 255, 220);
    gfx_setcolor(130, 130, 170, 120);
    gfx_setcolor(126, 255, 255, 255);
    fill(buf, 1);
    drawn_up_to = 0;
  }
  int32_t dt = now - scene_start[3];
  drawing(buf, afrogirl, drawn_up_to, dt / 5, 2);
  std::memcpy(puh, buf, visible);
  if ((row / 4) & 1) writeri(puh, 160, 100, "foxy lady!", 1, now, 126);
  drawn_up_to = dt / 5;
  dest = puh;
}

void kaleidoscope_rings(int32_t m, int32_t row, int32_t now) {
  if (enter(4, now)) {
    gfx_setcolor(3, 0, 0, 0);
    gfx_setcolor(1, 255, 255, 255);
    gfx_setcolor(129, 128, 128, 128);
    gfx_setcolor(2, 120, 120, 255);
    gfx_setcolor(130, 60, 60, 125);
  }
  fill(buf, 1);
  rings(buf, now, 28, 1, 2);
  kaleido(buf, 320, 200);
  // One more letter every 8 rows across the scene's two patterns.
  std::memcpy(tst, "big up cats", 12);
  int32_t k = m >= 800 ? row + 64 : row;
  tst[k / 8] = 0;
  writeri(buf, 160, 170, tst, 1, now, 3);
}

void fish_and_stars(int32_t now) {
  if (enter(5, now)) {
    setkolor(fiske1, 0, 0, 0, 100);
    gfx_setcolor(127, 255, 255, 255);
  }
  fill(buf, 127);
  staraz(buf, now / 2);
  fish_school(&fish_images[0], fiske1, now / 40, {-320, 0, 320});
}

void greetings(int32_t row, int32_t now) {
  if (enter(6, now)) {
    gfx_setcolor(1, 255, 160, 160);
    gfx_setcolor(2, 100, 0, 0);
    gfx_setcolor(129, 255, 200, 200);
    gfx_setcolor(130, 200, 100, 100);
    gfx_setcolor(126, 255, 255, 255);
    fill(buf, 1);
    drawn_up_to = 0;
  }
  int32_t dt = now - scene_start[6];
  drawing(buf, groovehero, drawn_up_to, dt / 9, 2);
  std::memcpy(puh, buf, visible);
  if ((row / 4) & 1) writeri(puh, 170, 160, "greetz", 0, now, 126);
  // Each greeting holds the corner for 3.6 s and is typed a letter every 300 ms; a scene that outlasts
  // the table shows an empty line.
  int32_t slot = dt / 3600;
  copy_text(slot >= 0 && slot < 100 && kriit[slot] ? kriit[slot] : "");
  drawn_up_to = dt / 9;
  tst[(dt % 3600) / 300] = 0;
  writeri(puh, 5, 5, tst, 0, now, 126);
  dest = puh;
}

void disco(int32_t m, int32_t row, int32_t now) {
  if (enter(7, now)) {
    setkolor(discoking, 0, 0, 0, 100);
    gfx_setcolor(127, 255, 255, 255);
  }
  int32_t dt = now - scene_start[7];
  fill(buf, 127);
  staraz(buf, (row / 32) & 1 ? now : 1000000 - now);
  if (in_range(m, 1600, 16)) writeri(buf, 5, 84, "d15c0!", 0, now, 0);
  px = 320;
  double q = dt * 0.005;
  py = static_cast<int32_t>(100000.0 / (q * q + 100.0) * std::cos(dt * 0.001));  // |py| <= 1000
  skale = 120;
  gfx_render((row / 4) & 1 ? discoking : discokingblk, buf);
}

void fish_rings_mosaic(int32_t row, int32_t now) {
  if (enter(8, now)) {
    setkolor(fiske2, 0, 0, 0, 100);
    gfx_setcolor(3, 0, 0, 0);
    gfx_setcolor(1, 180, 255, 180);
    gfx_setcolor(2, 150, 255, 20);
  }
  fill(buf, 1);
  rings(buf, 1000000 - now, 23, 2, 2);
  fish_school(&fish_images[1], fiske2, now / 20, {-240, 0, 240});
  if (row / 32) {
    gfx_setcolor(2, 120, 210, 20);
    mosaic(buf, puh);
    dest = puh;
  } else {
    gfx_setcolor(2, 150, 255, 20);
  }
}

void credits_scene(int32_t m, int32_t now) {
  if (enter(9, now)) {
    gfx_setcolor(255, 128, 90, 0);
    gfx_setcolor(127, 255, 180, 0);
    setkolor(heropic, 0, 0, 0, 100);
    credits = heropic;
  }
  if (m > 2199 && second_half_start == -1) {
    setkolor(basspal, 0, 0, 0, 100);
    credits = basspal;
    second_half_start = now;
  }
  fill(buf, 127);
  px = -240;
  py = 0;
  skale = static_cast<int32_t>(std::sin(now * 0.006666666666666667) * 30.0 + 100.0);
  gfx_render(credits, buf);
  int32_t q = now / 200;
  static const char* const first_half[3] = {"tezz", "code", "grafix"};
  static const char* const second_half[2] = {"zef", "funk"};
  copy_text(second_half_start == -1 ? first_half[q % 3] : second_half[q % 2]);
  writeri(buf, 240, 100, tst, 1, now, 0);
}

void finale(int32_t m, int32_t now) {
  if (enter(10, now)) gfx_setcolor(127, 255, 220, 80);
  int32_t dt = now - scene_start[10];
  int64_t weight = static_cast<int64_t>(dt) * 255 / 5000;
  int32_t w = static_cast<int32_t>(weight > 255 ? 255 : weight);
  // The colours come in from the background (255, 220, 80); the divisor 256 against weights that add up
  // to 255 leaves every component scaled by 255/256.
  for (int j = 1; j <= 99; j++) {
    uint32_t c = bottles->colors[j];
    int32_t r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
    palli[j][0] = static_cast<uint8_t>((r * w + 255 * (255 - w)) / 256);
    palli[j][1] = static_cast<uint8_t>((g * w + 220 * (255 - w)) / 256);
    palli[j][2] = static_cast<uint8_t>((b * w + 80 * (255 - w)) / 256);
  }
  gfx_setpalette(1, 99, palli[1]);
  fill(buf, 127);
  px = -40;
  py = -120;
  skale = dt / 78 + 10;
  gfx_render(bottles, buf);
  if (m >= timeline_end_position) quit_flag = 1;
}
}  // namespace

void timeline_reset() {
  for (int32_t& start : scene_start) start = -1;
  second_half_start = -1;
  drawn_up_to = 0;
  credits = nullptr;
  prepare_fish(&fish_images[0], fiske1);
  prepare_fish(&fish_images[1], fiske2);
}

int timeline_scene(int32_t m) {
  if (m < timeline_scene_first[1]) return 1;
  if (scene_holds(m, 2)) return 2;
  if (scene_holds(m, 3)) return 3;
  if (scene_holds(m, 4)) return 4;
  if (scene_holds(m, 5)) return 5;
  if (scene_holds(m, 6)) return 6;
  if (scene_holds(m, 7)) return 7;
  if (scene_holds(m, 8)) return 8;
  if (scene_holds(m, 9)) return 9;
  return timeline_scene_count;  // from the last scene's first position on
}

void timeline(int32_t m, int32_t now) {
  int32_t row = m % 100;
  switch (timeline_scene(m)) {
    case 1: title_zoom(m, now); break;
    case 2: title_rings(row, now); break;
    case 3: growing_drawing(row, now); break;
    case 4: kaleidoscope_rings(m, row, now); break;
    case 5: fish_and_stars(now); break;
    case 6: greetings(row, now); break;
    case 7: disco(m, row, now); break;
    case 8: fish_rings_mosaic(row, now); break;
    case 9: credits_scene(m, now); break;
    default: finale(m, now); break;
  }
}

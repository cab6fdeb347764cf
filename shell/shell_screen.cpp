// Screen modes: the window, full screen filling the display, the enlarged window, the toggle and the icon.
#include "shell_screen.h"
#include "shell_state.h"
#include "shell_fail.h"
#include "host.h"
#include "present.h"
#include "cgm_soft.h"
#include "staraz.h"
#include <SDL.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {
constexpr Uint32 init_flags = SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO;  // 0x31

int fail(const char* what, const char* why) { return shell_fail(what, why); }

int display_w, display_h;  // the display's size before the demo set a mode; 0 when SDL cannot tell
bool scr_is_own;           // scr is a surface of the demo's own, shown enlarged in the window
bool full_screen;          // the mode last set is full screen

// A window (or full screen) of w x h in which scr is shown n times as large, centred; scr becomes a 320x240
// surface of the window's format, unless it already is one of the demo's own (a toggle keeps it).
int open_enlarged(int w, int h, Uint32 flags, int n) {
  present_set_window(nullptr, 1, 0, 0);
  SDL_Surface* window = SDL_SetVideoMode(w, h, 16, flags);
  if (!window) return fail("cannot open the enlarged window", SDL_GetError());
  if (!scr_is_own) {
    const SDL_PixelFormat* f = window->format;
    scr = SDL_CreateRGBSurface(SDL_SWSURFACE, screen_w, screen_h, f->BitsPerPixel, f->Rmask, f->Gmask, f->Bmask,
                               f->Amask);
    if (!scr) return fail("cannot make the 320x240 drawing surface", SDL_GetError());
    scr_is_own = true;
  }
  SDL_LockSurface(window);
  for (int y = 0; y < window->h; y++)
    std::memset(static_cast<uint8_t*>(window->pixels) + y * window->pitch, 0, window->w * window->format->BytesPerPixel);
  SDL_UnlockSurface(window);
  present_set_window(window, n, (w - screen_w * n) / 2, (h - screen_h * n) / 2);
  SDL_WM_SetCaption("Jive Rocket", nullptr);
  SDL_ShowCursor(SDL_DISABLE);
  return 0;
}

// The display's size is known and takes the 320x240 screen at least once.
bool display_known() { return display_w >= screen_w && display_h >= screen_h; }

// Full screen on a desktop keeps the display's mode: the screen fills it at the largest whole scale,
// centred on black.
int open_filling_display() {
  return open_enlarged(display_w, display_h, SDL_FULLSCREEN, std::min(display_w / screen_w, display_h / screen_h));
}

// The window's icon, drawn by the demo: the star of the star field, 32x32 on a transparent ground. SDL takes
// it only before the first mode is set, so it is drawn into the second buffer before any frame is.
void set_window_icon() {
#if defined(__EMSCRIPTEN__)
  return;  // a page has its favicon instead, and its SDL keeps no colour keys
#endif
  if (!c1) return;
  constexpr int side = 32;
  constexpr uint8_t ground = 255;
  for (int y = 0; y < side; y++) std::memset(puh + y * chunky_w, ground, side);
  // Model units are 65,536 at half the larger side: 15 pixels of quarter pixels, about the centre.
  cgm_render_placed(c1, puh, 4 * side / 2, 4 * side / 2, 60 * 16384 / 65536);
  SDL_Surface* icon = SDL_CreateRGBSurface(SDL_SWSURFACE, side, side, 8, 0, 0, 0, 0);
  if (icon) {
    SDL_Color colours[256] = {};
    for (int i = 0; i < 200; i++) {
      const uint32_t c = c1->colors[i];
      colours[i] = SDL_Color{static_cast<Uint8>(c >> 16), static_cast<Uint8>(c >> 8), static_cast<Uint8>(c), 0};
    }
    SDL_SetColors(icon, colours, 0, 256);
    for (int y = 0; y < side; y++)
      std::memcpy(static_cast<uint8_t*>(icon->pixels) + y * icon->pitch, puh + y * chunky_w, side);
    SDL_SetColorKey(icon, SDL_SRCCOLORKEY, ground);
    SDL_WM_SetIcon(icon, nullptr);
    SDL_FreeSurface(icon);
  }
  std::memset(puh, 0, chunky_size);
}
}  // namespace

int shell_wants_window(int argc, char** argv) {
  int window = 0;
  if (argc > 1 && std::strcmp(argv[1], "-w") == 0) window = 1;
  if (argc > 0 && argv[0]) {
    size_t len = std::strlen(argv[0]);
    if (len > 0 && argv[0][len - 1] == 'w') window = 1;
  }
  return window;
}

int shell_open_screen(int window) { return shell_open_screen_with(window, init_flags); }

int shell_open_screen_with(int window, uint32_t subsystems) {
  shell_quiet_sound_library();
  if (SDL_Init(subsystems) < 0) return fail("SDL_Init", SDL_GetError());
  char driver[32] = "";
  if (SDL_VideoDriverName(driver, sizeof driver) && shell_text_mode_driver(driver) && !std::getenv("SDL_VIDEODRIVER")) {
    SDL_Quit();
    return fail("no display to show the demo on", "SDL fell back to a text terminal; jiverocket-capture --mp4 FILE renders it to a video instead");
  }
  // Before the first mode SDL reports the display's own size, which full screen then fills.
  const SDL_VideoInfo* info = SDL_GetVideoInfo();
  display_w = info ? info->current_w : 0;
  display_h = info ? info->current_h : 0;
  if (shell_scale_fit) {
    int area_w, area_h;
    shell_work_area(display_w, display_h, &area_w, &area_h);
    shell_scale = shell_fit_scale(area_w, area_h);
  }
  if (shell_desktop()) set_window_icon();
  return shell_set_mode(window || shell_scale > 1 || shell_scale_fit);
}

int shell_desktop() {
  char driver[32] = "";
  return !SDL_VideoDriverName(driver, sizeof driver) || std::strcmp(driver, "fbcon") != 0;
}

int shell_set_mode(int window) {
  scr_is_own = false;
  full_screen = !window;
  if (!window && shell_desktop() && display_known()) return open_filling_display();
  if (shell_scale > 1) {
    // An enlarged window: each frame is copied to it with every pixel repeated shell_scale times.
    return open_enlarged(screen_w * shell_scale, screen_h * shell_scale, 0, shell_scale);
  }
  present_set_window(nullptr, 1, 0, 0);
  scr = SDL_SetVideoMode(screen_w, screen_h, 16, window ? 0 : SDL_FULLSCREEN);
  if (!scr) return fail("cannot open the 320x240x16 screen", SDL_GetError());
  SDL_LockSurface(scr);
  auto* pixels = static_cast<uint8_t*>(scr->pixels);
  for (int y = 0; y < scr->h; y++) std::memset(pixels + y * scr->pitch, 0, scr->w * scr->format->BytesPerPixel);
  SDL_UnlockSurface(scr);
  SDL_WM_SetCaption("Jive Rocket", nullptr);
  SDL_ShowCursor(SDL_DISABLE);
  return 0;
}

int shell_toggle_full_screen() {
  if (!shell_desktop()) return 0;
  // The demo keeps drawing into the same 320x240 surface, so its palette stays valid; only the window
  // it is shown in changes.
  if (!scr_is_own) {
    SDL_Surface* own = SDL_ConvertSurface(scr, scr->format, SDL_SWSURFACE);
    if (!own) return fail("cannot make the 320x240 drawing surface", SDL_GetError());
    scr = own;
    scr_is_own = true;
  }
  full_screen = !full_screen;
  if (full_screen && display_known()) return open_filling_display();
  full_screen = false;
  return open_enlarged(screen_w * shell_scale, screen_h * shell_scale, 0, shell_scale);
}

// Start-up, frame loop, presentation and exit of the demo.
#include "main.h"
#include "gfx.h"
#include "host.h"
#include "timeline.h"
#include "cgm.h"
#include "drawing.h"
#include "staraz.h"
#include "dots.h"
#include "writeri.h"
#include "rings.h"
#include "mosaic.h"
#include "cool_mzx.h"
#include "pt.h"
#include "sd_main.h"
#include "sd_mix.h"
#include "sd_dsp16.h"
#include "file_bytes.h"
#include "cgm_soft.h"
#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <unistd.h>

namespace {
constexpr Uint32 init_flags = SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO;  // 0x31
constexpr int module_block = 1000000;
constexpr const char* module_file = "data/da_zoot.mod";
constexpr const char* font_file = "data/fontti.raw";
constexpr int32_t font_bytes = 320 * 384;
constexpr uint32_t first_row_wait_ms = 2000;  // an audio device that never calls back gives way after this
constexpr uint32_t silent_first_row_wait_ms = 30000;
constexpr const char* menu_dir = "/usr/gp2x";
constexpr const char* menu_program = "/usr/gp2x/gp2xmenu";

struct picture_file {
  const char* path;
  cgm_picture** slot;
};

constexpr int tick_rate = 47;

Uint32 start_ticks;
bool heard_clock;        // frames show the moment heard rather than the one mixed
uint32_t last_heard;     // the output sample the last frame showed, which the next never goes before
bool heard_given;
const char* program_name = "jiverocket";

int fail(const char* what, const char* why) { return shell_fail(what, why); }

// Reads the module whole into a block that keeps two zero bytes after the largest file it takes: the
// mixer reads up to two bytes past a sample that ends where the file ends.
// On failure null, with the reason in *why.
uint8_t* read_module(int32_t* size, const char** why) {
  std::vector<uint8_t> file;
  if (!read_file_bytes(module_file, file, why, module_block, file_overflow::cut)) return nullptr;
  auto* image = static_cast<uint8_t*>(std::calloc(module_block + 2, 1));
  if (!image) {
    *why = "no memory for the module";
    return nullptr;
  }
  if (!file.empty()) std::memcpy(image, file.data(), file.size());
  *size = static_cast<int32_t>(file.size());
  return image;
}

// Why a data file cannot be loaded, looked at before its loader sees it (missing, unreadable, a folder, a
// pipe or a device, the wrong size where the format fixes it), or null when it can be read.
const char* file_problem(const char* path, int32_t fixed_size = -1) {
  static char why[96];
  struct stat st;
  if (stat(path, &st) != 0) return std::strerror(errno);
  if (const char* kind = file_kind_problem(st.st_mode)) return kind;
  if (access(path, R_OK) != 0) return std::strerror(errno);
  if (fixed_size >= 0 && st.st_size != fixed_size) {
    std::snprintf(why, sizeof why, "is %lld bytes; it must be %d", static_cast<long long>(st.st_size),
                  static_cast<int>(fixed_size));
    return why;
  }
  return nullptr;
}

// The loader's own reason (the file was found readable before it was handed over).
const char* picture_problem() { return *cgm_errorstr ? cgm_errorstr : "is not a CGM clear-text picture"; }

int check_file(const char* path, int32_t fixed_size = -1) {
  const char* why = file_problem(path, fixed_size);
  return why ? fail(path, why) : 0;
}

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

// Samples handed out but not yet heard on a desktop, of the `out` handed out by the callback at `at`
// (SDL_GetTicks): SDL 1.2 tells only its own buffer, which the device takes after the one it plays, and the
// person may add what the system's mixer holds (--latency). At the moment of a callback the buffer it filled
// and that latency lie ahead; they drain in real time after it.
uint32_t desktop_ahead(uint32_t ticks, uint32_t at) {
  const int rate = mzx_output_rate();
  const uint32_t latency = static_cast<uint32_t>(shell_latency_ms) * static_cast<uint32_t>(rate) / 1000;
  const uint32_t buffer = sd_dsp16_wanted().samples;
  const int32_t since = static_cast<int32_t>(ticks - at);
  const uint64_t drained = since > 0 ? uint64_t(since) * static_cast<uint64_t>(rate) / 1000 : 0;
  return drained >= buffer ? latency : buffer + latency - static_cast<uint32_t>(drained);
}

// The driver reads its device word from standard input; the demo answers for the user.
void answer_device(char word) {
  std::ungetc('\n', stdin);
  std::ungetc(word, stdin);
}
}  // namespace

int shell_start_music_silently() {
  answer_device('0');
  if (!mzx_init()) return fail("music driver", "cannot start even without sound");
  if (shell_load_music()) return 1;
  mzx_start(tick_rate);
  return 0;
}

// The x86-64 ABI gives a global array of 16 bytes or more an alignment of 16, and code that sees only the
// header's declaration may rely on it (clang stores to these with aligned vector moves): the definitions
// must not ask for less. Word loads of the presentation need 4.
alignas(16) uint8_t buf[chunky_size];
alignas(16) uint8_t puh[chunky_size];
uint8_t* dest = buf;
SDL_Surface* scr;
int32_t tid;
int quit_flag;

int shell_wants_window(int argc, char** argv) {
  int window = 0;
  if (argc > 1 && std::strcmp(argv[1], "-w") == 0) window = 1;
  if (argc > 0 && argv[0]) {
    size_t len = std::strlen(argv[0]);
    if (len > 0 && argv[0][len - 1] == 'w') window = 1;
  }
  return window;
}

int shell_open_screen(int window) {
  if (SDL_Init(init_flags) < 0) return fail("SDL_Init", SDL_GetError());
  char driver[32] = "";
  if (SDL_VideoDriverName(driver, sizeof driver) && shell_text_mode_driver(driver) && !std::getenv("SDL_VIDEODRIVER")) {
    SDL_Quit();
    return fail("no display to show the demo on", "SDL fell back to a text terminal; jiverocket-capture --mp4 FILE renders it to a video instead");
  }
  // Before the first mode SDL reports the display's own size, which full screen then fills.
  const SDL_VideoInfo* info = SDL_GetVideoInfo();
  display_w = info ? info->current_w : 0;
  display_h = info ? info->current_h : 0;
  if (shell_desktop()) set_window_icon();
  return shell_set_mode(window || shell_scale > 1);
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

int shell_handle_event(const SDL_Event& event) {
  if (event.type == SDL_MOUSEBUTTONDOWN) return 1;
  // On the console a touch is the only way out; a desktop window also closes as windows do.
  if (!shell_desktop()) return 0;
  if (event.type == SDL_QUIT) return 1;
  if (event.type != SDL_KEYDOWN) return 0;
  const SDLKey key = event.key.keysym.sym;
  if (key == SDLK_ESCAPE) return 1;
  if (key == SDLK_f || (key == SDLK_RETURN && (event.key.keysym.mod & KMOD_ALT))) {
    if (shell_toggle_full_screen()) return 1;  // no screen left to show the demo on
  }
  return 0;
}

int shell_load() {
  if (shell_find_data(program_name)) return 1;
  // Each loader says what is wrong with its file in its own error string.
  if (!(groovehero = drawing_load("data/groovehero.txt"))) return fail("data/groovehero.txt", drawing_errorstr);
  if (!(afrogirl = drawing_load("data/afrogirl.txt"))) return fail("data/afrogirl.txt", drawing_errorstr);

  const picture_file pictures[] = {
      {"data/heropic.cgm", &heropic}, {"data/basspal.cgm", &basspal},
      {"data/ankels.cgm", &ankels},   {"data/fiske1.cgm", &fiske1},
      {"data/fiske2.cgm", &fiske2},   {"data/discoking.cgm", &discoking},
      {"data/discokingblk.cgm", &discokingblk}, {"data/bottles.cgm", &bottles},
  };
  for (const picture_file& p : pictures)
    if (!(*p.slot = cgm_load(p.path))) return fail(p.path, picture_problem());
  if (check_file(font_file, font_bytes)) return 1;

  // The star field stops at the first of its pictures refused, whose reason is then the loader's last.
  if (const char* refused = staraz_init()) return fail(refused, picture_problem());
  dots_init();
  if (writeri_init(font_file) < 0) return fail(font_file, writeri_errorstr);
  rings_init();
  mosaic_init(32);
  return 0;
}

int shell_load_music() {
  // The replayer plays from the block it was last given; a module read again (a restart in the browser)
  // takes the place of the one before, whose block is then given back. A refused block is kept: the replayer
  // may still point into it.
  static uint8_t* playing = nullptr;
  int32_t size = 0;
  const char* why = "";
  uint8_t* image = read_module(&size, &why);
  if (!image) return fail(module_file, why);
  if (!mzx_get(image, size)) return fail(module_file, *pt_errorstr ? pt_errorstr : "not a module the replayer takes");
  std::free(playing);
  playing = image;
  return 0;
}

int shell_prepare(int argc, char** argv) {
  if (shell_load()) return 1;
  if (shell_open_screen(shell_wants_window(argc, argv))) return 1;
  return shell_start_music();
}

int shell_start_music() {
  answer_device('2');
  if (!mzx_init()) {
    std::string why = std::string(*sd_errorstr ? sd_errorstr : "the audio device cannot be opened") + " (" +
                      SDL_GetError() + "); playing on without sound";
    fail("no sound", why.c_str());
    return shell_start_music_silently();
  }
  if (shell_load_music()) return 1;
  mzx_start(tick_rate);
  return 0;
}

void shell_set_program_name(const char* name) { program_name = name; }

int shell_fail(const char* what, const char* why) {
  std::fprintf(stderr, "%s: %s: %s\n", program_name, what, why);
  return 1;
}

// The replayer stands at -37 until the audio side plays the first tick; unsigned, that is far above 100.
int shell_first_row_reached() { return static_cast<uint32_t>(mzx_position()) <= 100; }

void shell_begin(uint32_t ticks) {
  start_ticks = ticks;
  last_heard = 0;
  heard_given = false;
  // The desktop shows the moment being heard; the console's frame buffer shows the one mixed, as it always
  // did, and so does the silent device, which has no sound to wait for.
  heard_clock = mzx_output_rate() != 0 && shell_desktop();
  std::memset(buf, 127, chunky_w * chunky_h);
  timeline_reset();
  quit_flag = 0;
}

int shell_wait_first_row(uint32_t bound_ms) {
  const Uint32 since = SDL_GetTicks();
  while (!shell_first_row_reached()) {
    if (shell_caught_signal() || SDL_GetTicks() - since >= bound_ms) return 0;
    SDL_Delay(1);  // the audio thread needs the processor more than this loop does
  }
  return 1;
}

int shell_settle_first_row(uint32_t bound_ms) {
  if (shell_wait_first_row(bound_ms) || shell_caught_signal()) return 0;
  fail("no sound", "the audio device never asked for sound; playing on without it");
  mzx_close();
  if (shell_start_music_silently()) return 1;
  // The silent device ticks on SDL's timer thread, which a busy machine may hold back for a while: its
  // first row is given far longer than a device that may simply never call back.
  if (shell_wait_first_row(silent_first_row_wait_ms) || shell_caught_signal()) return 0;
  return fail("music driver", "the first row never started");
}

int shell_startup(int argc, char** argv) {
  if (shell_prepare(argc, argv) || shell_settle_first_row(first_row_wait_ms)) return 1;
  shell_begin(SDL_GetTicks());
  return 0;
}

int shell_draw_frame(int32_t now) { return shell_draw_frame_at(now, mzx_position()); }

int shell_draw_frame_at(int32_t now, int32_t m) {
  dest = buf;
  tid = now;
  timeline(m, tid);
  shell_present(dest);
  return quit_flag;
}

static void heard_moment_of(uint32_t out, uint32_t ahead, int32_t* now, int32_t* position) {
  const int rate = mzx_output_rate();
  // Counted from the first row, which the first tick begins at sample 0.
  uint32_t heard = ahead < out ? out - ahead : 0;
  if (static_cast<int32_t>(heard - last_heard) < 0 && heard_given) heard = last_heard;
  last_heard = heard;
  heard_given = true;
  *now = rate ? static_cast<int32_t>(uint64_t{heard} * 1000 / static_cast<uint64_t>(rate)) : 0;
  *position = mzx_position_at(heard);
}

void shell_heard_moment(uint32_t ahead, int32_t* now, int32_t* position) {
  heard_moment_of(mzx_samples_out(), ahead, now, position);
}

int shell_frame() {
  SDL_Event event;
  while (SDL_PollEvent(&event) > 0)
    if (shell_handle_event(event)) quit_flag = 1;
  const uint32_t ticks = SDL_GetTicks();
  int32_t now = static_cast<int32_t>(ticks - start_ticks), m = mzx_position();
  if (heard_clock) {
    uint32_t at = 0;
    const uint32_t out = mzx_samples_out_at(&at);
    heard_moment_of(out, desktop_ahead(SDL_GetTicks(), at), &now, &m);
  }
  int quit = shell_draw_frame_at(now, m);
  if (!quit) shell_pace(SDL_GetTicks());
  return quit || shell_caught_signal();
}

int shell_exit() {
  SDL_Quit();
  // A stop asked for by a signal is not the end of the demo: no menu, and the status says which signal.
  if (int signal = shell_caught_signal()) return 128 + signal;
  if (chdir(menu_dir) != 0) {
    // Where there is no menu directory there is no menu program either; execl says so below.
  }
  execl(menu_program, menu_program, static_cast<char*>(nullptr));
  return 0;
}

// Start-up, frame loop, presentation and exit of the demo.
#include "main.h"
#include "gfx.h"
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
#include <fcntl.h>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {
constexpr Uint32 init_flags = SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO;  // 0x31
constexpr int module_block = 1000000;
constexpr const char* module_file = "data/da_zoot.mod";
constexpr const char* font_file = "data/fontti.raw";
constexpr const char* not_a_picture = "cannot be opened or is not a CGM clear-text picture";
constexpr const char* menu_dir = "/usr/gp2x";
constexpr const char* menu_program = "/usr/gp2x/gp2xmenu";

struct picture_file {
  const char* path;
  cgm_picture** slot;
};

constexpr int offline_rate = 44100;  // the virtual clock renders as the 44,100 Hz 16-bit device does
constexpr int offline_device = 2;
constexpr int tick_rate = 47;

Uint32 start_ticks;
const char* program_name = "jiverocket";

int fail(const char* what, const char* why) {
  std::fprintf(stderr, "%s: %s: %s\n", program_name, what, why);
  return 1;
}

// Reads the module whole into a block that keeps two zero bytes after the largest file it takes: the
// mixer reads up to two bytes past a sample that ends where the file ends.
uint8_t* read_module(int32_t* size) {
  std::FILE* f = std::fopen(module_file, "rb");
  if (!f) return nullptr;
  auto* image = static_cast<uint8_t*>(std::calloc(module_block + 2, 1));
  size_t n = image ? std::fread(image, 1, module_block, f) : 0;
  std::fclose(f);
  *size = static_cast<int32_t>(n);
  return image;
}

// The driver reads its device word from standard input; the demo answers for the user.
void answer_device(char word) {
  std::ungetc('\n', stdin);
  std::ungetc(word, stdin);
}
}  // namespace

uint8_t buf[chunky_size];
uint8_t puh[chunky_size];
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
  return shell_set_mode(window);
}

int shell_set_mode(int window) {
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

int shell_load() {
  if (!(groovehero = drawing_load("data/groovehero.txt"))) return fail("data/groovehero.txt", "cannot be read");
  if (!(afrogirl = drawing_load("data/afrogirl.txt"))) return fail("data/afrogirl.txt", "cannot be read");

  const picture_file pictures[] = {
      {"data/heropic.cgm", &heropic}, {"data/basspal.cgm", &basspal},
      {"data/ankels.cgm", &ankels},   {"data/fiske1.cgm", &fiske1},
      {"data/fiske2.cgm", &fiske2},   {"data/discoking.cgm", &discoking},
      {"data/discokingblk.cgm", &discokingblk}, {"data/bottles.cgm", &bottles},
  };
  for (const picture_file& p : pictures)
    if (!(*p.slot = cgm_load(p.path))) return fail(p.path, not_a_picture);

  staraz_init();
  if (!c1) return fail("data/stara.cgm", not_a_picture);
  if (!c2) return fail("data/stara2.cgm", not_a_picture);
  dots_init();
  if (writeri_init(font_file) < 0) return fail(font_file, "cannot be opened");
  rings_init();
  mosaic_init(32);
  return 0;
}

int shell_load_music() {
  int32_t size = 0;
  uint8_t* image = read_module(&size);
  if (!image) return fail(module_file, "cannot be read");
  if (!mzx_get(image, size)) return fail(module_file, *pt_errorstr ? pt_errorstr : "not a module the replayer takes");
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
    fail("no sound", *sd_errorstr ? sd_errorstr : "the audio device cannot be opened");
    answer_device('0');
    if (!mzx_init()) return fail("music driver", "cannot start even without sound");
  }

  if (shell_load_music()) return 1;
  mzx_start(tick_rate);
  return 0;
}

int shell_prepare_offline() {
  if (shell_load()) return 1;
  // The palette goes through the screen's own format, so the screen is opened as the demo opens it, but
  // without audio or timers: nothing runs on another thread.
  if (SDL_Init(SDL_INIT_VIDEO) < 0) return fail("SDL_Init", SDL_GetError());
  if (shell_set_mode(1)) return 1;
  const SDL_PixelFormat* f = scr->format;
  if (f->BytesPerPixel != 2 || f->Rmask != 0xF800 || f->Gmask != 0x07E0 || f->Bmask != 0x001F)
    return fail("the screen", "is not RGB565");

  // The silent device answers for the driver's device word, then the mixer and the driver are set up as the
  // 44,100 Hz device would set them. The driver's empty line would spoil a stream on standard output, so it
  // goes nowhere.
  std::fflush(stdout);
  int saved = dup(STDOUT_FILENO);
  int quiet = open("/dev/null", O_WRONLY);
  if (saved >= 0 && quiet >= 0) dup2(quiet, STDOUT_FILENO);
  answer_device('0');
  int ok = mzx_init();
  std::fflush(stdout);
  if (saved >= 0 && quiet >= 0) dup2(saved, STDOUT_FILENO);
  if (quiet >= 0) close(quiet);
  if (saved >= 0) close(saved);
  if (!ok) return fail("music driver", "cannot start the silent device");

  sd_mix_init(offline_rate);
  laite = offline_device;
  screenHz = tick_rate;
  jacaja = 1000 / tick_rate;
  luku = 0;
  return shell_load_music();
}

void shell_set_program_name(const char* name) { program_name = name; }

// The replayer stands at -37 until the audio side plays the first tick; unsigned, that is far above 100.
int shell_first_row_reached() { return static_cast<uint32_t>(mzx_position()) <= 100; }

void shell_begin(uint32_t ticks) {
  start_ticks = ticks;
  std::memset(buf, 127, chunky_w * chunky_h);
  timeline_reset();
  quit_flag = 0;
}

int shell_startup(int argc, char** argv) {
  if (shell_prepare(argc, argv)) return 1;
  while (!shell_first_row_reached()) {
  }
  shell_begin(SDL_GetTicks());
  return 0;
}

int shell_draw_frame(int32_t now) {
  dest = buf;
  tid = now;
  int32_t m = mzx_position();
  timeline(m, tid);
  shell_present(dest);
  return quit_flag;
}

int shell_frame() {
  SDL_Event event;
  while (SDL_PollEvent(&event) > 0)
    if (event.type == SDL_MOUSEBUTTONDOWN) quit_flag = 1;
  return shell_draw_frame(static_cast<int32_t>(SDL_GetTicks() - start_ticks));
}

void shell_present(const uint8_t* chunky) {
  SDL_LockSurface(scr);
  auto* row = static_cast<uint8_t*>(scr->pixels) + screen_top * scr->pitch;
  if (scr->format->BytesPerPixel == 4) {
    // A screen that came back 32 bits deep (the browser's) takes the full pixels.
    const uint32_t* lut = plookup_wide;
    for (int y = 0; y < chunky_h; y++, row += scr->pitch) {
      const uint8_t* in = chunky + y * chunky_w;
      const uint8_t* end = in + chunky_w;
      auto* out = reinterpret_cast<uint32_t*>(row);
      do { *out++ = lut[*in++]; } while (in != end);
    }
  } else {
    const uint16_t* lut = plookup;
    for (int y = 0; y < chunky_h; y++, row += scr->pitch) {
      const uint8_t* in = chunky + y * chunky_w;
      const uint8_t* end = in + chunky_w;
      if (reinterpret_cast<uintptr_t>(row) & 3) {
        auto* out = reinterpret_cast<uint16_t*>(row);
        do { *out++ = lut[*in++]; } while (in != end);
        continue;
      }
      // Two pixels a word store, packed in the order in which the halves of a word lie in memory.
      auto* out = reinterpret_cast<uint32_t*>(row);
      do {
        uint32_t first = lut[in[0]], second = lut[in[1]];
        *out++ = std::endian::native == std::endian::little ? first | second << 16 : first << 16 | second;
        in += 2;
      } while (in != end);
    }
  }
  SDL_UnlockSurface(scr);
  SDL_Flip(scr);
}

int shell_exit() {
  SDL_Quit();
  if (chdir(menu_dir) != 0) {
    // Where there is no menu directory there is no menu program either; execl says so below.
  }
  execl(menu_program, menu_program, static_cast<char*>(nullptr));
  return 0;
}

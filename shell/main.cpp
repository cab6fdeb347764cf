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
#include "file_bytes.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <bit>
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
SDL_Surface* window_surface;  // the enlarged window when shell_scale > 1; scr is then a surface of its own

int fail(const char* what, const char* why) {
  std::fprintf(stderr, "%s: %s: %s\n", program_name, what, why);
  return 1;
}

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

// The driver reads its device word from standard input; the demo answers for the user.
void answer_device(char word) {
  std::ungetc('\n', stdin);
  std::ungetc(word, stdin);
}
// Whether halfword loads take only an unscaled offset (ARM), which decides the presentation's inner loop.
#if defined(__arm__)
constexpr bool halfword_loads_unscaled = true;
#else
constexpr bool halfword_loads_unscaled = false;
#endif

// On a little-endian 64-bit machine four pixels go out in one store, each looked up already in its place:
// table k holds the plookup entries shifted to the k-th halfword of the word. They are made again whenever
// plookup no longer holds what they were made from, which a 512-byte comparison a frame tells.
constexpr bool four_pixel_words = sizeof(uintptr_t) == 8 && std::endian::native == std::endian::little;
struct four_pixel_tables {
  bool made = false;
  uint16_t made_from[256];
  uint64_t at[4][256];
};
four_pixel_tables quads;

const four_pixel_tables& current_quads() {
  if (!quads.made || std::memcmp(quads.made_from, plookup, sizeof plookup) != 0) {
    std::memcpy(quads.made_from, plookup, sizeof plookup);
    for (int k = 0; k < 4; k++)
      for (int i = 0; i < 256; i++) quads.at[k][i] = uint64_t{plookup[i]} << (16 * k);
    quads.made = true;
  }
  return quads;
}

// The plookup entry whose byte offset is the low 9 bits of `doubled` with the lowest bit cleared.
inline uint32_t entry(const uint16_t* lut, uint32_t doubled) {
  return *reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(lut) + (doubled & 0x1FE));
}

// Copies scr into the enlarged window, each pixel repeated shell_scale times across and down.
void enlarge_to_window() {
  SDL_LockSurface(window_surface);
  const int n = shell_scale, bytes = scr->format->BytesPerPixel;
  for (int y = 0; y < screen_h; y++) {
    const uint8_t* in = static_cast<const uint8_t*>(scr->pixels) + y * scr->pitch;
    uint8_t* first = static_cast<uint8_t*>(window_surface->pixels) + y * n * window_surface->pitch;
    if (bytes == 2) {
      const auto* p = reinterpret_cast<const uint16_t*>(in);
      auto* out = reinterpret_cast<uint16_t*>(first);
      for (int x = 0; x < screen_w; x++)
        for (int k = 0; k < n; k++) *out++ = p[x];
    } else {
      const auto* p = reinterpret_cast<const uint32_t*>(in);
      auto* out = reinterpret_cast<uint32_t*>(first);
      for (int x = 0; x < screen_w; x++)
        for (int k = 0; k < n; k++) *out++ = p[x];
    }
    for (int k = 1; k < n; k++)
      std::memcpy(first + k * window_surface->pitch, first, static_cast<size_t>(screen_w * n * bytes));
  }
  SDL_UnlockSurface(window_surface);
}
}  // namespace

// The silent device with the module handed over and started: the demo keeps its time without sound.
static int start_silently() {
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
  return shell_set_mode(window || shell_scale > 1);
}

int shell_set_mode(int window) {
  window_surface = nullptr;
  if (shell_scale > 1) {
    // An enlarged window: the demo draws into a 320x240 surface of the window's format, and each frame is
    // copied to the window with every pixel repeated shell_scale times across and down.
    SDL_Surface* w = SDL_SetVideoMode(screen_w * shell_scale, screen_h * shell_scale, 16, 0);
    if (!w) return fail("cannot open the enlarged window", SDL_GetError());
    const SDL_PixelFormat* f = w->format;
    scr = SDL_CreateRGBSurface(SDL_SWSURFACE, screen_w, screen_h, f->BitsPerPixel, f->Rmask, f->Gmask, f->Bmask,
                               f->Amask);
    if (!scr) return fail("cannot make the 320x240 drawing surface", SDL_GetError());
    window_surface = w;
    SDL_LockSurface(w);
    for (int y = 0; y < w->h; y++)
      std::memset(static_cast<uint8_t*>(w->pixels) + y * w->pitch, 0, w->w * f->BytesPerPixel);
    SDL_UnlockSurface(w);
  } else {
    scr = SDL_SetVideoMode(screen_w, screen_h, 16, window ? 0 : SDL_FULLSCREEN);
  }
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
    return start_silently();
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
  if (start_silently()) return 1;
  if (shell_wait_first_row(bound_ms) || shell_caught_signal()) return 0;
  return fail("music driver", "the first row never started");
}

int shell_startup(int argc, char** argv) {
  if (shell_prepare(argc, argv) || shell_settle_first_row(first_row_wait_ms)) return 1;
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
  int quit = shell_draw_frame(static_cast<int32_t>(SDL_GetTicks() - start_ticks));
  if (!quit) shell_pace(SDL_GetTicks());
  return quit || shell_caught_signal();
}

void shell_present(const uint8_t* chunky) {
  constexpr bool little = std::endian::native == std::endian::little;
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
    const uint64_t(*at)[256] = four_pixel_words ? current_quads().at : nullptr;
    for (int y = 0; y < chunky_h; y++, row += scr->pitch) {
      const uint8_t* in = chunky + y * chunky_w;
      const uint8_t* end = in + chunky_w;
      if (reinterpret_cast<uintptr_t>(row) & 3) {
        auto* out = reinterpret_cast<uint16_t*>(row);
        do { *out++ = lut[*in++]; } while (in != end);
        continue;
      }
      if constexpr (four_pixel_words) {
        // Each index a byte load of its own (no shifts to take it out of a word), four pixels a store.
        uint8_t* out = row;
        static_assert(chunky_w % 16 == 0);
        do {
          const uint64_t q0 = at[0][in[0]] | at[1][in[1]] | at[2][in[2]] | at[3][in[3]];
          const uint64_t q1 = at[0][in[4]] | at[1][in[5]] | at[2][in[6]] | at[3][in[7]];
          const uint64_t q2 = at[0][in[8]] | at[1][in[9]] | at[2][in[10]] | at[3][in[11]];
          const uint64_t q3 = at[0][in[12]] | at[1][in[13]] | at[2][in[14]] | at[3][in[15]];
          std::memcpy(out, &q0, 8);
          std::memcpy(out + 8, &q1, 8);
          std::memcpy(out + 16, &q2, 8);
          std::memcpy(out + 24, &q3, 8);
          in += 16;
          out += 32;
        } while (in != end);
        continue;
      }
      auto* out = reinterpret_cast<uint32_t*>(row);
      if (!halfword_loads_unscaled || (reinterpret_cast<uintptr_t>(in) & 3)) {
        // Two pixels a word store, packed in the order in which the halves of a word lie in memory.
        do {
          uint32_t first = lut[in[0]], second = lut[in[1]];
          *out++ = little ? first | second << 16 : first << 16 | second;
          in += 2;
        } while (in != end);
        continue;
      }
      // ARM: four indices a word load, each taken out already doubled, as the byte offset of its entry, in
      // one masked shift; its halfword loads cannot scale an index, which would cost an add more. (On x86
      // the pairs above count fewer instructions.)
      const auto* four = reinterpret_cast<const uint32_t*>(in);
      const auto* four_end = reinterpret_cast<const uint32_t*>(end);
      do {
        uint32_t w = *four++;
        uint32_t p0 = entry(lut, w << 1), p1 = entry(lut, w >> 7), p2 = entry(lut, w >> 15), p3 = entry(lut, w >> 23);
        if (little) {
          out[0] = p0 | p1 << 16;
          out[1] = p2 | p3 << 16;
        } else {
          out[0] = p3 << 16 | p2;  // on a big-endian machine the word's first byte is its top one
          out[1] = p1 << 16 | p0;
        }
        out += 2;
      } while (four != four_end);
    }
  }
  SDL_UnlockSurface(scr);
  if (window_surface) {
    enlarge_to_window();
    SDL_Flip(window_surface);
  } else {
    SDL_Flip(scr);
  }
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

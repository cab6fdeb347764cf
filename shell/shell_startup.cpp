// Start-up: the data files loaded and checked, the music driver on its device or the silent one, the first row.
#include "shell_startup.h"
#include "shell_timing.h"
#include "shell_fail.h"
#include "shell_screen.h"
#include "shell_loop.h"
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
#include "file_bytes.h"
#include <SDL.h>
#include <sys/stat.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <unistd.h>

namespace {
constexpr int module_block = 1000000;
constexpr const char* module_file = "data/da_zoot.mod";
constexpr const char* font_file = "data/fontti.raw";
constexpr int32_t font_bytes = 320 * 384;
constexpr uint32_t first_row_wait_ms = 2000;  // an audio device that never calls back gives way after this
constexpr uint32_t silent_first_row_wait_ms = 30000;

struct picture_file {
  const char* path;
  cgm_picture** slot;
};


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

// The driver reads its device word from standard input; the demo answers for the user, as it always has.
void answer_device(char word) {
  std::ungetc('\n', stdin);
  std::ungetc(word, stdin);
}
}  // namespace

int shell_start_music_silently() {
  if (!mzx_open_device("0")) return fail("music driver", "cannot start even without sound");
  if (shell_load_music()) return 1;
  mzx_start(shell_tick_rate);
  return 0;
}

int shell_load() {
  if (shell_find_data(shell_program_name())) return 1;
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
  mzx_start(shell_tick_rate);
  return 0;
}

// The replayer stands at -37 until the audio side plays the first tick; unsigned, that is far above 100.
int shell_first_row_reached() { return static_cast<uint32_t>(mzx_position()) <= 100; }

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

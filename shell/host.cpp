// The demo's side of the host: command line, display check, stop signals, data folder search, frame pacing.
#include "host.h"
#include "shell_files.h"
#include <SDL.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#if !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int scale_max = 8;
constexpr int latency_max = 1000;
constexpr uint32_t frame_thirds = 50;  // a frame at 60 a second lasts 50 thirds of a millisecond
constexpr const char* usage_text =
    "usage: jiverocket [-w] [--scale N|fit] [--latency MS]\n"
    "       jiverocket --help | --version\n"
    "Plays the demo full screen, or in a window with -w (or under a program name ending in w).\n"
    "  -w          a window instead of the full screen (320x240 unless --scale says otherwise)\n"
    "  --scale N   a window N times as large (1..8), pixels copied exactly; also JR_SCALE=N\n"
    "  --scale fit the window of the largest whole scale that fits the desktop's free area; also JR_SCALE=fit\n"
    "  --latency MS  how late the system plays the sound after SDL's buffer (0..1000, default 0), so the\n"
    "              picture waits for it; also JR_LATENCY_MS=MS\n"
    "  --help, -h  this text\n"
    "  --version   the version\n"
    "A click (a touch on the console) ends it; so do Ctrl+C and SIGTERM. It reads its files from data/.\n"
    "Without a display, jiverocket-capture --mp4 FILE renders the whole demo to a video.\n";

volatile std::sig_atomic_t caught;
uint32_t due_thirds;  // when the next frame may start, in thirds of a millisecond
int paced = -1;       // -1 until the driver is known

void on_stop_signal(int signal) { caught = signal; }

int parse_number(const char* text, int low, int high) { return static_cast<int>(shell_whole_number(text, low, high)); }

// A scale in 1..scale_max, or scale_fit for "fit", or 0.
constexpr int scale_fit = -1;
int parse_scale(const char* text) {
  if (text && !std::strcmp(text, "fit")) return scale_fit;
  const int v = parse_number(text, 1, scale_max);
  return v < 0 ? 0 : v;
}

// Sets the scale from what parse_scale read (non-zero).
void take_scale(int v) {
  shell_scale_fit = v == scale_fit;
  shell_scale = shell_scale_fit ? 1 : v;
}

int bad_number(const char* where, const char* text, int low, int high) {
  std::fprintf(stderr, "jiverocket: %s takes a whole number from %d to %d, not \"%s\"\n", where, low, high, text);
  return 1;
}

int bad_scale(const char* where, const char* text) {
  std::fprintf(stderr, "jiverocket: %s takes a whole number from 1 to %d or \"fit\", not \"%s\"\n", where, scale_max,
               text);
  return 1;
}

int bad_latency(const char* where, const char* text) { return bad_number(where, text, 0, latency_max); }

bool has_data(const std::string& folder) {
  struct stat st;
  return stat((folder + "/data").c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// One step of the data search: -1 to look on, else what shell_find_data gives. A data/ that holds all of
// the demo's files is taken; one that holds none (someone's own data/) is passed over; one that holds some
// is the demo's, damaged, and named with what it lacks. `path` and `role` ("" or "the program's") name the
// folder in messages; `notes` gathers the folders passed over.
int try_data(const char* program, const std::string& folder, const std::string& path, const char* role,
             std::string* notes) {
  const std::string shown = *role ? path + " (" + role + ")" : path;
  if (!notes->empty()) *notes += ", ";
  if (!has_data(folder)) {
    *notes += shown;
    return -1;
  }
  const char* missing = nullptr;
  const int present = shell_data_files_present(folder.c_str(), &missing);
  if (present == 0) {
    *notes += path + " (" + role + (*role ? "; " : "") + "its data/ holds none of the demo's files)";
    return -1;
  }
  if (missing) {
    const int more = shell_data_file_count - present - 1;
    std::fprintf(stderr, "%s: data/ in %s is incomplete: %s is missing%s\n", program, shown.c_str(), missing,
                 more ? (" and " + std::to_string(more) + " more").c_str() : "");
    return 1;
  }
  if (chdir(folder.c_str()) == 0) return 0;
  std::fprintf(stderr, "%s: %s: cannot make it the current folder: %s\n", program, shown.c_str(),
               std::strerror(errno));
  return 1;
}

// The folder of the running program, from the kernel's link to it; empty when unknown.
std::string program_folder() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  path[n] = 0;
  char* slash = std::strrchr(path, '/');
  if (!slash) return {};
  *slash = 0;
  return path[0] ? path : "/";
}

// 1 when the video driver's flip does not wait for the display.
int paced_driver(const char* name) {
  static const char* const desktop[] = {"x11", "dga", "dummy", "Quartz", "windib", "directx", "quartz"};
  for (const char* d : desktop)
    if (!std::strcmp(name, d)) return 1;
  return 0;
}

// What a window takes beyond its picture, and what a panel takes of a screen, when the desktop names no work
// area: a title bar, a frame on the other three sides, a panel along one edge.
constexpr int fit_title_bar = 40;
constexpr int fit_frame = 10;
constexpr int fit_panel = 48;

// The width and height of the X desktop's work area (the screen less its panels, _NET_WORKAREA of the root
// window), when SDL draws on X and the window manager names one. libX11 is loaded here, not linked: SDL loads
// it already where it draws on X, and the program needs it nowhere else.
bool x11_work_area(int* w, int* h) {
#if defined(__EMSCRIPTEN__)
  (void)w, (void)h;
  return false;
#else
  char driver[32] = "";
  if (!SDL_VideoDriverName(driver, sizeof driver) || std::strcmp(driver, "x11") != 0) return false;
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
  if (!x11) return false;
  using open_t = void* (*)(const char*);
  using close_t = int (*)(void*);
  using root_t = unsigned long (*)(void*);
  using atom_t = unsigned long (*)(void*, const char*, int);
  using property_t = int (*)(void*, unsigned long, unsigned long, long, long, int, unsigned long, unsigned long*,
                             int*, unsigned long*, unsigned long*, unsigned char**);
  using free_t = int (*)(void*);
  auto open = reinterpret_cast<open_t>(dlsym(x11, "XOpenDisplay"));
  auto close = reinterpret_cast<close_t>(dlsym(x11, "XCloseDisplay"));
  auto root = reinterpret_cast<root_t>(dlsym(x11, "XDefaultRootWindow"));
  auto atom = reinterpret_cast<atom_t>(dlsym(x11, "XInternAtom"));
  auto property = reinterpret_cast<property_t>(dlsym(x11, "XGetWindowProperty"));
  auto release = reinterpret_cast<free_t>(dlsym(x11, "XFree"));
  bool found = false;
  void* display = open && close && root && atom && property && release ? open(nullptr) : nullptr;
  if (display) {
    constexpr unsigned long any_type = 0, cardinal = 6;  // AnyPropertyType, XA_CARDINAL
    const unsigned long name = atom(display, "_NET_WORKAREA", 1);
    unsigned long type = 0, count = 0, after = 0;
    int format = 0;
    unsigned char* data = nullptr;
    if (name && property(display, root(display), name, 0, 4, 0, any_type, &type, &format, &count, &after, &data) == 0 &&
        data) {
      // Format 32 items come as longs, whatever their size on the wire.
      if (type == cardinal && format == 32 && count >= 4) {
        const long* box = reinterpret_cast<const long*>(data);
        *w = static_cast<int>(box[2]);
        *h = static_cast<int>(box[3]);
        found = *w > 0 && *h > 0;
      }
      release(data);
    }
    close(display);
  }
  dlclose(x11);
  return found;
#endif
}

#if !defined(__EMSCRIPTEN__)
// ALSA's own error printer, which says on stderr every step of a failed probe (no card, no "default" device)
// before SDL moves on or gives up; the demo says what came of it in its own line.
void alsa_says_nothing(const char*, int, const char*, int, const char*, ...) {}
#endif
}  // namespace

int shell_scale = 1;
bool shell_scale_fit;

int64_t shell_whole_number(const char* text, int64_t low, int64_t high) {
  if (!text || !*text) return -1;
  int64_t v = 0;
  for (const char* p = text; *p; p++) {
    if (*p < '0' || *p > '9') return -1;
    v = v * 10 + (*p - '0');
    if (v > high) return -1;
  }
  return v < low ? -1 : v;
}
int shell_latency_ms = 0;

int shell_parse_options(int argc, char** argv) {
  // The command line first: --help and --version answer whatever the environment holds, and an option given
  // there wins over its variable, which is read only when the option is absent.
  bool scale_given = false, latency_given = false;
  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
      std::fputs(usage_text, stdout);
      return 0;
    }
    if (!std::strcmp(a, "--version")) {
      std::printf("jiverocket %s\n", JR_VERSION);
      return 0;
    }
    const char* scale = nullptr;
    const char* latency = nullptr;
    if (!std::strcmp(a, "--scale")) {
      scale = i + 1 < argc ? argv[++i] : "";
    } else if (!std::strncmp(a, "--scale=", 8)) {
      scale = a + 8;
    } else if (!std::strcmp(a, "--latency")) {
      latency = i + 1 < argc ? argv[++i] : "";
    } else if (!std::strncmp(a, "--latency=", 10)) {
      latency = a + 10;
    }
    if (scale) {
      const int v = parse_scale(scale);
      if (!v) return bad_scale("--scale", scale);
      take_scale(v);
      scale_given = true;
    }
    if (latency) {
      if ((shell_latency_ms = parse_number(latency, 0, latency_max)) < 0) return bad_latency("--latency", latency);
      latency_given = true;
    }
  }
  if (const char* env = std::getenv("JR_SCALE"); !scale_given && env && *env) {
    const int v = parse_scale(env);
    if (!v) return bad_scale("JR_SCALE", env);
    take_scale(v);
  }
  if (const char* env = std::getenv("JR_LATENCY_MS"); !latency_given && env && *env) {
    if ((shell_latency_ms = parse_number(env, 0, latency_max)) < 0) return bad_latency("JR_LATENCY_MS", env);
  }
  return -1;
}

int shell_fit_scale(int area_w, int area_h) {
  const int w = area_w - 2 * fit_frame, h = area_h - fit_title_bar - fit_frame;
  int n = std::min(w / 320, h / 240);
  return n < 1 ? 1 : n > scale_max ? scale_max : n;
}

void shell_quiet_sound_library() {
#if !defined(__EMSCRIPTEN__)
  // The library SDL plays through: the same one, loaded or not yet, and kept loaded for the handler's sake.
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
  if (!alsa) return;
  using handler_t = void (*)(const char*, int, const char*, int, const char*, ...);
  using set_t = int (*)(handler_t);
  if (auto set = reinterpret_cast<set_t>(dlsym(alsa, "snd_lib_error_set_handler"))) set(alsa_says_nothing);
#endif
}

void shell_work_area(int display_w, int display_h, int* area_w, int* area_h) {
  *area_w = *area_h = 0;
  if (x11_work_area(area_w, area_h)) return;
  if (display_w > 0 && display_h > fit_panel) {
    *area_w = display_w;
    *area_h = display_h - fit_panel;
  }
}

void shell_catch_signals() {
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  sigemptyset(&sa.sa_mask);
  for (int signal : {SIGINT, SIGTERM}) {
    // A signal ignored by whoever started the demo (a background job, nohup) stays ignored.
    struct sigaction before {};
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal, &sa, nullptr);
  }
}

int shell_caught_signal() { return caught; }

int shell_text_mode_driver(const char* name) {
  return !std::strcmp(name, "aalib") || !std::strcmp(name, "caca");
}

int shell_check_display() {
  if (const char* chosen = std::getenv("SDL_VIDEODRIVER"); chosen && *chosen) return 0;
  if (const char* display = std::getenv("DISPLAY"); display && *display) return 0;
  // The console has no X server: SDL draws on its frame buffer, which comes before the text-mode drivers.
  if (access("/dev/fb0", R_OK | W_OK) == 0) return 0;
  std::fputs("jiverocket: no display to show the demo on (no DISPLAY, no frame buffer); "
             "jiverocket-capture --mp4 FILE renders it to a video instead\n", stderr);
  return 1;
}

int shell_find_data(const char* program) {
  std::string searched;
  char cwd[4096];
  const bool known = getcwd(cwd, sizeof cwd) != nullptr;
  if (int r = try_data(program, ".", known ? cwd : "the current folder", known ? "the current folder" : "", &searched);
      r >= 0)
    return r;
  std::string beside = program_folder();
  if (!beside.empty()) {
    if (int r = try_data(program, beside, beside, "the program's", &searched); r >= 0) return r;
    // An archive unpacked anywhere keeps the installed layout: bin/ beside share/jiverocket/data/.
    std::string unpacked = beside + "/../share/jiverocket";
    if (int r = try_data(program, unpacked, unpacked, "", &searched); r >= 0) return r;
    // The Debian package keeps the games layout: games/ beside share/games/jiverocket/data/.
    std::string games = beside + "/../share/games/jiverocket";
    if (int r = try_data(program, games, games, "", &searched); r >= 0) return r;
  }
#ifdef JR_DATA_DIR
  // The installed data folder is JR_DATA_DIR itself; the demo opens its files as data/..., from its parent.
  std::string installed = JR_DATA_DIR;
  std::string parent = installed.substr(0, installed.find_last_of('/'));
  if (!parent.empty() && installed.size() > 5 && installed.compare(installed.size() - 5, 5, "/data") == 0) {
    if (int r = try_data(program, parent, parent, "the installed one", &searched); r >= 0) return r;
  }
#endif
  std::fprintf(stderr, "%s: data/: no such folder in %s\n", program, searched.c_str());
  return 1;
}

void shell_pace(uint32_t now) {
  if (paced < 0) {
    char name[32] = "";
    paced = SDL_VideoDriverName(name, sizeof name) && paced_driver(name);
  }
  if (!paced) return;
  const uint32_t now_thirds = now * 3;
  // A frame that came late (a slow scene) starts the count afresh rather than letting the next ones rush.
  if (due_thirds == 0 || static_cast<int32_t>(now_thirds - due_thirds) > static_cast<int32_t>(3 * frame_thirds))
    due_thirds = now_thirds;
  due_thirds += frame_thirds;
  int32_t ahead = static_cast<int32_t>(due_thirds - now_thirds);
  if (ahead > 0) SDL_Delay(static_cast<uint32_t>(ahead) / 3);
}

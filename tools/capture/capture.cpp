// The capture program: the demo's own loading, scenes and music driven by a virtual clock, written out as
// PPM frames or a raw RGB stream and a WAV file, the same bytes on every run.
#include "cool_mzx.h"
#include "main.h"
#include "sd_mix.h"
#include <SDL.h>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <fcntl.h>

static constexpr int audio_rate = 44100;
static constexpr int tick_rate = 47;
static constexpr int buffer_samples = 2048;         // what SDL asks of the callback each time
static constexpr int buffer_bytes = 2 * buffer_samples;
static constexpr int frame_bytes = screen_w * screen_h * 3;
static constexpr int last_position = 25;            // the demo ends on reaching this song position
static constexpr uint64_t default_limit_ms = 1800000;  // a module that never ends the demo stops here
static constexpr const char* usage_text =
    "usage: jiverocket-capture [--fps N] [--seconds N] [--out DIR] [--wav FILE] [--raw]"
    " [--frames-at T1,T2,...] [--positions]\n";

struct capture_options {
  int fps = 50;
  uint64_t limit_ms = 0;  // 0: until the demo ends
  std::string out = "frames";
  std::string wav = "capture.wav";
  bool raw = false;
  bool positions = false;
  std::set<uint64_t> frames_at;  // frame numbers to write; empty: every frame
};

static uint64_t samples_rendered;  // output samples handed out by the callback so far
static uint8_t audio_block[buffer_bytes];
static uint8_t frame_rgb[frame_bytes];
static std::FILE* wav_file;
static uint32_t wav_data_bytes;

static int fail(const std::string& what, const std::string& why) {
  std::fprintf(stderr, "jiverocket-capture: %s: %s\n", what.c_str(), why.c_str());
  return 1;
}

static int usage_error(const std::string& why) {
  std::fprintf(stderr, "jiverocket-capture: %s\n%s", why.c_str(), usage_text);
  return 1;
}

// A whole decimal number in low..high, or -1.
static int64_t parse_number(const char* text, int64_t low, int64_t high) {
  if (!*text) return -1;
  int64_t v = 0;
  for (const char* p = text; *p; p++) {
    if (*p < '0' || *p > '9') return -1;
    v = v * 10 + (*p - '0');
    if (v > high) return -1;
  }
  return v < low ? -1 : v;
}

// Millisecond times, comma separated, each turned into the frame a video at fps shows at that time.
static bool parse_times(const char* text, int fps, std::set<uint64_t>* frames) {
  std::string list = text;
  size_t start = 0;
  while (true) {
    size_t comma = list.find(',', start);
    std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    int64_t t = parse_number(item.c_str(), 0, static_cast<int64_t>(default_limit_ms));
    if (t < 0) return false;
    frames->insert(static_cast<uint64_t>(t) * static_cast<uint64_t>(fps) / 1000);
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

// 0 with the options filled; 1 after printing what is wrong; 2 when the usage was asked for.
static int parse_options(int argc, char** argv, capture_options* o) {
  const char* times = nullptr;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a == "-h" || a == "--help") return 2;
    bool takes_value = a == "--fps" || a == "--seconds" || a == "--out" || a == "--wav" || a == "--frames-at";
    if (takes_value && i + 1 >= argc) return usage_error(a + " needs a value");
    if (a == "--fps") {
      int64_t v = parse_number(argv[++i], 1, 1000);
      if (v < 0) return usage_error("--fps takes a whole number from 1 to 1000");
      o->fps = static_cast<int>(v);
    } else if (a == "--seconds") {
      int64_t v = parse_number(argv[++i], 1, static_cast<int64_t>(default_limit_ms / 1000));
      if (v < 0) return usage_error("--seconds takes a whole number from 1 to 1800");
      o->limit_ms = static_cast<uint64_t>(v) * 1000;
    } else if (a == "--out") {
      o->out = argv[++i];
    } else if (a == "--wav") {
      o->wav = argv[++i];
    } else if (a == "--frames-at") {
      times = argv[++i];
    } else if (a == "--raw") {
      o->raw = true;
    } else if (a == "--positions") {
      o->positions = true;
    } else {
      return usage_error("unknown argument " + a);
    }
  }
  if (times && !parse_times(times, o->fps, &o->frames_at))
    return usage_error("--frames-at takes milliseconds separated by commas, such as 0,2500,10000");
  if (times && o->raw) return usage_error("--frames-at writes PPM files and cannot go with --raw");
  return 0;
}

static void put_le(uint8_t* p, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; i++) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

static bool write_wav_header() {
  uint8_t h[44];
  std::memcpy(h, "RIFF", 4);
  put_le(h + 4, 36 + wav_data_bytes, 4);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put_le(h + 16, 16, 4);              // format chunk size
  put_le(h + 20, 1, 2);               // PCM
  put_le(h + 22, 1, 2);               // mono
  put_le(h + 24, audio_rate, 4);
  put_le(h + 28, audio_rate * 2, 4);  // bytes a second
  put_le(h + 32, 2, 2);               // bytes a sample frame
  put_le(h + 34, 16, 2);              // bits a sample
  std::memcpy(h + 36, "data", 4);
  put_le(h + 40, wav_data_bytes, 4);
  return std::fwrite(h, 1, sizeof h, wav_file) == sizeof h;
}

// Hands the callback `count` samples of output, as SDL would for a buffer of that size.
static bool render(int count) {
  mix_newhand(nullptr, audio_block, 2 * count);
  samples_rendered += static_cast<uint64_t>(count);
  if (!wav_file) return true;
  // The callback writes native 16-bit words; the file holds them little-endian.
  uint8_t le[buffer_bytes];
  for (int i = 0; i < count; i++) {
    int16_t s;
    std::memcpy(&s, audio_block + 2 * i, 2);
    put_le(le + 2 * i, static_cast<uint16_t>(s), 2);
  }
  wav_data_bytes += static_cast<uint32_t>(2 * count);
  return std::fwrite(le, 1, 2 * static_cast<size_t>(count), wav_file) == 2 * static_cast<size_t>(count);
}

// The screen after shell_present, RGB565 widened to 8 bits a component by repeating the top bits.
static void screen_to_rgb() {
  SDL_LockSurface(scr);
  const auto* pixels = static_cast<const uint8_t*>(scr->pixels);
  uint8_t* out = frame_rgb;
  for (int y = 0; y < screen_h; y++) {
    const auto* row = reinterpret_cast<const uint16_t*>(pixels + y * scr->pitch);
    for (int x = 0; x < screen_w; x++) {
      uint32_t p = row[x];
      uint32_t r = p >> 11, g = (p >> 5) & 63, b = p & 31;
      *out++ = static_cast<uint8_t>((r << 3) | (r >> 2));
      *out++ = static_cast<uint8_t>((g << 2) | (g >> 4));
      *out++ = static_cast<uint8_t>((b << 3) | (b >> 2));
    }
  }
  SDL_UnlockSurface(scr);
}

static bool write_ppm(const std::string& dir, uint64_t frame) {
  char name[32];
  std::snprintf(name, sizeof name, "/frame_%05llu.ppm", static_cast<unsigned long long>(frame));
  std::FILE* f = std::fopen((dir + name).c_str(), "wb");
  if (!f) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", screen_w, screen_h);
  bool ok = std::fwrite(frame_rgb, 1, frame_bytes, f) == static_cast<size_t>(frame_bytes);
  return std::fclose(f) == 0 && ok;
}

// Steps the callback one tick at a time (each call ends where the next tick begins, so the tick that starts
// a song position is seen by itself) and prints when each position first plays.
static int print_positions(uint64_t limit_ms) {
  const uint64_t tick = static_cast<uint64_t>(audio_rate / tick_rate);
  const uint64_t limit = (limit_ms ? limit_ms : default_limit_ms) * audio_rate / 1000;
  int32_t reached = -1;
  render(1);
  while (samples_rendered < limit) {
    int32_t songpos = mzx_position() / 100;
    if (songpos < reached) break;  // the song went back: later positions never come
    if (songpos > reached) {
      // The newest tick began at the last multiple of the tick length; it is the one that entered songpos.
      uint64_t start = samples_rendered / tick * tick;
      if (songpos <= last_position)
        std::printf("position %d ms %llu\n", songpos, static_cast<unsigned long long>(start * 1000 / audio_rate));
      reached = songpos;
      if (songpos >= last_position) break;
    }
    render(static_cast<int>(tick - samples_rendered % tick));
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

static int capture_frames(const capture_options& o) {
  if (!o.raw && mkdir(o.out.c_str(), 0777) != 0 && errno != EEXIST) return fail(o.out, std::strerror(errno));
  if (o.frames_at.empty()) {
    if (!(wav_file = std::fopen(o.wav.c_str(), "wb"))) return fail(o.wav, std::strerror(errno));
    if (!write_wav_header()) return fail(o.wav, "cannot be written");
  }
  const uint64_t fps = static_cast<uint64_t>(o.fps);
  const uint64_t limit_ms = o.limit_ms ? o.limit_ms : default_limit_ms;
  const uint64_t last_wanted = o.frames_at.empty() ? UINT64_MAX : *o.frames_at.rbegin();
  uint64_t frames = 0;
  bool ended = false;

  shell_begin(0);
  for (uint64_t f = 0; f <= last_wanted; f++) {
    const uint64_t t = f * 1000 / fps;
    if (t >= limit_ms) break;
    // The callback runs ahead of the picture, as SDL's does: the buffer that holds the frame's moment is out.
    const uint64_t at_sample = f * audio_rate / fps;
    while (samples_rendered <= at_sample)
      if (!render(buffer_samples)) return fail(o.wav, "cannot be written");
    shell_draw_frame(static_cast<int32_t>(t));
    frames = f + 1;
    if (o.frames_at.empty() || o.frames_at.count(f)) {
      screen_to_rgb();
      if (o.raw) {
        if (std::fwrite(frame_rgb, 1, frame_bytes, stdout) != static_cast<size_t>(frame_bytes))
          return fail("standard output", "cannot be written");
      } else if (!write_ppm(o.out, f)) {
        return fail(o.out, "cannot write frame files there");
      }
    }
    if (quit_flag) {
      ended = true;
      break;
    }
  }

  if (wav_file) {
    // The sound lasts at least as long as the pictures do.
    while (samples_rendered < frames * audio_rate / fps)
      if (!render(buffer_samples)) return fail(o.wav, "cannot be written");
    if (std::fseek(wav_file, 0, SEEK_SET) != 0 || !write_wav_header() || std::fclose(wav_file) != 0)
      return fail(o.wav, "cannot be written");
    wav_file = nullptr;
  }
  if (o.raw && std::fflush(stdout) != 0) return fail("standard output", "cannot be written");
  std::fprintf(stderr, "jiverocket-capture: %llu frames, %llu ms%s\n", static_cast<unsigned long long>(frames),
               static_cast<unsigned long long>(frames * 1000 / fps), ended ? ", the demo ended" : "");
  if (!o.frames_at.empty() && last_wanted >= frames)
    return fail("--frames-at", "asks for frames after the end of the demo");
  if (!ended && !o.limit_ms && o.frames_at.empty())
    return fail("the music", "never reached position 25; stopped after 1800 seconds");
  return 0;
}

int main(int argc, char** argv) {
  capture_options o;
  int r = parse_options(argc, argv, &o);
  if (r == 2) {
    std::fputs(usage_text, stdout);
    return 0;
  }
  if (r) return 1;
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  shell_set_program_name("jiverocket-capture");

  if (shell_prepare_offline()) return 1;
  r = o.positions ? print_positions(o.limit_ms) : capture_frames(o);
  SDL_Quit();
  return r;
}

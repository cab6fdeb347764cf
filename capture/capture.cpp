// The capture program: the demo's own loading, scenes and music driven by a virtual clock, written out as
// PPM frames, a raw RGB stream or an MP4 video, with a WAV file and PNG stills, the same bytes on every run.
#include "cap_outputs.h"
#include "cap_progress.h"
#include "cap_still.h"
#include "cap_video.h"
#include "cap_wav.h"
#include "cool_mzx.h"
#include "host.h"
#include "shell_state.h"
#include "shell_fail.h"
#include "shell_files.h"
#include "shell_loop.h"
#include "present.h"
#include "offline.h"
#include "shell_timing.h"
#include "timeline_scenes.h"
#include <SDL.h>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

static constexpr int audio_rate = offline_rate;
static constexpr int frame_bytes = screen_w * screen_h * 3;
static constexpr int last_position = timeline_end_song_position;  // the demo ends on reaching it
static constexpr uint64_t default_limit_ms = offline_limit_ms;
static constexpr const char* usage_text =
    "usage: jiverocket-capture [--fps N] [--seconds N] [--out DIR] [--wav FILE]\n"
    "                          [--raw | --mp4 FILE [--scale N]] [--frames-at MS,...] [--png-at MS,...]\n"
    "                          [--positions] | --help | --version\n";
static constexpr const char* options_text =
    "The demo on a virtual clock, the same bytes on every run: PPM frames and a WAV by default.\n"
    "Relative names are taken against the folder the program is started in.\n"
    "  --fps N            frames a second, 1 to 1000 (default 50)\n"
    "  --seconds N        stop after N seconds, 1 to 1800 (default: when the demo ends)\n"
    "  --out DIR          the folder for PPM and PNG frames (default frames), made when missing\n"
    "  --wav FILE         the sound, 44,100 Hz mono 16-bit (default capture.wav; only if given with\n"
    "                     --mp4, --frames-at or --png-at)\n"
    "  --raw              the frames as one raw RGB stream on standard output (a file or a pipe)\n"
    "  --mp4 FILE         the demo as an H.264 + AAC video through ffmpeg, with no frame files\n"
    "  --scale N          with --mp4: each demo pixel an NxN block, 1 to 9 (default 2: 640x480). For a\n"
    "                     video that plays everywhere pick an even N, which makes ordinary 4:2:0 H.264:\n"
    "                     2, or 4 (1280x960) or 6 (1920x1440) for a large screen. An odd N keeps the\n"
    "                     colour whole as lossless 4:4:4 H.264 (High 4:4:4 Predictive), which many\n"
    "                     players, browsers and phones refuse\n"
    "  --frames-at MS,... only the PPM frames shown at these milliseconds\n"
    "  --png-at MS,...    PNG stills of the frames shown at these milliseconds, also with --raw or --mp4\n"
    "  --positions        print the time at which each song position starts, and nothing else\n"
    "  -h, --help         this text\n"
    "  --version          the version\n";

struct capture_options {
  int fps = 50;
  uint64_t limit_ms = 0;  // 0: until the demo ends
  std::string out = "frames";
  std::string wav = "capture.wav";
  bool wav_given = false;
  bool out_given = false;
  std::string mp4;  // empty: no video file
  int scale = 2;    // each demo pixel of the MP4 a scale x scale block
  bool scale_given = false;
  // The names above made absolute against the folder the program started in: start-up changes folder.
  std::string out_path, wav_path, mp4_path;
  bool raw = false;
  bool positions = false;
  std::set<uint64_t> frames_at;  // frame numbers to write as PPM; empty: every frame
  std::set<uint64_t> png_at;     // frame numbers to write as PNG
};

static uint8_t frame_rgb[frame_bytes];
static volatile sig_atomic_t stop_signal;  // the SIGINT or SIGTERM that asked the capture to stop
static bool wav_is_temporary;
static uint64_t frames_done;               // frames drawn and handed to every output so far

static int fail(const std::string& what, const std::string& why) {
  cap_progress_end();
  std::fprintf(stderr, "jiverocket-capture: %s: %s\n", what.c_str(), why.c_str());
  return 1;
}

static int usage_error(const std::string& why) {
  std::fprintf(stderr, "jiverocket-capture: %s\n%s", why.c_str(), usage_text);
  return 1;
}

// The exit status after a stop signal, or `r`.
static int status_or_stop(int r) { return stop_signal ? 128 + stop_signal : r; }

static void on_stop_signal(int sig) { stop_signal = sig; }

// SDL turns SIGINT and SIGTERM into quit events unless a handler is already set, and the capture reads no
// events: its own handlers stop the frame loop instead. No SA_RESTART, so a write blocked on a full pipe
// returns. A signal the caller ignores (nohup, a background job) stays ignored.
static void install_stop_handlers() {
  for (int sig : {SIGINT, SIGTERM}) {
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction sa = {};
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
  }
  // A reader that goes away (ffmpeg failing, `| head`) shows as a write error with a message, not a silent
  // death that leaves the WAV untrue.
  std::signal(SIGPIPE, SIG_IGN);
}


// Millisecond times, comma separated, each turned into the frame a video at fps shows at that time.
static bool parse_times(const char* text, int fps, std::set<uint64_t>* frames) {
  std::string list = text;
  size_t start = 0;
  while (true) {
    size_t comma = list.find(',', start);
    std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    int64_t t = shell_whole_number(item.c_str(), 0, static_cast<int64_t>(default_limit_ms));
    if (t < 0) return false;
    frames->insert(static_cast<uint64_t>(t) * static_cast<uint64_t>(fps) / 1000);
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

// 0 with the options filled; 1 after printing what is wrong; 2 when the help was asked for, 3 the version.
static int parse_options(int argc, char** argv, capture_options* o) {
  const char* times = nullptr;
  const char* png_times = nullptr;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a == "-h" || a == "--help") return 2;
    if (a == "--version") return 3;
    bool takes_value = a == "--fps" || a == "--seconds" || a == "--out" || a == "--wav" || a == "--frames-at" ||
                       a == "--png-at" || a == "--mp4" || a == "--scale";
    if (takes_value && i + 1 >= argc) return usage_error(a + " needs a value");
    // An empty name would quietly mean another output, or none.
    if (takes_value && !*argv[i + 1]) return usage_error(a + " needs a value that is not empty");
    if (a == "--fps") {
      int64_t v = shell_whole_number(argv[++i], 1, 1000);
      if (v < 0) return usage_error("--fps takes a whole number from 1 to 1000");
      o->fps = static_cast<int>(v);
    } else if (a == "--seconds") {
      int64_t v = shell_whole_number(argv[++i], 1, static_cast<int64_t>(default_limit_ms / 1000));
      if (v < 0) return usage_error("--seconds takes a whole number from 1 to " + std::to_string(default_limit_ms / 1000));
      o->limit_ms = static_cast<uint64_t>(v) * 1000;
    } else if (a == "--out") {
      o->out = argv[++i];
      o->out_given = true;
    } else if (a == "--wav") {
      o->wav = argv[++i];
      o->wav_given = true;
    } else if (a == "--mp4") {
      o->mp4 = argv[++i];
    } else if (a == "--scale") {
      int64_t v = shell_whole_number(argv[++i], 1, cap_video_max_scale);
      if (v < 0) return usage_error("--scale takes a whole number from 1 to 9");
      o->scale = static_cast<int>(v);
      o->scale_given = true;
    } else if (a == "--frames-at") {
      times = argv[++i];
    } else if (a == "--png-at") {
      png_times = argv[++i];
    } else if (a == "--raw") {
      o->raw = true;
    } else if (a == "--positions") {
      o->positions = true;
    } else {
      return usage_error("unknown argument " + a);
    }
  }
  const char* times_form = " takes milliseconds separated by commas, such as 0,2500,10000";
  if (times && !parse_times(times, o->fps, &o->frames_at))
    return usage_error(std::string("--frames-at") + times_form);
  if (png_times && !parse_times(png_times, o->fps, &o->png_at))
    return usage_error(std::string("--png-at") + times_form);
  if (times && o->raw) return usage_error("--frames-at writes PPM files and cannot go with --raw");
  if (times && !o->mp4.empty()) return usage_error("--frames-at picks single frames and cannot go with --mp4");
  if (o->raw && !o->mp4.empty()) return usage_error("--raw and --mp4 cannot go together");
  if (o->scale_given && o->mp4.empty()) return usage_error("--scale sizes the video and needs --mp4");
  // --positions writes nothing but its lines: an output asked for with it would be dropped without a word.
  if (o->positions) {
    const std::pair<bool, const char*> outputs[] = {{o->out_given, "--out"}, {o->wav_given, "--wav"},
                                                    {o->raw, "--raw"},       {!o->mp4.empty(), "--mp4"},
                                                    {o->scale_given, "--scale"}, {times != nullptr, "--frames-at"},
                                                    {png_times != nullptr, "--png-at"}};
    for (auto [given, name] : outputs)
      if (given) return usage_error(std::string("--positions prints the song's times only and cannot go with ") + name);
  }
  // A frame asked for past --seconds would be missed at the end of the run: said before any work.
  for (auto [name, set] : {std::pair{"--frames-at", &o->frames_at}, std::pair{"--png-at", &o->png_at}}) {
    if (o->limit_ms && !set->empty() && *set->rbegin() * 1000 / static_cast<uint64_t>(o->fps) >= o->limit_ms) {
      std::fprintf(stderr, "jiverocket-capture: %s: asks for frames after the end of the capture (--seconds %llu)\n",
                   name, static_cast<unsigned long long>(o->limit_ms / 1000));
      return 1;
    }
  }
  if (o->mp4.empty() && o->raw && isatty(STDOUT_FILENO))
    return usage_error("--raw writes binary frames; send standard output to a file or a pipe, not a terminal");
  return 0;
}

// Every buffer of sound goes to the WAV, when there is one.
static bool to_wav(void*, const int16_t* samples, int count) {
  return !cap_wav_is_open() || cap_wav_append(samples, count);
}
static const offline_hooks sound_to_wav = {.sound = to_wav};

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

// Standard output flushed and closed, which is where a full disk or a broken pipe shows; false with errno.
static bool close_stdout() {
  errno = 0;
  bool ok = std::fflush(stdout) == 0 && !std::ferror(stdout);
  int e = errno;
  if (std::fclose(stdout) != 0 && ok) {
    ok = false;
    e = errno;
  }
  errno = e ? e : EIO;
  return ok;
}

// One frame to standard output, the raw stream. Written by hand rather than through stdio, which goes on
// writing the rest of a frame that a signal cut short and so would wait on a full pipe until a second
// signal. Into a pipe it goes in pieces the pipe has room for, so that no write blocks and a stop request
// is seen within a tenth of a second even when the reader has stopped reading. False with errno set.
static bool write_frame(const uint8_t* p, size_t n) {
  static int piped = -1;
  if (piped < 0) {
    struct stat st;
    piped = fstat(STDOUT_FILENO, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
  }
  while (n > 0) {
    if (stop_signal) {
      errno = EINTR;
      return false;
    }
    size_t piece = n;
    if (piped) {
      pollfd pfd = {STDOUT_FILENO, POLLOUT, 0};
      int ready = poll(&pfd, 1, 100);
      if (ready < 0 && errno != EINTR) return false;
      if (ready <= 0) continue;
      // Without POLLOUT the reader is gone, and the whole write fails at once with the reason.
      if ((pfd.revents & POLLOUT) && piece > PIPE_BUF) piece = PIPE_BUF;
    }
    ssize_t w = write(STDOUT_FILENO, p, piece);
    if (w < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Steps the callback one tick at a time (each call ends where the next tick begins, so the tick that starts
// a song position is seen by itself) and prints when each position first plays.
static int print_positions(uint64_t limit_ms) {
  const uint64_t tick = static_cast<uint64_t>(audio_rate / shell_tick_rate);
  const uint64_t limit = (limit_ms ? limit_ms : default_limit_ms) * audio_rate / 1000;
  int32_t reached = -1;
  shell_offline_render(1, &sound_to_wav);
  while (shell_offline_samples() < limit && !stop_signal) {
    int32_t songpos = mzx_position() / 100;
    if (songpos < reached) break;  // the song went back: later positions never come
    if (songpos > reached) {
      // The newest tick began at the last multiple of the tick length; it is the one that entered songpos.
      uint64_t start = shell_offline_samples() / tick * tick;
      if (songpos <= last_position)
        std::printf("position %d ms %llu\n", songpos, static_cast<unsigned long long>(start * 1000 / audio_rate));
      reached = songpos;
      if (songpos >= last_position) break;
    }
    shell_offline_render(static_cast<int>(tick - shell_offline_samples() % tick), &sound_to_wav);
  }
  if (!close_stdout()) return fail("standard output", std::strerror(errno));
  return 0;
}

// A folder for frame files: made if missing, and shown to take a new file before any work starts.
static std::string check_folder(const std::string& dir, bool* made) {
  *made = mkdir(dir.c_str(), 0777) == 0;
  if (!*made && errno != EEXIST) return std::strerror(errno);
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) return std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return "is not a folder";
  std::string probe = dir + "/.jiverocket-capture-XXXXXX";
  int fd = mkstemp(probe.data());
  if (fd < 0) return std::string("cannot write frame files there: ") + std::strerror(errno);
  close(fd);
  unlink(probe.c_str());
  return "";
}

// How much of the run is done: the song position towards the last one, or the time towards --seconds.
static double progress(const capture_options& o, uint64_t t, uint64_t frame, uint64_t last_wanted) {
  if (last_wanted != UINT64_MAX) return static_cast<double>(frame + 1) / static_cast<double>(last_wanted + 1);
  int32_t m = mzx_position();
  double song = m < 0 ? 0 : (m / 100 + (m % 100) / 64.0) / last_position;
  double clock = o.limit_ms ? static_cast<double>(t) / static_cast<double>(o.limit_ms) : 0;
  return song > clock ? song : clock;
}

// Every way out after outputs were set up: the WAV made true (or removed when that fails, or when it was
// only the video's), the video's temporary files removed.
static void release_outputs(bool keep_wav) {
  cap_progress_end();
  if (!keep_wav || wav_is_temporary || (cap_wav_is_open() && !cap_wav_close())) cap_wav_remove();
  cap_video_abort();
}

// An output failed after the others were set up: the WAV is made true, the video's files removed.
static int give_up(const std::string& what, const std::string& why) {
  release_outputs(true);
  return fail(what, why);
}

// The WAV failed with errno `e`; a temporary one beside the MP4 is named as the MP4's sound.
static int wav_error(const capture_options& o, int e) {
  if (wav_is_temporary) return fail(o.mp4, std::string("cannot write its sound beside it: ") + std::strerror(e));
  return fail(o.wav, std::strerror(e));
}

// A write to the WAV failed: what it holds is not known to be whole, so it goes.
static int wav_failed(const capture_options& o) {
  if (stop_signal) return 0;
  int e = errno;
  release_outputs(false);
  return wav_error(o, e);
}

static int run_capture(const capture_options& o) {
  const bool selected = !o.raw && o.mp4.empty() && (!o.frames_at.empty() || !o.png_at.empty());
  const bool mp4 = !o.mp4.empty();
  const uint64_t fps = static_cast<uint64_t>(o.fps);
  const uint64_t limit_ms = o.limit_ms ? o.limit_ms : default_limit_ms;
  uint64_t last_wanted = UINT64_MAX;
  if (selected) {
    last_wanted = 0;
    if (!o.frames_at.empty()) last_wanted = *o.frames_at.rbegin();
    if (!o.png_at.empty() && *o.png_at.rbegin() > last_wanted) last_wanted = *o.png_at.rbegin();
  }
  uint64_t frames = 0;
  bool ended = false;
  std::string why;

  cap_progress_begin();
  shell_begin(0);
  for (uint64_t f = 0; f <= last_wanted && !stop_signal; f++) {
    const uint64_t t = f * 1000 / fps;
    if (t >= limit_ms) break;
    if (shell_offline_frame(f, o.fps, &sound_to_wav) < 0) return wav_failed(o);
    frames = f + 1;
    const bool ppm = !o.raw && !mp4 && (o.frames_at.empty() ? !selected : o.frames_at.count(f) != 0);
    if (o.raw || ppm || o.png_at.count(f)) screen_to_rgb();
    if (o.raw) {
      if (!write_frame(frame_rgb, frame_bytes)) {
        if (stop_signal) break;
        return give_up("standard output", std::strerror(errno));
      }
    } else if (mp4) {
      SDL_LockSurface(scr);
      why = cap_video_frame(static_cast<const uint8_t*>(scr->pixels), scr->pitch);
      SDL_UnlockSurface(scr);
      if (!why.empty()) {
        if (stop_signal) break;
        return give_up(o.mp4, why + "; no video written");
      }
    }
    if (ppm && !(why = cap_still_ppm(o.out_path, f, frame_rgb, screen_w, screen_h)).empty())
      return give_up(cap_still_name(o.out, f, "ppm"), why);
    if (o.png_at.count(f) && !(why = cap_still_png(o.out_path, f, frame_rgb, screen_w, screen_h)).empty())
      return give_up(cap_still_name(o.out, f, "png"), why);
    frames_done = frames;
    cap_progress_show(progress(o, t, f, last_wanted));
    if (quit_flag) {
      ended = true;
      break;
    }
  }
  if (stop_signal) return 0;
  // Frames asked for after the end of the demo are missing: a failure, whatever else was written.
  for (auto [name, set] : {std::pair{"--frames-at", &o.frames_at}, std::pair{"--png-at", &o.png_at}})
    if (!set->empty() && *set->rbegin() >= frames) return give_up(name, "asks for frames after the end of the demo");

  if (cap_wav_is_open()) {
    // The sound lasts at least as long as the pictures do.
    if (!shell_offline_sound_to(frames * audio_rate / fps, &sound_to_wav)) return wav_failed(o);
    if (!cap_wav_close()) return wav_failed(o);
  }
  if (o.raw && !close_stdout()) return give_up("standard output", std::strerror(errno));
  cap_progress_end();
  std::fprintf(stderr, "jiverocket-capture: %llu frames, %llu ms%s\n", static_cast<unsigned long long>(frames),
               static_cast<unsigned long long>(frames * 1000 / fps), ended ? ", the demo ended" : "");
  if (mp4) {
    why = cap_video_finish(o.wav_path);
    if (stop_signal) return 0;
    if (!why.empty()) return give_up(o.mp4, why + "; no video written");
    std::fprintf(stderr, "jiverocket-capture: wrote %s\n", o.mp4.c_str());
  }
  release_outputs(true);
  if (!ended && !o.limit_ms && !selected)
    return fail("the music", "never reached position " + std::to_string(last_position) + "; stopped after " +
                                 std::to_string(default_limit_ms / 1000) + " seconds");
  return 0;
}

// Whether the run writes a WAV: always but with --frames-at or --png-at alone, where only when asked for.
static bool wants_wav(const capture_options& o) {
  const bool selected = !o.raw && o.mp4.empty() && (!o.frames_at.empty() || !o.png_at.empty());
  return !selected || o.wav_given;
}

// Every output name made absolute against the starting folder, before start-up changes folder; with --raw,
// standard output kept apart from the other outputs. 0, or 1 after the message.
static int name_outputs(capture_options* o) {
  std::string why = cap_outputs_begin();
  if (!why.empty()) return fail("the outputs", why);
  o->out_path = cap_output_path(o->out);
  o->wav_path = cap_output_path(o->wav);
  o->mp4_path = cap_output_path(o->mp4);
  if (o->raw) cap_outputs_keep_stdout();
  return 0;
}

// Each existing output of a kind it may be written as (the MP4 and a WAV the video reads back only a
// regular file; a WAV of its own also a device or a pipe), and none a file kept apart: standard output with
// --raw, the data files once start-up has found them. Looks and changes nothing; 0, or 1 after the message.
static int check_output_names(const capture_options* o) {
  std::string why;
  // "-" is no name for standard output here: a file of that name would be a surprise.
  if (o->mp4 == "-")
    return fail("--mp4 -", "the video is written to a file, never to standard output (./- names a file called -)");
  if (o->wav == "-" && wants_wav(*o))
    return fail("--wav -", "names no file (/dev/stdout is standard output, ./- a file called -)");
  if (!o->mp4.empty() && !(why = cap_output_problem(o->mp4_path, cap_output_kind::file_only)).empty())
    return fail(o->mp4, why);
  const bool own_wav = wants_wav(*o) && (o->mp4.empty() || o->wav_given);  // not the video's temporary one
  if (own_wav && !o->mp4.empty() && cap_outputs_same(o->wav_path, o->mp4_path))
    return fail(o->wav, "is also the --mp4 file: the video would take the sound's place");
  // The stills asked for by time are known by name now (in a folder that is there); every frame of a full
  // run is looked at as it comes.
  struct stat st;
  for (auto [set, extension] : {std::pair{&o->frames_at, "ppm"}, std::pair{&o->png_at, "png"}}) {
    if (stat(o->out_path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) break;
    for (uint64_t f : *set) {
      const std::string still = cap_still_name(o->out_path, f, extension);
      why = cap_output_problem(still, cap_output_kind::file_only);
      if (why.empty() && own_wav && cap_outputs_same(still, o->wav_path)) why = "is also the --wav file";
      if (!why.empty()) return fail(cap_still_name(o->out, f, extension), why);
    }
  }
  if (!own_wav) return 0;
  if (!o->mp4.empty()) {
    if (!(why = cap_output_kept(o->wav_path)).empty()) return fail(o->wav, why);
    why = cap_output_problem(o->wav_path, cap_output_kind::file_only);
    if (!why.empty()) return fail(o->wav, why + " (the video reads its sound back from it)");
  } else if (!(why = cap_output_problem(o->wav_path, cap_output_kind::file_or_stream)).empty()) {
    return fail(o->wav, why);
  }
  return 0;
}

// The frame folder, the video's temporary names and its encoder, then the WAV: the one output that may
// replace what stands under its name comes last, once everything before has worked.
static int set_up_outputs_in_order(capture_options* o, bool* made_out) {
  const bool frame_files = (!o->raw && o->mp4.empty()) || !o->png_at.empty();
  if (check_output_names(o)) return 1;
  if (frame_files) {
    std::string why = check_folder(o->out_path, made_out);
    if (!why.empty()) return fail(o->out, why);
  }
  if (!o->mp4.empty()) {
    std::string why = cap_video_prepare(o->mp4_path);
    if (!why.empty()) return fail(o->mp4, why);
    if (!o->wav_given) {
      o->wav = o->wav_path = cap_video_temp_wav();
      wav_is_temporary = true;
    }
    why = cap_video_start(o->fps, o->scale, &stop_signal);
    if (!why.empty()) {
      cap_video_abort();
      return fail(o->mp4, why);
    }
  }
  if (wants_wav(*o) && !cap_wav_open(o->wav_path)) {
    int e = errno;
    cap_video_abort();
    return wav_error(*o, e);
  }
  return 0;
}

// Sets up every output once start-up has succeeded, the data files kept apart; 0, or 1 after the message
// and with nothing left that it made.
static int set_up_outputs(capture_options* o) {
  cap_outputs_keep_data(shell_data_files, shell_data_file_count);
  bool made_out = false;
  int r = set_up_outputs_in_order(o, &made_out);
  if (r && made_out) rmdir(o->out_path.c_str());
  return r;
}

int main(int argc, char** argv) {
  capture_options o;
  int r = parse_options(argc, argv, &o);
  if (r == 2 || r == 3) {
    if (r == 2)
      std::printf("%s\n%s", usage_text, options_text);
    else
      std::printf("jiverocket-capture %s\n", JR_VERSION);
    return close_stdout() ? 0 : fail("standard output", std::strerror(errno));
  }
  if (r) return 1;
  // Before any file is opened: a closed standard stream would hand its number to an output.
  std::string why = cap_standard_streams(o.raw || o.positions);
  if (!why.empty()) return fail(o.raw ? "--raw" : "--positions", why);
  install_stop_handlers();
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  shell_set_program_name("jiverocket-capture");

  // The names are looked at before anything is loaded, the outputs made only once start-up has worked: a
  // refused start leaves every file as it was.
  if (!o.positions && (name_outputs(&o) || check_output_names(&o))) return 1;
  if (!stop_signal && shell_prepare_offline()) return status_or_stop(1);
  if (!stop_signal && !o.positions && set_up_outputs(&o)) return status_or_stop(1);
  if (!stop_signal) r = o.positions ? print_positions(o.limit_ms) : run_capture(o);
  if (stop_signal) {
    release_outputs(true);
    std::fprintf(stderr, "jiverocket-capture: interrupted after %llu frames\n",
                 static_cast<unsigned long long>(frames_done));
  }
  SDL_Quit();
  return stop_signal ? 128 + stop_signal : r;
}

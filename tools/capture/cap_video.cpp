// ffmpeg as a child process with an argument vector (no shell in between). The capture converts the screen
// to 4:2:0 at twice the size itself: every 2x2 block of the enlarged frame is one source pixel, so its one
// chroma sample is that pixel's own and no colour detail is lost, and ffmpeg only has to encode.
#include "cap_video.h"
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

static constexpr int src_w = 320, src_h = 240, out_w = 2 * src_w, out_h = 2 * src_h;
static constexpr size_t yuv_bytes = out_w * out_h + 2 * src_w * src_h;

static std::string final_name, video_name, part_name, wav_name;
static pid_t child = -1;
static int pipe_fd = -1;
static uint8_t y_of[65536], u_of[65536], v_of[65536];
static uint8_t yuv[yuv_bytes];

static std::string errno_text() { return std::strerror(errno); }

// Creates an empty file DIR/.BASE.XXXXXX.SUFFIX and returns its name, or "" with errno set.
static std::string reserve(const std::string& dir, const std::string& base, const char* suffix) {
  std::string name = dir + "/." + base + ".XXXXXX." + suffix;
  std::vector<char> buf(name.begin(), name.end());
  buf.push_back('\0');
  int fd = mkostemps(buf.data(), static_cast<int>(std::strlen(suffix)) + 1, O_CLOEXEC);
  if (fd < 0) return "";
  close(fd);
  return buf.data();
}

std::string cap_video_prepare(const std::string& file) {
  struct stat st;
  if (stat(file.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return "is a folder";
  size_t slash = file.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
  std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
  final_name = file;
  video_name = reserve(dir, base, "video.mp4");
  part_name = video_name.empty() ? "" : reserve(dir, base, "part.mp4");
  wav_name = part_name.empty() ? "" : reserve(dir, base, "wav");
  if (wav_name.empty()) {
    std::string why = "cannot write in its folder " + dir + ": " + errno_text();
    cap_video_abort();
    return why;
  }
  return "";
}

std::string cap_video_temp_wav() { return wav_name; }

// BT.601 studio range, the matrix players assume for standard-definition video and the one the file is
// tagged with; the components are widened from RGB565 as the stills widen them.
static void build_tables() {
  for (uint32_t p = 0; p < 65536; p++) {
    int r = static_cast<int>(p >> 11), g = static_cast<int>((p >> 5) & 63), b = static_cast<int>(p & 31);
    r = (r << 3) | (r >> 2);
    g = (g << 2) | (g >> 4);
    b = (b << 3) | (b >> 2);
    y_of[p] = static_cast<uint8_t>(16 + ((66 * r + 129 * g + 25 * b + 128) >> 8));
    u_of[p] = static_cast<uint8_t>(128 + ((-38 * r - 74 * g + 112 * b + 128) >> 8));
    v_of[p] = static_cast<uint8_t>(128 + ((112 * r - 94 * g - 18 * b + 128) >> 8));
  }
}

// Runs ffmpeg with `args` (after the program name), its standard input `in_fd` (-1: /dev/null), in a
// process group of its own so that a terminal's ^C reaches only the capture, which then stops it.
static std::string spawn(const std::vector<std::string>& args, int in_fd) {
  std::vector<std::string> all = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostats", "-y"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (in_fd >= 0)
    posix_spawn_file_actions_adddup2(&actions, in_fd, STDIN_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);  // the capture ignores it; ffmpeg should not inherit that
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  int e = posix_spawnp(&child, "ffmpeg", &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (e == 0) return "";
  child = -1;
  if (e == ENOENT) return "not found on PATH (install ffmpeg to write MP4 files)";
  return std::string("cannot be started: ") + std::strerror(e);
}

// Waits for the child; "" when it exited with status 0. A stop request kills it and yields "interrupted".
static std::string reap(const volatile sig_atomic_t* stop) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      child = -1;
      return "waiting for ffmpeg: " + errno_text();
    }
    if (stop && *stop) kill(child, SIGTERM);
  }
  child = -1;
  if (stop && *stop) return "interrupted";
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
  if (WIFEXITED(status)) return "ffmpeg failed with exit status " + std::to_string(WEXITSTATUS(status));
  return std::string("ffmpeg was killed by signal ") + std::to_string(WTERMSIG(status)) + " (" +
         strsignal(WTERMSIG(status)) + ")";
}

std::string cap_video_start(int fps) {
  build_tables();
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return "cannot make a pipe: " + errno_text();
  fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);  // a larger pipe lets drawing and encoding overlap more
  // The demo's saturated colours with one-pixel edges are hard on the encoder: at CRF 16 about 600 frames
  // of the star scenes fall below 40 dB against the frames, at CRF 10 none do (the least is 40.5 dB; the
  // 8-bit studio-range conversion alone allows 43.7). "superfast" keeps the whole demo well under a tenth
  // of its length and, with these edges, measures a higher PSNR than "veryfast" at the same CRF.
  std::string why = spawn({"-f", "rawvideo", "-pixel_format", "yuv420p", "-video_size",
                           std::to_string(out_w) + "x" + std::to_string(out_h), "-framerate", std::to_string(fps),
                           "-i", "pipe:0",
                           "-c:v", "libx264", "-preset", "superfast", "-tune", "animation", "-crf", "10",
                           "-pix_fmt", "yuv420p", "-colorspace", "smpte170m", "-color_range", "tv",
                           "-f", "mp4", video_name},
                          fds[0]);
  close(fds[0]);
  if (!why.empty()) {
    close(fds[1]);
    return why;
  }
  pipe_fd = fds[1];
  return "";
}

static std::string send(const uint8_t* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(pipe_fd, p, n);
    if (w < 0) {
      if (errno == EPIPE) {
        std::string status = reap(nullptr);
        return "ffmpeg stopped reading frames" + (status.empty() ? "" : ": " + status);
      }
      return "writing to ffmpeg: " + errno_text();
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return "";
}

std::string cap_video_frame(const uint8_t* pixels, int pitch) {
  uint8_t* yp = yuv;
  uint8_t* up = yuv + out_w * out_h;
  uint8_t* vp = up + src_w * src_h;
  for (int y = 0; y < src_h; y++) {
    const auto* row = reinterpret_cast<const uint16_t*>(pixels + y * pitch);
    uint8_t* y0 = yp + 2 * y * out_w;
    uint8_t* y1 = y0 + out_w;
    for (int x = 0; x < src_w; x++) {
      uint16_t p = row[x];
      y0[2 * x] = y0[2 * x + 1] = y1[2 * x] = y1[2 * x + 1] = y_of[p];
      *up++ = u_of[p];
      *vp++ = v_of[p];
    }
  }
  return send(yuv, yuv_bytes);
}

std::string cap_video_finish(const std::string& wav, const volatile sig_atomic_t* stop) {
  close(pipe_fd);
  pipe_fd = -1;
  std::string why = reap(stop);
  if (!why.empty()) return why;
  why = spawn({"-nostdin", "-i", video_name, "-i", wav, "-map", "0:v:0", "-map", "1:a:0", "-c:v", "copy",
               "-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart", "-f", "mp4", part_name},
              -1);
  if (!why.empty()) return "ffmpeg " + why;
  why = reap(stop);
  if (!why.empty()) return why;
  // mkstemps made the file private; a finished video gets the modes any new file would get.
  mode_t mask = umask(0);
  umask(mask);
  if (chmod(part_name.c_str(), 0666 & ~mask) != 0 || rename(part_name.c_str(), final_name.c_str()) != 0)
    return final_name + ": " + errno_text();
  part_name.clear();
  cap_video_abort();
  return "";
}

void cap_video_abort() {
  if (pipe_fd >= 0) close(pipe_fd);
  pipe_fd = -1;
  if (child > 0) {
    kill(child, SIGTERM);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    child = -1;
  }
  for (std::string* n : {&video_name, &part_name, &wav_name}) {
    if (!n->empty()) unlink(n->c_str());
    n->clear();
  }
}

// ffmpeg as a child process with an argument vector (no shell in between). The capture converts the screen
// to YUV itself: every demo pixel becomes an NxN block of the enlarged frame. At even sizes the colour is
// 4:2:0 and each 2x2 block of it lies inside one demo pixel, whose own colour it takes, so no colour detail
// is lost; at odd sizes a 2x2 block would mix neighbours (4:2:0 measured a least of 20.9 dB at scale 1 and
// 29.5 dB at scale 9 on the demo's one-pixel colour edges), so the colour is kept whole: 4:4:4. Either way
// each chroma plane is the demo's pixels enlarged by whole blocks, as the luma plane is.
#include "cap_video.h"
#include "cap_outputs.h"
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

static constexpr int src_w = 320, src_h = 240;
static constexpr size_t temp_base_bytes = 48;   // of the MP4's name in its temporaries, which stay well short of 255
static constexpr int grace_ms = 400;            // a stopped child has this long before it is killed
// The tags every video carries: the demo's title, the group its opening names, the year of its licence.
static constexpr const char* title_tag = "Jive Rocket";
static constexpr const char* artist_tag = "Plonk Squad";
static constexpr const char* year_tag = "2026";

static std::string final_name, video_name, part_name, wav_name;
static pid_t child = -1;
static std::string child_name;  // "ffmpeg" or "ffprobe", for messages
static int child_log = -1;  // the running child's standard error, an anonymous in-memory file
static int pipe_fd = -1;
static const volatile sig_atomic_t* stop_flag;
static int scale = 2, out_w = 2 * src_w, out_h = 2 * src_h;
static int chroma_step = 2;  // 2: 4:2:0, one chroma sample a 2x2 block; 1: 4:4:4
static uint8_t y_of[65536], u_of[65536], v_of[65536];
static std::vector<uint8_t> yuv;

static std::string errno_text() { return std::strerror(errno); }
static bool stopping() { return stop_flag && *stop_flag; }

static void sleep_ms(int ms) {
  timespec t = {0, ms * 1000000L};
  nanosleep(&t, nullptr);
}

// Creates an empty file DIR/.BASE.XXXXXX.SUFFIX and returns its name, or "" with errno set. BASE is the
// MP4's name cut short (at a whole UTF-8 character), so the temporary stays a legal name however long that is.
static std::string reserve(const std::string& dir, const std::string& base, const char* suffix) {
  size_t n = base.size() < temp_base_bytes ? base.size() : temp_base_bytes;
  while (n > 0 && n < base.size() && (static_cast<unsigned char>(base[n]) & 0xC0) == 0x80) n--;
  std::string name = dir + "/." + base.substr(0, n) + ".XXXXXX." + suffix;
  std::vector<char> buf(name.begin(), name.end());
  buf.push_back('\0');
  int fd = mkostemps(buf.data(), static_cast<int>(std::strlen(suffix)) + 1, O_CLOEXEC);
  if (fd < 0) return "";
  close(fd);
  return buf.data();
}

// ffmpeg reads "name:rest" as a protocol; "file:" before an absolute name leaves it nothing else to read.
static std::string for_ffmpeg(const std::string& name) { return "file:" + name; }

std::string cap_video_prepare(const std::string& file) {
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

// BT.709 studio range, the matrix the file is tagged with; the components are widened from RGB565 as the
// stills widen them.
static void build_tables() {
  constexpr double kr = 0.2126, kb = 0.0722, kg = 1 - kr - kb;
  for (uint32_t p = 0; p < 65536; p++) {
    int r = static_cast<int>(p >> 11), g = static_cast<int>((p >> 5) & 63), b = static_cast<int>(p & 31);
    double rd = ((r << 3) | (r >> 2)) / 255.0, gd = ((g << 2) | (g >> 4)) / 255.0, bd = ((b << 3) | (b >> 2)) / 255.0;
    double y = kr * rd + kg * gd + kb * bd;
    y_of[p] = static_cast<uint8_t>(std::lround(16 + 219 * y));
    u_of[p] = static_cast<uint8_t>(std::lround(128 + 224 * (bd - y) / (2 * (1 - kb))));
    v_of[p] = static_cast<uint8_t>(std::lround(128 + 224 * (rd - y) / (2 * (1 - kr))));
  }
}

static void set_scale(int n) {
  scale = n;
  out_w = src_w * n;
  out_h = src_h * n;
  chroma_step = n % 2 == 0 ? 2 : 1;
  const size_t luma = static_cast<size_t>(out_w) * static_cast<size_t>(out_h);
  yuv.assign(luma + 2 * luma / static_cast<size_t>(chroma_step * chroma_step), 0);
}

// What the finished child wrote on its standard error, its lines joined into one, "" when nothing.
static std::string child_text() {
  if (child_log < 0) return "";
  std::string text;
  char chunk[4096];
  off_t at = 0;
  ssize_t n;
  while (text.size() < 4000 && (n = pread(child_log, chunk, sizeof chunk, at)) > 0) {
    text.append(chunk, static_cast<size_t>(n));
    at += n;
  }
  close(child_log);
  child_log = -1;
  std::string folded;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    size_t lead = line.find_first_not_of(" \t");
    line.erase(0, lead == std::string::npos ? line.size() : lead);
    if (!line.empty()) folded += (folded.empty() ? "" : "; ") + line;
    start = end + 1;
  }
  if (folded.size() > 400) folded = folded.substr(0, 400) + "...";
  return folded;
}

// Runs `program` with `args`, its standard input `in_fd` (-1: /dev/null), its standard output `out_fd`
// (-1: /dev/null), its standard error kept for child_text, in a process group of its own so that a
// terminal's ^C reaches only the capture, which then stops the whole group.
static std::string spawn(const char* program, const std::vector<std::string>& args, int in_fd, int out_fd) {
  std::vector<std::string> all = {program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  if (child_log >= 0) close(child_log);
  child_log = memfd_create("ffmpeg-log", MFD_CLOEXEC);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (in_fd >= 0)
    posix_spawn_file_actions_adddup2(&actions, in_fd, STDIN_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (out_fd >= 0)
    posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (child_log >= 0)
    posix_spawn_file_actions_adddup2(&actions, child_log, STDERR_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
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
  child_name = program;
  int e = posix_spawnp(&child, program, &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (e == 0) return "";
  child = -1;
  if (e == ENOENT) return std::string(program) + " is not found on PATH (install ffmpeg to write MP4 files)";
  return std::string(program) + " cannot be started: " + std::strerror(e);
}

// SIGTERM to the child's whole group (a wrapper script and what it started), SIGKILL to what is left after
// the grace time; the child is reaped.
static void stop_child() {
  if (child <= 0) return;
  kill(-child, SIGTERM);
  for (int waited = 0; waited < grace_ms; waited += 10) {
    // Looked at without reaping: until it is reaped its number names no one else's group.
    siginfo_t info = {};
    if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child)
      break;
    sleep_ms(10);
  }
  kill(-child, SIGKILL);  // whatever of its group is still there
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  child = -1;
}

// Waits for the child; "" when it exited with status 0, else what happened with its own words folded in.
// A stop request stops it and yields "interrupted".
static std::string reap() {
  int status = 0;
  while (true) {
    if (stopping()) {
      stop_child();
      child_text();
      return "interrupted";
    }
    pid_t r = waitpid(child, &status, WNOHANG);
    if (r == child) break;
    if (r < 0 && errno != EINTR) {
      child = -1;
      return "waiting for " + child_name + ": " + errno_text();
    }
    sleep_ms(5);
  }
  child = -1;
  std::string said = child_text();
  std::string why;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
  if (WIFEXITED(status))
    why = child_name + " failed with exit status " + std::to_string(WEXITSTATUS(status));
  else
    why = child_name + " was killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
          strsignal(WTERMSIG(status)) + ")";
  return said.empty() ? why : why + " (" + said + ")";
}

std::string cap_video_start(int fps, int n, const volatile sig_atomic_t* stop) {
  stop_flag = stop;
  build_tables();
  set_scale(n);
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return "cannot make a pipe: " + errno_text();
  fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);  // a larger pipe lets drawing and encoding overlap more
  // At even sizes CRF 10 keeps every frame of the demo above 40 dB (its saturated colours with one-pixel
  // edges are hard on the encoder: at CRF 16 hundreds of frames fall below; the least at CRF 10 is 40.6 dB
  // at scale 2). "superfast" measures a higher PSNR than "veryfast" at the same CRF with these edges, and
  // keeps the SD export well under a tenth of the demo's length. The 4:4:4 of odd sizes already needs the
  // High 4:4:4 profile, which also codes losslessly: at scale 1 even CRF 2 left a frame at 39.9 dB, while
  // lossless (QP 0) is smaller than CRF 10 on these flat colours (44 MB against 66 MB for the whole demo)
  // and loses only the 8-bit RGB to YUV rounding.
  const std::string size = std::to_string(out_w) + "x" + std::to_string(out_h);
  const char* pix_fmt = chroma_step == 2 ? "yuv420p" : "yuv444p";
  const char* rate = chroma_step == 2 ? "-crf" : "-qp";
  const char* rate_value = chroma_step == 2 ? "10" : "0";
  std::string why = spawn("ffmpeg",
                          {"-hide_banner", "-loglevel", "error", "-nostats", "-y",
                           "-f", "rawvideo", "-pixel_format", pix_fmt, "-video_size", size,
                           "-framerate", std::to_string(fps), "-color_range", "tv", "-colorspace", "bt709",
                           "-color_primaries", "bt709", "-color_trc", "bt709", "-i", "pipe:0",
                           "-c:v", "libx264", "-preset", "superfast", "-tune", "animation", rate, rate_value,
                           "-pix_fmt", pix_fmt, "-colorspace", "bt709", "-color_primaries", "bt709",
                           "-color_trc", "bt709", "-color_range", "tv", "-f", "mp4", for_ffmpeg(video_name)},
                          fds[0], -1);
  close(fds[0]);
  if (!why.empty()) {
    close(fds[1]);
    return why;
  }
  pipe_fd = fds[1];
  return "";
}

// Writes all of p..p+n to the encoder, waiting for it in short steps so that a stop request is seen even
// while an encoder that no longer reads keeps the pipe full.
static std::string send(const uint8_t* p, size_t n) {
  while (n > 0) {
    if (stopping()) return "interrupted";
    pollfd pfd = {pipe_fd, POLLOUT, 0};
    int ready = poll(&pfd, 1, 100);
    if (ready < 0 && errno != EINTR) return "waiting for ffmpeg: " + errno_text();
    if (ready <= 0) continue;
    ssize_t w = write(pipe_fd, p, n);
    if (w < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      if (errno == EPIPE) {
        std::string status = reap();
        return "ffmpeg stopped reading frames" + (status.empty() ? "" : ": " + status);
      }
      return "writing to ffmpeg: " + errno_text();
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return "";
}

// One plane: each pixel of the screen through `table`, enlarged to a `block` x `block` square.
static void enlarge(const uint8_t* pixels, int pitch, const uint8_t* table, int block, uint8_t* plane) {
  const size_t w = static_cast<size_t>(src_w * block), b = static_cast<size_t>(block);
  for (int y = 0; y < src_h; y++) {
    const auto* row = reinterpret_cast<const uint16_t*>(pixels + y * pitch);
    uint8_t* first = plane + static_cast<size_t>(y) * b * w;
    for (int x = 0; x < src_w; x++) std::memset(first + static_cast<size_t>(x) * b, table[row[x]], b);
    for (size_t k = 1; k < b; k++) std::memcpy(first + k * w, first, w);
  }
}

std::string cap_video_frame(const uint8_t* pixels, int pitch) {
  const int chroma_block = scale / chroma_step;
  const size_t luma = static_cast<size_t>(out_w) * static_cast<size_t>(out_h);
  const size_t chroma = luma / static_cast<size_t>(chroma_step * chroma_step);
  enlarge(pixels, pitch, y_of, scale, yuv.data());
  enlarge(pixels, pitch, u_of, chroma_block, yuv.data() + luma);
  enlarge(pixels, pitch, v_of, chroma_block, yuv.data() + luma + chroma);
  return send(yuv.data(), yuv.size());
}

// "" when `file` holds an H.264 video stream and an AAC sound stream, as ffprobe reads it.
static std::string verify(const std::string& file) {
  struct stat st;
  if (stat(file.c_str(), &st) != 0) return "ffmpeg wrote no file: " + errno_text();
  if (st.st_size == 0) return "ffmpeg wrote an empty file";
  int out = memfd_create("ffprobe-out", MFD_CLOEXEC);
  if (out < 0) return "cannot read ffprobe's answer: " + errno_text();
  std::string why = spawn("ffprobe",
                          {"-v", "error", "-show_entries", "stream=codec_type,codec_name", "-of", "csv=p=0",
                           for_ffmpeg(file)},
                          -1, out);
  if (why.empty()) why = reap();
  std::string answer;
  char chunk[512];
  ssize_t n;
  off_t at = 0;
  while (answer.size() < 4096 && (n = pread(out, chunk, sizeof chunk, at)) > 0) {
    answer.append(chunk, static_cast<size_t>(n));
    at += n;
  }
  close(out);
  if (!why.empty()) return why == "interrupted" ? why : "checking it: " + why;
  if (answer.find("h264,video") == std::string::npos) return "ffmpeg wrote no H.264 video stream";
  if (answer.find("aac,audio") == std::string::npos) return "ffmpeg wrote no AAC sound stream";
  return "";
}

std::string cap_video_finish(const std::string& wav) {
  int closed = close(pipe_fd);
  pipe_fd = -1;
  std::string why = reap();
  if (!why.empty()) return why;
  if (closed != 0) return "sending the last frames to ffmpeg: " + errno_text();
  why = spawn("ffmpeg",
              {"-hide_banner", "-loglevel", "error", "-nostats", "-y", "-nostdin", "-i", for_ffmpeg(video_name),
               "-i", for_ffmpeg(wav), "-map", "0:v:0", "-map", "1:a:0", "-c:v", "copy", "-c:a", "aac", "-b:a",
               "192k", "-metadata", std::string("title=") + title_tag, "-metadata",
               std::string("artist=") + artist_tag, "-metadata", std::string("date=") + year_tag,
               "-movflags", "+faststart", "-f", "mp4", for_ffmpeg(part_name)},
              -1, -1);
  if (why.empty()) why = reap();
  if (why.empty()) why = verify(part_name);
  if (!why.empty()) return why;
  // Whatever took the name meanwhile is replaced only when it is a regular file, and never a data file.
  if (std::string taken = cap_output_problem(final_name, cap_output_kind::file_only); !taken.empty())
    return "now " + taken;
  // mkstemps made the file private; a finished video gets the modes any new file would get.
  mode_t mask = umask(0);
  umask(mask);
  if (chmod(part_name.c_str(), 0666 & ~mask) != 0 || rename(part_name.c_str(), final_name.c_str()) != 0)
    return errno_text();
  part_name.clear();
  cap_video_abort();
  return "";
}

void cap_video_abort() {
  if (pipe_fd >= 0) close(pipe_fd);
  pipe_fd = -1;
  stop_child();
  if (child_log >= 0) close(child_log);
  child_log = -1;
  for (std::string* n : {&video_name, &part_name, &wav_name}) {
    if (!n->empty()) unlink(n->c_str());
    n->clear();
  }
}

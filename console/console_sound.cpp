// The console's sound: the offline driver mixed from the main loop into the OSS device, a file or nowhere.
#include "console_sound.h"
#include "console_sound_internal.h"
#include "cool_mzx.h"
#include "shell_fail.h"
#include <sys/ioctl.h>
#include <sys/soundcard.h>
#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr int rate = 44100;
constexpr int block = 1024;  // samples mixed at a time
// Four fragments of 2048 bytes: 93 ms of 16-bit mono queued at most, a little more than two of SDL's
// 2048-sample buffers, so the picture waits no longer for its sound than on a desktop, and frames of up to
// about 70 ms still find the device fed.
constexpr int fragments = 4, fragment_shift = 11;
constexpr const char* default_device = "/dev/dsp";

int system_ioctl(int descriptor, unsigned long request, void* argument) { return ioctl(descriptor, request, argument); }
ssize_t system_write(int descriptor, const void* bytes, size_t count) { return write(descriptor, bytes, count); }
constexpr console_sound_calls system_calls = {system_ioctl, system_write};
const console_sound_calls* calls = &system_calls;

console_sink sink = console_sink::none;
int fd = -1;
int channels = 1;              // the device may take stereo only; each sample is then written twice
uint32_t start_ticks;
uint64_t mixed;                 // samples mixed since the start
int16_t samples[block];
int16_t frames[2 * block];      // what waits to be written, in the device's layout
int pending_at, pending_bytes;  // its unwritten part
std::string name;

int frame_bytes() { return 2 * channels; }

void go_silent(const char* why) {
  shell_fail("no sound", (name + ": " + why + "; playing on without it").c_str());
  if (fd >= 0) close(fd);
  fd = -1;
  sink = console_sink::none;
}

// Mixes n samples (1..block) and lays them out for the device in `frames`, all of it pending.
void mix(int n) {
  mzx_render(reinterpret_cast<uint8_t*>(samples), n);
  mixed += static_cast<uint64_t>(n);
  if (channels == 2) {
    for (int i = 0; i < n; i++) frames[2 * i] = frames[2 * i + 1] = samples[i];
  } else {
    std::memcpy(frames, samples, sizeof samples[0] * static_cast<size_t>(n));
  }
  pending_at = 0;
  pending_bytes = n * frame_bytes();
}

// Writes what is pending without blocking; false when the sink has failed for good.
bool write_pending() {
  while (pending_bytes > 0) {
    const ssize_t w = calls->write(fd, reinterpret_cast<uint8_t*>(frames) + pending_at, static_cast<size_t>(pending_bytes));
    if (w > 0) {
      pending_at += static_cast<int>(w);
      pending_bytes -= static_cast<int>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A pipe whose reader is behind: the stream follows the wall clock, so what does not fit now is
      // dropped; the device's queue keeps it for the next frame.
      if (sink == console_sink::stream) pending_bytes = 0;
      return true;
    }
    go_silent(w < 0 ? std::strerror(errno) : "takes no more");
    return false;
  }
  return true;
}

// 16-bit mono (or stereo) at 44,100 Hz on an OSS device, with a short queue. Returns why not, or null.
const char* set_up_device() {
  int arg = fragments << 16 | fragment_shift;
  calls->ioctl(fd, SNDCTL_DSP_SETFRAGMENT, &arg);  // a request the driver may round or ignore
  arg = AFMT_S16_LE;
  if (calls->ioctl(fd, SNDCTL_DSP_SETFMT, &arg) < 0 || arg != AFMT_S16_LE) return "takes no 16-bit sound";
  arg = 1;
  if (calls->ioctl(fd, SNDCTL_DSP_CHANNELS, &arg) < 0 || (arg != 1 && arg != 2)) return "takes neither mono nor stereo";
  channels = arg;
  arg = rate;
  // A rate within 2 % plays the music that much off pitch; the picture follows what is heard all the same.
  if (calls->ioctl(fd, SNDCTL_DSP_SPEED, &arg) < 0 || arg < rate * 98 / 100 || arg > rate * 102 / 100)
    return "does not play at 44,100 Hz";
  return nullptr;
}
}  // namespace

void console_sound_use_calls(const console_sound_calls* c) { calls = c ? c : &system_calls; }

console_sink console_sound_open(const char* path) {
  name = path && *path ? path : default_device;
  channels = 1;
  pending_bytes = 0;
  mixed = 0;
  const bool named = path && *path;
  fd = open(name.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  // A file named for the sound may be new.
  if (fd < 0 && errno == ENOENT && named) fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) {
    go_silent(std::strerror(errno));
    return sink;
  }
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    if (st.st_size > 0) {
      go_silent("is a file that holds data already");
      return sink;
    }
    sink = console_sink::stream;
    return sink;
  }
  audio_buf_info info;
  if (calls->ioctl(fd, SNDCTL_DSP_GETOSPACE, &info) < 0) {
    sink = console_sink::stream;  // a pipe, or a device that is no sound device: fed as the clock plays
    return sink;
  }
  if (const char* why = set_up_device()) {
    go_silent(why);
    return sink;
  }
  sink = console_sink::device;
  return sink;
}

void console_sound_start(uint32_t ticks) {
  start_ticks = ticks;
  mixed = 0;
  pending_bytes = 0;
}

void console_sound_pump(uint32_t ticks) {
  if (sink == console_sink::device) {
    if (!write_pending()) return;
    for (;;) {
      if (pending_bytes > 0) return;  // the device's queue is full
      audio_buf_info info;
      if (calls->ioctl(fd, SNDCTL_DSP_GETOSPACE, &info) < 0) {
        go_silent(std::strerror(errno));
        return;
      }
      const int room = info.bytes / frame_bytes();
      if (room <= 0) return;
      mix(std::min(room, block));
      if (!write_pending()) return;
    }
  }
  // The stream and the silent sink: the samples the wall clock has played since the start.
  const uint64_t due = uint64_t{ticks - start_ticks} * rate / 1000;
  while (mixed < due) {
    mix(static_cast<int>(std::min<uint64_t>(due - mixed, block)));
    if (sink == console_sink::stream) write_pending();
  }
  pending_bytes = 0;
}

uint32_t console_sound_ahead() {
  if (sink != console_sink::device) return 0;
  int delay = 0;
  if (calls->ioctl(fd, SNDCTL_DSP_GETODELAY, &delay) < 0) {
    // Without the delay, the fragments still queued say how much lies ahead.
    audio_buf_info info;
    delay = calls->ioctl(fd, SNDCTL_DSP_GETOSPACE, &info) == 0 ? info.fragstotal * info.fragsize - info.bytes : 0;
  }
  return static_cast<uint32_t>((std::max(delay, 0) + pending_bytes) / frame_bytes());
}

void console_sound_give_up(const char* why, uint32_t ticks) {
  go_silent(why);
  pending_bytes = 0;
  start_ticks = ticks - static_cast<uint32_t>(mixed * 1000 / rate);
}

uint64_t console_sound_mixed() { return mixed; }

console_sink console_sound_sink() { return sink; }

void console_sound_close() {
  if (fd >= 0) close(fd);
  fd = -1;
  sink = console_sink::none;
  pending_bytes = 0;
}

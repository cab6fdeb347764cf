// The console's sound from the main loop: a file receives the samples the wall clock has played, byte for
// byte the offline driver's, and what cannot take sound leaves the demo silent with one line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <fcntl.h>
#include <unistd.h>
#include "console_sound.h"
#include "console_sound_internal.h"
#include <sys/soundcard.h>
#include <cerrno>
#include <cstring>
#include "cool_mzx.h"
#include "shell_startup.h"

namespace {

struct temp_dir {
  std::string path;
  temp_dir() {
    char name[] = "/tmp/console_sound_test.XXXXXX";
    path = mkdtemp(name);
  }
  ~temp_dir() { std::system(("rm -rf " + path).c_str()); }
};

std::vector<uint8_t> read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void open_driver() {
  mzx_open_offline(44100, 47);
  ASSERT_EQ(shell_load_music(), 0);
}

// The first `samples` samples as the capture renders them: in the device's 2048-sample buffers.
std::vector<uint8_t> reference(int samples) {
  open_driver();
  std::vector<uint8_t> out(static_cast<size_t>(samples) * 2 + 4096 * 2);
  for (int at = 0; at < samples; at += 2048) mzx_render(out.data() + 2 * at, 2048);
  out.resize(static_cast<size_t>(samples) * 2);
  return out;
}

TEST(ConsoleSound, AFileReceivesWhatTheWallClockHasPlayed) {
  const std::vector<uint8_t> want = reference(44100 * 3);
  temp_dir d;
  const std::string file = d.path + "/sound.raw";
  open_driver();
  ASSERT_EQ(console_sound_open(file.c_str()), console_sink::stream);
  console_sound_start(5000);
  console_sound_pump(5000);
  EXPECT_EQ(console_sound_mixed(), 0u) << "nothing is due at the start";
  EXPECT_LT(mzx_position(), 0);
  // Frames at uneven moments, some close together, one after a long stall.
  for (uint32_t at : {5001u, 5017u, 5017u, 5333u, 6000u, 6021u, 7500u, 8000u}) {
    console_sound_pump(at);
    EXPECT_EQ(console_sound_mixed(), uint64_t{at - 5000} * 44100 / 1000) << at;
    EXPECT_EQ(console_sound_ahead(), 0u) << "a file is heard as it is written";
  }
  console_sound_close();
  const std::vector<uint8_t> got = read_all(file);
  ASSERT_EQ(got.size(), want.size());
  EXPECT_TRUE(got == want) << "the file holds the capture's sound from its start";
}

TEST(ConsoleSound, WhatCannotTakeSoundLeavesTheDemoSilentWithOneLine) {
  temp_dir d;
  const std::string kept = d.path + "/kept.raw";
  { std::ofstream(kept) << "someone's data"; }
  const std::string pipe = d.path + "/pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const struct {
    std::string path;
    const char* message;
  } silent[] = {
      {d.path + "/no/such/folder/sound.raw", "/no/such/folder/sound.raw: No such file or directory; playing on without it"},
      {kept, "kept.raw: is a file that holds data already; playing on without it"},
      {pipe, "pipe: No such device or address; playing on without it"},  // nobody reads the pipe
  };
  for (const auto& s : silent) {
    open_driver();
    testing::internal::CaptureStderr();
    EXPECT_EQ(console_sound_open(s.path.c_str()), console_sink::none) << s.path;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("no sound: " + d.path), std::string::npos) << err;
    EXPECT_NE(err.find(s.message), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    // Silent, the music keeps its time.
    console_sound_start(100);
    console_sound_pump(1100);
    EXPECT_EQ(console_sound_mixed(), 44100u);
    EXPECT_GE(mzx_position(), 0);
    console_sound_close();
  }
  const std::vector<uint8_t> left = read_all(kept);
  EXPECT_EQ(std::string(left.begin(), left.end()), "someone's data");

  // A device that is no sound device (its ioctls fail) takes the stream as the clock plays it.
  open_driver();
  EXPECT_EQ(console_sound_open("/dev/null"), console_sink::stream);
  console_sound_start(0);
  console_sound_pump(250);
  EXPECT_EQ(console_sound_mixed(), 11025u);
  console_sound_close();
}

// An OSS device on a virtual clock: a queue of `total` bytes in fragments, drained by `played` bytes as the
// test says, which keeps every byte written and notes any write past its room.
struct fake_device {
  int channels = 1;            // what SNDCTL_DSP_CHANNELS gives back
  int format = AFMT_S16_LE;    // what SNDCTL_DSP_SETFMT gives back
  bool has_delay = true;       // whether SNDCTL_DSP_GETODELAY answers
  int fragsize = 2048, fragstotal = 4;
  int write_at_most = 1 << 30;  // bytes the writes take, in all, before they answer EAGAIN
  std::vector<uint8_t> written;
  size_t played = 0;
  bool overfilled = false;
  int queued() const { return static_cast<int>(written.size() - played); }
};
fake_device dev;

int fake_ioctl(int, unsigned long request, void* argument) {
  int* arg = static_cast<int*>(argument);
  switch (request) {
    case SNDCTL_DSP_SETFRAGMENT: return 0;
    case SNDCTL_DSP_SETFMT: *arg = dev.format; return 0;
    case SNDCTL_DSP_CHANNELS: *arg = dev.channels; return 0;
    case SNDCTL_DSP_SPEED: return 0;
    case SNDCTL_DSP_GETODELAY:
      if (!dev.has_delay) break;
      *arg = dev.queued();
      return 0;
    case SNDCTL_DSP_GETOSPACE: {
      auto* info = static_cast<audio_buf_info*>(argument);
      info->fragsize = dev.fragsize;
      info->fragstotal = dev.fragstotal;
      info->bytes = dev.fragsize * dev.fragstotal - dev.queued();
      info->fragments = info->bytes / dev.fragsize;
      return 0;
    }
  }
  errno = EINVAL;
  return -1;
}
ssize_t fake_write(int, const void* bytes, size_t count) {
  const size_t n = std::min(count, static_cast<size_t>(dev.write_at_most));
  if (n == 0) {
    errno = EAGAIN;
    return -1;
  }
  dev.write_at_most -= static_cast<int>(n);
  const auto* b = static_cast<const uint8_t*>(bytes);
  dev.written.insert(dev.written.end(), b, b + n);
  if (dev.queued() > dev.fragsize * dev.fragstotal) dev.overfilled = true;
  return static_cast<ssize_t>(n);
}
constexpr console_sound_calls fake_calls = {fake_ioctl, fake_write};

struct with_fake_device {
  explicit with_fake_device(fake_device d) {
    dev = std::move(d);
    console_sound_use_calls(&fake_calls);
  }
  ~with_fake_device() {
    console_sound_close();
    console_sound_use_calls(nullptr);
  }
};

TEST(ConsoleSound, TheDeviceIsKeptFullWithoutBlockingAndTellsWhatLiesAhead) {
  const std::vector<uint8_t> want = reference(20000);
  for (bool has_delay : {true, false}) {
    fake_device d;
    d.has_delay = has_delay;
    with_fake_device fake(d);
    open_driver();
    ASSERT_EQ(console_sound_open("/dev/null"), console_sink::device);
    console_sound_start(0);
    console_sound_pump(0);  // the wall clock plays no part: the device's room does
    EXPECT_EQ(dev.written.size(), 8192u) << "the whole queue filled at once";
    EXPECT_EQ(console_sound_ahead(), 4096u) << "all of it lies ahead";
    EXPECT_GE(mzx_position(), 0) << "the first row is mixed";
    // The device plays on in uneven steps; each pump tops the queue up again, never past its room.
    for (size_t step : {2u, 1000u, 2048u, 6000u, 8192u, 94u}) {
      dev.played = std::min(dev.played + step, dev.written.size());
      EXPECT_EQ(console_sound_ahead(), static_cast<uint32_t>(dev.queued() / 2));
      console_sound_pump(0);
      EXPECT_EQ(dev.queued(), 8192) << "topped up after " << step << " bytes played";
    }
    EXPECT_FALSE(dev.overfilled);
    ASSERT_GE(dev.written.size(), 2 * 12000u);
    EXPECT_TRUE(std::equal(dev.written.begin(), dev.written.begin() + 24000, want.begin()))
        << (has_delay ? "with GETODELAY" : "from the queued fragments") << ": the capture's sound in order";
  }
}

TEST(ConsoleSound, AStereoDeviceHearsEachSampleTwiceAndAShortWriteWaits) {
  const std::vector<uint8_t> want = reference(8192);
  fake_device d;
  d.channels = 2;
  d.write_at_most = 3000;  // a driver that takes part of a write, then nothing until the next pump
  with_fake_device fake(d);
  open_driver();
  ASSERT_EQ(console_sound_open("/dev/null"), console_sink::device);
  console_sound_start(0);
  for (int i = 0; i < 20; i++) {
    dev.write_at_most = 3000;
    console_sound_pump(0);
    EXPECT_LE(dev.queued(), 8192);
    EXPECT_EQ(dev.written.size() % 3000, 0u) << "each pump writes only what the driver takes";
    EXPECT_EQ(console_sound_ahead() * 4, static_cast<uint32_t>(dev.queued()) + (console_sound_mixed() * 4 - dev.written.size()))
        << "what waits to be written lies ahead too";
    dev.played = dev.written.size();
  }
  ASSERT_GE(dev.written.size(), 4u * 4096);
  for (size_t i = 0; i < 4096; i++) {
    ASSERT_EQ(dev.written[4 * i], want[2 * i]) << i;
    ASSERT_EQ(dev.written[4 * i + 1], want[2 * i + 1]) << i;
    ASSERT_EQ(dev.written[4 * i + 2], want[2 * i]) << i;
    ASSERT_EQ(dev.written[4 * i + 3], want[2 * i + 1]) << i;
  }
}

TEST(ConsoleSound, ADeviceGivenUpGoesOnSilentlyFromWhereItWas) {
  fake_device d;
  d.fragstotal = 0;  // no room, ever
  with_fake_device fake(d);
  open_driver();
  ASSERT_EQ(console_sound_open("/dev/null"), console_sink::device);
  console_sound_start(0);
  console_sound_pump(1000);
  EXPECT_EQ(console_sound_mixed(), 0u);
  testing::internal::CaptureStderr();
  console_sound_give_up("takes no sound", 2000);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("no sound: /dev/null: takes no sound; playing on without it"),
            std::string::npos);
  EXPECT_EQ(console_sound_sink(), console_sink::none);
  console_sound_pump(2500);
  EXPECT_EQ(console_sound_mixed(), 22050u) << "the clock runs from the moment it was given up";
}

TEST(ConsoleSound, ADeviceWithoutSixteenBitSoundIsNoDevice) {
  fake_device d;
  d.format = AFMT_U8;
  with_fake_device fake(d);
  open_driver();
  testing::internal::CaptureStderr();
  EXPECT_EQ(console_sound_open("/dev/null"), console_sink::none);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("no sound: /dev/null: takes no 16-bit sound; playing on without it"),
            std::string::npos);
}

}  // namespace

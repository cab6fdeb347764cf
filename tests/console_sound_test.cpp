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

}  // namespace

// Tests of the tools' file writers: the exact bytes of PPM and WAV files, PNG pixels read back through
// libpng, and no file left behind when a write fails part-way.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <png.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "jr_files.h"

namespace {

std::string temp_path(const char* name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/jr_files_test_" + std::to_string(getpid()) + "_" + name;
}

std::vector<uint8_t> read_all(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(uint8_t(c));
  std::fclose(f);
  return bytes;
}

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

TEST(JrFiles, PpmIsTheHeaderLineThenTheRowsTopDown) {
  const std::string path = temp_path("a.ppm");
  const uint8_t rgb[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // 2 x 2
  ASSERT_TRUE(jr_write_ppm(path, rgb, 2, 2));
  std::vector<uint8_t> want = {'P', '6', '\n', '2', ' ', '2', '\n', '2', '5', '5', '\n'};
  want.insert(want.end(), rgb, rgb + 12);
  EXPECT_EQ(read_all(path), want);
  unlink(path.c_str());
}

TEST(JrFiles, WavHeaderAndSamplesAreLittleEndianMonoPcm) {
  const std::string path = temp_path("a.wav");
  const int16_t pcm[3] = {0, -1, 0x1234};
  ASSERT_TRUE(jr_write_wav(path, pcm, 3, 44100));
  const std::vector<uint8_t> want = {
      'R', 'I', 'F', 'F', 42, 0, 0, 0,  // 36 + 6 bytes of samples
      'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
      1, 0,                            // PCM
      1, 0,                            // mono
      0x44, 0xAC, 0, 0,                // 44,100 Hz
      0x88, 0x58, 0x01, 0,             // 88,200 bytes a second
      2, 0, 16, 0,                     // 2 bytes a frame, 16 bits
      'd', 'a', 't', 'a', 6, 0, 0, 0,
      0x00, 0x00, 0xFF, 0xFF, 0x34, 0x12};
  EXPECT_EQ(read_all(path), want);
  uint8_t header[jr_wav_header_bytes];
  jr_wav_header(header, 44100, 6);
  EXPECT_EQ(std::vector<uint8_t>(header, header + jr_wav_header_bytes), std::vector<uint8_t>(want.begin(), want.begin() + 44));
  unlink(path.c_str());
}

TEST(JrFiles, PngReadsBackAsTheSamePixels) {
  const std::string path = temp_path("a.png");
  std::vector<uint8_t> rgb(5 * 3 * 3);
  for (size_t i = 0; i < rgb.size(); i++) rgb[i] = uint8_t(i * 37 + 5);
  ASSERT_TRUE(jr_write_png(path, rgb.data(), 5, 3));
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  EXPECT_EQ(image.width, 5u);
  EXPECT_EQ(image.height, 3u);
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> back(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, back.data(), 0, nullptr));
  EXPECT_EQ(back, rgb);
  unlink(path.c_str());
}

TEST(JrFiles, AFailedWriteLeavesNoFileAndSetsErrno) {
  // A folder that does not exist: nothing opens.
  const uint8_t rgb[3] = {0, 0, 0};
  errno = 0;
  EXPECT_FALSE(jr_write_ppm(temp_path("none") + "/a.ppm", rgb, 1, 1));
  EXPECT_EQ(errno, ENOENT);

  // A file-size limit below the file's size: the file opens, the write fails part-way, and the part goes.
  std::vector<uint8_t> big(64 * 64 * 3);  // noise, so that the PNG too stays far above the limit
  uint32_t seed = 1;
  for (uint8_t& b : big) b = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
  std::vector<int16_t> pcm(4096, 3);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  void (*was)(int) = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string names[4] = {temp_path("big.ppm"), temp_path("big.png"), temp_path("big.wav"), temp_path("big.raw")};
  errno = 0;
  const bool wrote[4] = {jr_write_ppm(names[0], big.data(), 64, 64), jr_write_png(names[1], big.data(), 64, 64),
                         jr_write_wav(names[2], pcm.data(), pcm.size(), 44100),
                         jr_write_bytes(names[3], big.data(), big.size())};
  const int error = errno;
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, was);
  for (int i = 0; i < 4; i++) {
    EXPECT_FALSE(wrote[i]) << names[i];
    EXPECT_FALSE(exists(names[i])) << names[i];
  }
  EXPECT_EQ(error, EFBIG);
}

}  // namespace

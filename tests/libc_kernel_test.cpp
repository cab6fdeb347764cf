// The C library's calls whose arguments or results the kernel lays out per ABI: 64-bit file sizes and
// offsets (stat's struct, pread's and ftruncate's 64-bit arguments, lseek beyond 4 GB), signals and their
// return, the clocks and large allocations. The console build's C library speaks the old ARM ABI, which
// lays these out otherwise than EABI does; on every other build they hold as they do anywhere.
#define _FILE_OFFSET_BITS 64  // 64-bit off_t on 32-bit glibc too
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

std::string temp_path(const char* name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/libc_kernel_test_" + std::to_string(getpid()) + "_" + name;
}

// A sparse file of 5 GB + 3 bytes, with bytes written just past 4 GB and at its end: sizes and offsets
// that need all 64 bits, and whose high and low halves differ.
TEST(LibcKernel, SixtyFourBitSizesAndOffsetsReachTheKernelWhole) {
  const std::string path = temp_path("sparse");
  const off_t four_gb = off_t(1) << 32, size = (off_t(5) << 30) + 3;
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  ASSERT_EQ(ftruncate(fd, size), 0) << std::strerror(errno);
  ASSERT_EQ(pwrite(fd, "hi", 2, four_gb + 1), 2) << std::strerror(errno);
  ASSERT_EQ(lseek(fd, size - 1, SEEK_SET), size - 1);
  ASSERT_EQ(write(fd, "z", 1), 1);

  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, size);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_nlink, 1u);
  EXPECT_EQ(st.st_uid, getuid());
  struct stat fst {};
  ASSERT_EQ(fstat(fd, &fst), 0);
  EXPECT_EQ(fst.st_size, size);
  EXPECT_EQ(fst.st_ino, st.st_ino);
  EXPECT_EQ(fst.st_dev, st.st_dev);
  EXPECT_EQ(fst.st_mtime, st.st_mtime);
  EXPECT_LT(std::llabs(int64_t(st.st_mtime) - int64_t(std::time(nullptr))), 600) << "the time fields are in place";

  char got[3] = {};
  EXPECT_EQ(pread(fd, got, 2, four_gb + 1), 2);
  EXPECT_STREQ(got, "hi");
  EXPECT_EQ(lseek(fd, 0, SEEK_END), size);
  EXPECT_EQ(lseek(fd, -(size - four_gb - 2), SEEK_CUR), four_gb + 2);
  EXPECT_EQ(read(fd, got, 1), 1);
  EXPECT_EQ(got[0], 'i');
  close(fd);
  unlink(path.c_str());
}

volatile std::sig_atomic_t caught = 0;
extern "C" void on_signal(int sig) { caught = sig; }

// raise() reaches this very thread's handler, and the handler returns into the program.
TEST(LibcKernel, ARaisedSignalReachesItsHandlerAndReturns) {
  struct sigaction sa {}, old {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &sa, &old), 0);
  caught = 0;
  EXPECT_EQ(raise(SIGUSR1), 0);
  EXPECT_EQ(caught, SIGUSR1);
  sa.sa_flags = SA_SIGINFO;  // the other return path (rt_sigreturn)
  ASSERT_EQ(sigaction(SIGUSR1, &sa, nullptr), 0);
  caught = 0;
  EXPECT_EQ(kill(getpid(), SIGUSR1), 0);
  EXPECT_EQ(caught, SIGUSR1);
  sigaction(SIGUSR1, &old, nullptr);
}

// Both clocks tell the time, and a short sleep moves the monotonic one on by at least its length.
TEST(LibcKernel, TheClocksTellTheTimeAndMoveOn) {
  timespec mono0 {}, mono1 {}, real {};
  ASSERT_EQ(clock_gettime(CLOCK_MONOTONIC, &mono0), 0) << std::strerror(errno);
  ASSERT_EQ(clock_gettime(CLOCK_REALTIME, &real), 0);
  timeval tv {};
  ASSERT_EQ(gettimeofday(&tv, nullptr), 0);
  EXPECT_LT(std::llabs(int64_t(real.tv_sec) - int64_t(tv.tv_sec)), 2);
  EXPECT_GT(real.tv_sec, 1600000000) << "after 2020";
  const timespec nap {0, 20 * 1000 * 1000};
  EXPECT_EQ(nanosleep(&nap, nullptr), 0);
  ASSERT_EQ(clock_gettime(CLOCK_MONOTONIC, &mono1), 0);
  const int64_t ns = (int64_t(mono1.tv_sec) - mono0.tv_sec) * 1000000000 + (mono1.tv_nsec - mono0.tv_nsec);
  EXPECT_GE(ns, 20 * 1000 * 1000);
}

// Allocations larger than the heap's small blocks (the C library maps them) are usable and given back.
TEST(LibcKernel, TenMegabyteAllocationsAreUsable) {
  for (int round = 0; round < 3; round++) {
    auto* p = static_cast<uint8_t*>(std::malloc(10 << 20));
    ASSERT_NE(p, nullptr);
    std::memset(p, round + 1, 10 << 20);
    EXPECT_EQ(p[0], round + 1);
    EXPECT_EQ(p[(10 << 20) - 1], round + 1);
    p = static_cast<uint8_t*>(std::realloc(p, 20 << 20));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[(10 << 20) - 1], round + 1);
    std::free(p);
  }
}

}  // namespace

// The capture's sound file: a 44-byte RIFF/WAVE header, rewritten with the true sizes when the file is closed.
#include "cap_wav.h"
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "jr_files.h"

static constexpr uint32_t wav_rate = 44100;
static constexpr uint32_t stream_data_bytes = 0xFFFFFFFFu - 36;  // RIFF's size then reads 0xFFFFFFFF
static std::FILE* wav_file;
static std::string wav_path;
static uint32_t wav_data_bytes;
static bool wav_created;  // this run made the file, so it may take it away again
static bool wav_stream;   // a device or a pipe: written once, front to back

static bool write_header(uint32_t data_bytes) {
  uint8_t h[jr_wav_header_bytes];
  jr_wav_header(h, wav_rate, data_bytes);
  return std::fwrite(h, 1, sizeof h, wav_file) == sizeof h;
}

// A new file, or the one already there (emptied when it is a regular file); -1 with errno set.
static int open_file(const std::string& path) {
  wav_created = false;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) {
    wav_created = true;
    return fd;
  }
  if (errno != EEXIST) return -1;
  // No O_CREAT here: what stands under the name is written, never replaced.
  fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    int e = errno;
    close(fd);
    errno = e;
    return -1;
  }
  if (S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0) {
    int e = errno;
    close(fd);
    errno = e;
    return -1;
  }
  return fd;
}

bool cap_wav_open(const std::string& path) {
  wav_data_bytes = 0;
  int fd = open_file(path);
  if (fd < 0) return false;
  struct stat st;
  wav_stream = fstat(fd, &st) == 0 && !S_ISREG(st.st_mode);
  if (!(wav_file = fdopen(fd, "wb"))) {
    int e = errno;
    close(fd);
    if (wav_created) unlink(path.c_str());
    errno = e;
    return false;
  }
  wav_path = path;
  if (write_header(wav_stream ? stream_data_bytes : 0) && std::fflush(wav_file) == 0) return true;
  int e = errno;
  cap_wav_remove();
  errno = e;
  return false;
}

bool cap_wav_append(const int16_t* samples, int count) {
  uint8_t le[4096];
  while (count > 0) {
    int n = count < 2048 ? count : 2048;
    jr_wav_words(le, samples, static_cast<size_t>(n));
    if (std::fwrite(le, 1, 2 * static_cast<size_t>(n), wav_file) != 2 * static_cast<size_t>(n)) return false;
    wav_data_bytes += static_cast<uint32_t>(2 * n);
    samples += n;
    count -= n;
  }
  return true;
}

bool cap_wav_close() {
  if (!wav_file) return true;
  bool ok = std::fflush(wav_file) == 0;
  if (ok && !wav_stream) ok = std::fseek(wav_file, 0, SEEK_SET) == 0 && write_header(wav_data_bytes);
  int e = errno;
  if (std::fclose(wav_file) != 0 && ok) {
    ok = false;
    e = errno;
  }
  wav_file = nullptr;
  errno = e;
  return ok;
}

// A file that was there before is not this run's to remove: its header is made to tell what did reach the
// disk, as well as it still can be.
static void make_header_true_enough() {
  std::fflush(wav_file);
  struct stat st;
  if (fstat(fileno(wav_file), &st) != 0 || st.st_size < static_cast<off_t>(jr_wav_header_bytes)) return;
  // Everything past the header is sound, in order, though a failed write may have left half a sample.
  uint64_t on_disk = static_cast<uint64_t>(st.st_size) - jr_wav_header_bytes;
  if (on_disk > 0xFFFFFFFFu - 36) return;
  uint32_t data = static_cast<uint32_t>(on_disk & ~uint64_t{1});
  if (data != on_disk && ftruncate(fileno(wav_file), static_cast<off_t>(jr_wav_header_bytes + data)) != 0) return;
  if (std::fseek(wav_file, 0, SEEK_SET) == 0) write_header(data);
}

void cap_wav_remove() {
  if (wav_file && !wav_created && !wav_stream) make_header_true_enough();
  if (wav_file) std::fclose(wav_file);
  wav_file = nullptr;
  if (wav_created && !wav_path.empty()) unlink(wav_path.c_str());
  wav_path.clear();
  wav_created = false;
}

int cap_wav_is_open() { return wav_file != nullptr; }

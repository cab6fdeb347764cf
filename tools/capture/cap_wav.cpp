// The capture's sound file: a 44-byte RIFF/WAVE header, rewritten with the true sizes when the file is closed.
#include "cap_wav.h"
#include <cerrno>
#include <cstdio>
#include <unistd.h>

#include "jr_files.h"

// Streams samples to one file while counting their bytes. Open writes the header with a count of
// zero and close overwrites it with the final count, so appends belong between the two.
static constexpr uint32_t wav_rate = 44100;
static std::FILE* wav_file;
// Kept after close so that cap_wav_remove can still delete the file.
static std::string wav_path;
static uint32_t wav_data_bytes;

static bool write_header() {
  uint8_t h[jr_wav_header_bytes];
  jr_wav_header(h, wav_rate, wav_data_bytes);
  return std::fwrite(h, 1, sizeof h, wav_file) == sizeof h;
}

bool cap_wav_open(const std::string& path) {
  wav_data_bytes = 0;
  if (!(wav_file = std::fopen(path.c_str(), "wb"))) return false;
  wav_path = path;
  if (write_header() && std::fflush(wav_file) == 0) return true;
  // Removal calls fclose and unlink, which may change errno.
  int e = errno;
  cap_wav_remove();
  errno = e;
  return false;
}

bool cap_wav_append(const int16_t* samples, int count) {
  uint8_t le[4096];
  while (count > 0) {
    // 2048 samples fill le; 5000 go out as 2048, 2048 and 904.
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
  bool ok = std::fflush(wav_file) == 0 && std::fseek(wav_file, 0, SEEK_SET) == 0 && write_header();
  int e = errno;
  // fclose flushes the rewritten header, so it can fail too; its errno counts only when no earlier
  // step failed.
  if (std::fclose(wav_file) != 0 && ok) {
    ok = false;
    e = errno;
  }
  wav_file = nullptr;
  errno = e;
  return ok;
}

void cap_wav_remove() {
  if (wav_file) std::fclose(wav_file);
  wav_file = nullptr;
  if (!wav_path.empty()) unlink(wav_path.c_str());
  wav_path.clear();
}

int cap_wav_is_open() { return wav_file != nullptr; }

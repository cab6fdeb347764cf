// The capture's sound file: a 44-byte RIFF/WAVE header, rewritten with the true sizes when the file is closed.
#include "cap_wav.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

static constexpr int wav_rate = 44100;
static std::FILE* wav_file;
static std::string wav_path;
static uint32_t wav_data_bytes;

static void put_le(uint8_t* p, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; i++) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

static bool write_header() {
  uint8_t h[44];
  std::memcpy(h, "RIFF", 4);
  put_le(h + 4, 36 + wav_data_bytes, 4);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put_le(h + 16, 16, 4);             // format chunk size
  put_le(h + 20, 1, 2);              // PCM
  put_le(h + 22, 1, 2);              // mono
  put_le(h + 24, wav_rate, 4);
  put_le(h + 28, wav_rate * 2, 4);   // bytes a second
  put_le(h + 32, 2, 2);              // bytes a sample frame
  put_le(h + 34, 16, 2);             // bits a sample
  std::memcpy(h + 36, "data", 4);
  put_le(h + 40, wav_data_bytes, 4);
  return std::fwrite(h, 1, sizeof h, wav_file) == sizeof h;
}

bool cap_wav_open(const std::string& path) {
  wav_data_bytes = 0;
  if (!(wav_file = std::fopen(path.c_str(), "wb"))) return false;
  wav_path = path;
  if (write_header() && std::fflush(wav_file) == 0) return true;
  int e = errno;
  cap_wav_remove();
  errno = e;
  return false;
}

bool cap_wav_append(const int16_t* samples, int count) {
  uint8_t le[4096];
  while (count > 0) {
    int n = count < 2048 ? count : 2048;
    for (int i = 0; i < n; i++) put_le(le + 2 * i, static_cast<uint16_t>(samples[i]), 2);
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

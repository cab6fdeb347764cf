// Writers of whole files for the tools; a file that cannot be written whole is not left behind.
#include "jr_files.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <png.h>
#include <unistd.h>

// Flushes and closes `f` and keeps the file only when everything before went well and these do too.
static bool finish(std::FILE* f, bool ok, const std::string& path) {
  ok = ok && std::fflush(f) == 0;
  // Saved now because fclose and unlink below may overwrite errno.
  int e = errno;
  // fclose runs even after a failure, so the handle is always released, but its error counts only
  // if nothing failed before; the first cause is the one reported.
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    e = errno;
  }
  if (!ok) {
    unlink(path.c_str());
    // The writers clear errno before their first write, so 0 here means that no call gave a
    // reason, and EIO stands in for it.
    errno = e ? e : EIO;
  }
  return ok;
}

bool jr_write_bytes(const std::string& path, const void* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  // Drops any value left by earlier calls, which finish could otherwise report as the cause.
  errno = 0;
  return finish(f, std::fwrite(data, 1, size, f) == size, path);
}

bool jr_write_ppm(const std::string& path, const uint8_t* rgb, int w, int h) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  errno = 0;
  // Widened before multiplying, so the product is not limited to the range of int.
  const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 3;
  return finish(f, std::fprintf(f, "P6\n%d %d\n255\n", w, h) > 0 && std::fwrite(rgb, 1, bytes, f) == bytes, path);
}

// libpng reports errors by longjmp; nothing with a destructor lives between setjmp and the calls.
static bool png_body(std::FILE* f, const uint8_t* rgb, int w, int h) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // An error in any libpng call below jumps back here with a non-zero value; the structs are freed
  // and the caller's finish closes and removes the file.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < h; y++) png_write_row(png, rgb + static_cast<size_t>(y) * static_cast<size_t>(w) * 3);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool jr_write_png(const std::string& path, const uint8_t* rgb, int w, int h) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  errno = 0;
  return finish(f, png_body(f, rgb, w, h), path);
}

static void put_le(uint8_t* p, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; i++) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void jr_wav_header(uint8_t out[jr_wav_header_bytes], uint32_t rate, uint32_t data_bytes) {
  std::memcpy(out, "RIFF", 4);
  // Counts what follows the first 8 bytes: the other 36 of the 44 header bytes plus the samples,
  // so 100 samples give 36 + 200 = 236.
  put_le(out + 4, 36 + data_bytes, 4);
  std::memcpy(out + 8, "WAVEfmt ", 8);
  put_le(out + 16, 16, 4);         // format chunk size
  put_le(out + 20, 1, 2);          // PCM
  put_le(out + 22, 1, 2);          // mono
  put_le(out + 24, rate, 4);
  put_le(out + 28, rate * 2, 4);   // bytes a second
  put_le(out + 32, 2, 2);          // bytes a sample frame
  put_le(out + 34, 16, 2);         // bits a sample
  std::memcpy(out + 36, "data", 4);
  put_le(out + 40, data_bytes, 4);
}

void jr_wav_words(uint8_t* out, const int16_t* samples, size_t count) {
  // The cast keeps the two's complement bits: -2 becomes 0xFFFE and is stored as FE FF.
  for (size_t i = 0; i < count; i++) put_le(out + 2 * i, static_cast<uint16_t>(samples[i]), 2);
}

bool jr_write_wav(const std::string& path, const int16_t* samples, size_t count, uint32_t rate) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  errno = 0;
  uint8_t header[jr_wav_header_bytes];
  jr_wav_header(header, rate, static_cast<uint32_t>(2 * count));
  bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header;
  uint8_t words[4096];
  while (ok && count > 0) {
    // The buffer holds 2048 samples, so 5000 go out as 2048, 2048 and 904; a count of 0 skips the
    // loop and leaves just the header.
    const size_t n = count < sizeof words / 2 ? count : sizeof words / 2;
    jr_wav_words(words, samples, n);
    ok = std::fwrite(words, 1, 2 * n, f) == 2 * n;
    samples += n;
    count -= n;
  }
  return finish(f, ok, path);
}

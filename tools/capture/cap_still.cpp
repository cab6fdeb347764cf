// PPM and PNG stills; a still that cannot be written whole is not left behind.
#include "cap_still.h"
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <png.h>
#include <unistd.h>

std::string cap_still_name(const std::string& dir, uint64_t frame, const char* extension) {
  char name[40];
  std::snprintf(name, sizeof name, "/frame_%05llu.%s", static_cast<unsigned long long>(frame), extension);
  return dir + name;
}

// Closes `f` and keeps the file only when everything before went well and the close does too.
static bool finish(std::FILE* f, bool ok, const std::string& path) {
  int e = errno;
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    e = errno;
  }
  if (!ok) {
    unlink(path.c_str());
    errno = e ? e : EIO;
  }
  return ok;
}

bool cap_still_ppm(const std::string& dir, uint64_t frame, const uint8_t* rgb, int w, int h) {
  const std::string path = cap_still_name(dir, frame, "ppm");
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 3;
  bool ok = std::fprintf(f, "P6\n%d %d\n255\n", w, h) > 0 && std::fwrite(rgb, 1, bytes, f) == bytes;
  return finish(f, ok && std::fflush(f) == 0, path);
}

// libpng reports errors by longjmp; nothing with a destructor lives between setjmp and the calls.
static bool png_body(std::FILE* f, const uint8_t* rgb, int w, int h) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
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

bool cap_still_png(const std::string& dir, uint64_t frame, const uint8_t* rgb, int w, int h) {
  const std::string path = cap_still_name(dir, frame, "png");
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  errno = 0;
  bool ok = png_body(f, rgb, w, h);
  return finish(f, ok && std::fflush(f) == 0, path);
}

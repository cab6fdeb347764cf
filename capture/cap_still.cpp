// PPM and PNG stills named after the frame number; a still that cannot be written whole is not left behind.
#include "cap_still.h"
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cap_outputs.h"
#include "jr_files.h"

std::string cap_still_name(const std::string& dir, uint64_t frame, const char* extension) {
  char name[40];
  std::snprintf(name, sizeof name, "/frame_%05llu.%s", static_cast<unsigned long long>(frame), extension);
  return dir + name;
}

// The writers remove a file they could not finish, so only a regular file (or none) goes to them.
static std::string write_still(const std::string& name, bool png, const uint8_t* rgb, int w, int h) {
  std::string why = cap_output_problem(name, cap_output_kind::file_only);
  if (!why.empty()) return why;
  if (png ? jr_write_png(name, rgb, w, h) : jr_write_ppm(name, rgb, w, h)) return "";
  return std::strerror(errno);
}

std::string cap_still_ppm(const std::string& dir, uint64_t frame, const uint8_t* rgb, int w, int h) {
  return write_still(cap_still_name(dir, frame, "ppm"), false, rgb, w, h);
}

std::string cap_still_png(const std::string& dir, uint64_t frame, const uint8_t* rgb, int w, int h) {
  return write_still(cap_still_name(dir, frame, "png"), true, rgb, w, h);
}

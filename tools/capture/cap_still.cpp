// PPM and PNG stills named after the frame number; a still that cannot be written whole is not left behind.
#include "cap_still.h"
#include <cstdio>

#include "jr_files.h"

std::string cap_still_name(const std::string& dir, uint64_t frame, const char* extension) {
  char name[40];
  std::snprintf(name, sizeof name, "/frame_%05llu.%s", static_cast<unsigned long long>(frame), extension);
  return dir + name;
}

bool cap_still_ppm(const std::string& dir, uint64_t frame, const uint8_t* rgb, int w, int h) {
  return jr_write_ppm(cap_still_name(dir, frame, "ppm"), rgb, w, h);
}

bool cap_still_png(const std::string& dir, uint64_t frame, const uint8_t* rgb, int w, int h) {
  return jr_write_png(cap_still_name(dir, frame, "png"), rgb, w, h);
}

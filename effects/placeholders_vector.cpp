// Placeholder star field and line drawings until the real ones land.
#include "staraz.h"
#include "drawing.h"
#include <cstdio>

void staraz_init() {}
void staraz(uint8_t*, int32_t) {}
line_drawing* drawing_load(const char* path) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return nullptr;
  std::fclose(f);
  return new line_drawing{};
}
void drawing(uint8_t*, const line_drawing*, int32_t, int32_t, int) {}

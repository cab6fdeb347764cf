// CGM clear-text loader (placeholder until the real one lands: an empty picture).
#include "cgm.h"
#include <cstdio>

cgm_picture* cgm_load(const char* path) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return nullptr;
  std::fclose(f);
  return new cgm_picture{};
}

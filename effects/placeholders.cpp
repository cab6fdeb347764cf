// Placeholder effects until the real ones land.
#include "writeri.h"
#include "rings.h"
#include "mosaic.h"
#include "kaleido.h"
#include "dots.h"
#include <cstdio>

// Opens the file only to see whether it can be opened, and keeps none of its bytes.
int writeri_init(const char* path) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return -1;
  std::fclose(f);
  return 0;
}
void writeri(uint8_t*, int, int, const char*, int, int32_t, uint8_t) {}
void rings_init() {}
void rings(uint8_t*, int32_t, int, int, uint8_t) {}
void mosaic_init(int) {}
// Copies the 320 x 200 bytes unmoved; with an empty body dst would keep its old contents.
void mosaic(const uint8_t* src, uint8_t* dst) { for (int i = 0; i < 64000; i++) dst[i] = src[i]; }
void kaleido(uint8_t*, int, int) {}
void dots_init() {}
void dots(uint8_t*, int, int, int32_t) {}

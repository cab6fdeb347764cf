// Fuzz target for the line-drawing reader: any bytes load without fault or hang, and every segment draws.
#include <cstdint>
#include <cstdio>
#include <unistd.h>
#include <vector>

#include "drawing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static char path[64];
  if (!path[0]) std::snprintf(path, sizeof path, "/tmp/drawing_fuzz_%d.txt", static_cast<int>(getpid()));
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  line_drawing* d = drawing_load(path);
  if (!d) return 0;
  static std::vector<uint8_t> buffer(320 * 256);
  drawing(buffer.data(), d, 0, INT32_MAX, 7);
  // The demo keeps its drawings for the whole run; the fuzzer gives each one back.
  for (int32_t i = 0; i < d->nstrokes; i++) delete[] d->strokes[i];
  delete d;
  return 0;
}

// Fuzz target for the line-drawing reader: any bytes load without fault or hang, and every segment draws.
#include <cstdint>
#include <vector>

#include "drawing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  line_drawing* d = drawing_load_bytes(data, size);
  if (!d) return 0;
  static std::vector<uint8_t> buffer(320 * 256);
  drawing(buffer.data(), d, 0, INT32_MAX, 7);
  // The demo keeps its drawings for the whole run; the fuzzer gives each one back.
  drawing_free(d);
  return 0;
}

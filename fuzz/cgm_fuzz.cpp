// Fuzz target for the CGM reader: any bytes load without fault or hang, and the picture renders clipped,
// the placed render (which fills a polygon's groups a row at a time) drawing what the transform draws.
//
// A picture renders at the scale that the parity of the input's length chooses: even at 1 (a model
// unit a quarter pixel: the screen shows the middle of a picture about a hundred times its width), odd at 256
// (every product wraps, and the triangles that cross the screen fill all of it). A space more or less at the
// end of a picture changes nothing else, so fuzz/run.sh gives each seed in both lengths.
#include <cstdint>
#include <cstring>
#include <vector>

#include "cgm_soft.h"
#include "fixed.h"

static int32_t zoom;
static void placed(int32_t x, int32_t y, int32_t* ox, int32_t* oy) {
  *ox = 640 + (mul_wrap(x, zoom) >> scale_shift);
  *oy = 400 - (mul_wrap(y, zoom) >> scale_shift);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cgm_picture* p = cgm_load_bytes(data, size);
  // Every refusal says why, and a picture that loads leaves no reason behind.
  if (!p != (*cgm_errorstr != 0)) __builtin_trap();
  if (!p) return 0;
  static std::vector<uint8_t> buffer(320 * 256), placed_buffer(320 * 256);
  zoom = size % 2 == 0 ? 16384 : 1 << 22;
  std::memset(buffer.data(), 0, buffer.size());
  std::memset(placed_buffer.data(), 0, placed_buffer.size());
  cgm_render(p, buffer.data(), placed);
  cgm_render_placed(p, placed_buffer.data(), 640, 400, zoom);
  if (buffer != placed_buffer) __builtin_trap();
  cgm_free(p);  // the demo keeps its pictures; the fuzzer gives each one back
  return 0;
}

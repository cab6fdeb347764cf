// The picture rasteriser (placeholder until the real one lands).
#include "cgm_soft.h"

void cgm_render(const cgm_picture*, uint8_t*, cgm_transform) {}

// The music driver (placeholder until the real one lands).
#include "cool_mzx.h"
#include <cstring>

int mzx_init() { return 1; }
int mzx_get(uint8_t*, int32_t) { return 1; }
void mzx_start(int) {}
int32_t mzx_position() { return 0; }
void mix_newhand(void*, uint8_t* out, int len) { std::memset(out, 0, len); }

// The music driver's own state, which its tests and benchmarks set and check; front ends go through
// cool_mzx.h.
#pragma once
#include "cool_mzx.h"
#include <cstdint>

// Written before the ticking thread starts (mzx_init, mzx_open_offline, mzx_start), then only by it.
extern int laite;     // 0 silent, 1 SDL 22,050 Hz 8-bit, 2 SDL 44,100 Hz 16-bit
extern int screenHz;  // ticks a second
extern int jacaja;    // milliseconds a tick, truncated
extern int tix;       // SDL_GetTicks at mzx_start
extern int luku;      // samples of the tick in progress still owed to the next callback
extern int32_t aikaa_siita_kun_viimeksi_tavattu[32];  // ticks since each sample number was last triggered
extern mzx_handler callbacks[1024];
extern int cbhandles[1024];
extern int callbackcount;
extern int curhandle;

// The replayer's own state beyond what the music driver reads, which the loader and replayer tests check;
// everything else goes through pt.h.
#pragma once
#include "pt.h"
#include <cstdint>

extern uint8_t pt_finetune[32];   // row of tuning per sample
extern int32_t pt_svol[32];       // default volume 0..64 per sample
extern uint8_t pt_songlen;        // 0..128
extern int32_t pt_repstart;       // 0..126
extern char pt_modid[5];          // the 4 id bytes and a zero
extern uint8_t pt_lastpattern;    // highest pattern number in the order table
extern uint8_t* pt_patterns[128]; // converted patterns inside the caller's image
extern int32_t pt_vbtempo;        // speed: ticks per row
extern const int16_t* pt_vibratotable;
extern const int16_t* pt_tremolotable;
extern int32_t pt_curvol[32], pt_curperiod[32], pt_curtarget[32], pt_tporta[32], pt_glissando[32];
extern int32_t pt_vibc[32], pt_vibd[32], pt_vibs[32], pt_trmc[32], pt_pan[32];
extern uint8_t pt_defaultpan[32];
// Waveforms: sine, ramp, square, random (ramp and random filled by pt_init).
extern const int16_t pt_sinetable[64];
extern int16_t pt_ramptable[64];
extern const int16_t pt_squaretable[64];
extern int16_t pt_randtable[64];

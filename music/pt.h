// The module loader and replayer: MOD image to converted patterns and registered samples, one tick per pt_play.
//
//   pt_takemod(image, size);   // 1 taken, 0 refused with the reason in pt_errorstr
//   pt_init();                 // the replayer stands just before row 0 of position 0
//   pt_play();                 // one tick; notes and effects go out through the sound device table
#pragma once
#include <atomic>
#include <cstdint>

// Period table: 16 finetune rows (0..7 = +0..+7, 8..15 = -8..-1) x 85 note columns (84 repeats 83).
extern const uint16_t tuning[16][85];
// The 22 module ids in search order (the last, "STOP", ends the search) and their channel counts.
extern const char pt_modid_table[22][5];
extern const uint16_t pt_modid_channels_table[22];

// Module tables, filled by pt_takemod; index 0 of the per-sample tables stays 0.
extern int32_t pt_slen[32];       // sample length in bytes
extern uint8_t pt_finetune[32];   // row of tuning
extern int32_t pt_svol[32];       // default volume 0..64
extern int32_t pt_loops[32];      // loop start in bytes
extern int32_t pt_loope[32];      // loop length in bytes
extern uint8_t pt_songlen;        // 0..128
extern int32_t pt_repstart;       // 0..126
extern uint8_t pt_order[128];     // pattern number of each position, all below 128
extern char pt_modid[5];
extern int32_t pt_channels;       // 0 when no module is taken
extern uint8_t pt_lastpattern;
extern uint8_t* pt_patterns[128]; // converted patterns inside the caller's image
extern const char* pt_errorstr;   // message of the last refusal
extern uint8_t* rb_src;           // read cursor: image start and offset
extern int32_t rb_ofs;

// Takes the module image of `size` bytes (two more bytes must be readable after it; the image must stay in
// place while it plays). Converts its patterns in place and registers its samples. 1 taken; 0 refused (unknown
// id, header or patterns beyond `size`, an order entry of 128 or more) with pt_errorstr set and pt_channels 0.
int pt_takemod(uint8_t* buffer, int32_t size);
// Rewrites the 64 x pt_channels cells at `pattern` from the file form to the converted form.
void pt_convertpattern(uint8_t* pattern);
// Read cursor: big-endian word / byte at rb_src + rb_ofs, moving on; skipbytes gives the new offset.
uint16_t read68kword();
uint8_t readbyte();
int32_t skipbytes(int32_t n);

// Playback state; written only by pt_init and pt_play (and mzx_get), read by the driver on the ticking thread.
extern int32_t pt_songpos, pt_rowcount, pt_vbcount, pt_vbtempo, pt_bpmtempo, pt_firstline, pt_curpattern;
extern uint8_t* pt_lineptr;  // first converted cell of the current row; null before the first row
extern const int16_t* pt_vibratotable;
extern const int16_t* pt_tremolotable;
// Song position x 100 + row, published as one word at the end of every tick (and by pt_init, mzx_get), so a
// reader on another thread never sees a new position with an old row.
extern std::atomic<int32_t> pt_position;

// Per-channel state.
extern int32_t pt_cursample[32], pt_curvol[32], pt_curperiod[32], pt_curtarget[32], pt_curnote[32];
extern int32_t pt_curfine[32], pt_tporta[32], pt_glissando[32];
extern int32_t pt_vibc[32], pt_vibd[32], pt_vibs[32], pt_trmc[32], pt_trmd[32], pt_trms[32];
extern int32_t pt_pattloopstart[32], pt_pattloop[32], pt_pattdelay[32], pt_pan[32];
extern uint8_t pt_defaultpan[32];

// Waveforms: sine, ramp, square, random (ramp and random filled by pt_init).
extern const int16_t pt_sinetable[64];
extern int16_t pt_ramptable[64];
extern const int16_t pt_squaretable[64];
extern int16_t pt_randtable[64];
extern const int16_t* const pt_waveforms[4];

// Resets the playback state; call after pt_takemod gave 1, before the first pt_play.
void pt_init();
// One tick: counts it against the speed, advances row and position, applies every channel's cell.
// Does nothing while no module is taken. Allocates nothing, locks nothing.
void pt_play();

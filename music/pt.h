// The module loader and replayer: MOD image to converted patterns and registered samples, one tick per pt_play.
//
//   pt_takemod(image, size);   // 1 taken, 0 refused with the reason in pt_errorstr
//   pt_init();                 // the replayer stands just before row 0 of position 0
//   pt_play();                 // one tick; notes and effects go out through the sound device table
//
// A converted cell is 4 bytes: sample number (0 none), note index (column of tuning, pt_no_note for none),
// effect command 0..15, effect parameter. Cell (pattern p, row r, channel c) lies at
// pt_patterns[p] + (r x pt_channels + c) x 4.
#pragma once
#include <atomic>
#include <cstdint>

constexpr int32_t pt_no_note = 84;  // the note index of a cell without a note
// The two tone-portamento commands: their note sets the slide's target and does not restart the sample.
constexpr int32_t pt_fx_tone_porta = 0x3, pt_fx_porta_volslide = 0x5;

// Period table: 16 finetune rows (0..7 = +0..+7, 8..15 = -8..-1) x 85 note columns (84 repeats 83).
extern const uint16_t tuning[16][85];

// Takes the module image of `size` bytes (two more bytes must be readable after it; the image must stay in
// place while it plays). Converts its patterns in place and registers its samples. 1 taken; 0 refused (unknown
// id, header or patterns beyond `size`, an order entry of 128 or more) with pt_channels 0 and the reason in
// pt_errorstr: one line, which names the byte where a damaged image goes wrong.
int pt_takemod(uint8_t* buffer, int32_t size);
extern const char* pt_errorstr;  // the reason of the last refusal, valid until the next pt_takemod

// Resets the playback state; call after pt_takemod gave 1, before the first pt_play.
void pt_init();
// One tick: counts it against the speed, advances row and position, applies every channel's cell.
// Does nothing while no module is taken. Allocates nothing, locks nothing.
void pt_play();

// What the music driver reads on the ticking thread; written only by pt_takemod, pt_init and pt_play (the
// driver sets the position once in mzx_get, before the ticking starts).
extern int32_t pt_channels;          // 0 when no module is taken
extern int32_t pt_songpos, pt_rowcount, pt_vbcount;
extern uint8_t* pt_lineptr;          // first converted cell of the current row; null before the first row
extern int32_t pt_cursample[32];     // each channel's last sample number
// Song position x 100 + row, published as one word at the end of every tick (and by pt_init, mzx_get), so a
// reader on another thread never sees a new position with an old row.
extern std::atomic<int32_t> pt_position;

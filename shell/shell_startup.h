// Start-up: the data loaded, the music driver on its device (the silent one when there is no sound), the
// module handed over and playing, and the wait for its first row.
//
// Every start-up failure prints one line on standard error naming the file or device and what is wrong.
#pragma once
#include <cstdint>

// Loads the line drawings, the pictures and the font and builds the effect tables, in the demo's order;
// 0 on success; 1 after printing which file failed.
int shell_load();
// Reads data/da_zoot.mod whole (up to 1,000,000 bytes) and hands it to mzx_get; the music driver must be
// initialised. 0 on success; 1 after printing what is wrong with the file.
int shell_load_music();
// The whole start-up in its fixed order, ending at the first row of the music; 0 ok, 1 failed (printed).
// It is shell_prepare, a wait until shell_first_row_reached, then shell_begin.
int shell_startup(int argc, char** argv);
// Start-up up to a playing music driver: loading, screen, then shell_start_music; 0 ok, 1 failed (printed).
int shell_prepare(int argc, char** argv);
// The music driver on the 44,100 Hz device (the silent one, with a message, when audio cannot be opened),
// the module handed over, playback started; SDL must be initialised. 0 ok, 1 failed (printed).
int shell_start_music();
// The silent device in place of sound, the module handed over and started: the demo keeps its time
// without sound (after mzx_close of a device that cannot play). 0 ok, 1 failed (printed).
int shell_start_music_silently();
// 1 once the audio side has entered the module's first row; never blocks.
int shell_first_row_reached();
// Waits, yielding, until the first row or for bound_ms at most (or until a stop signal); 1 reached, 0 not.
int shell_wait_first_row(uint32_t bound_ms);
// shell_wait_first_row, and when the device never called back, the silent device in its place (one line
// says so) and the wait again, for 30 s at most. 0 at the first row (or on a stop signal); 1 after printing what failed.
int shell_settle_first_row(uint32_t bound_ms);

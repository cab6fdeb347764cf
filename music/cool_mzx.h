// The music driver: device choice, module hand-over, tick scheduling in the audio callback, music position.
//
//   mzx_init();  mzx_get(image, size);  mzx_start(hz);   // then mzx_position() from any thread
#pragma once
#include <cstdint>

// Writes an empty line, reads one word from standard input and opens the device it names (mzx_open_device);
// 1 ready, 0 failed (no word, an unknown word, or the SDL device would not open).
int mzx_init();
// Opens the device the word's first character names: "0" silent, "1" 22,050 Hz 8-bit, "2" 44,100 Hz 16-bit,
// and empties the handler table; 1 ready, 0 failed (an unknown word, or the SDL device would not open).
int mzx_open_device(const char* word);
// Hands the module image (size bytes, two more readable after it, kept unchanged while the music plays) to
// the loader and resets the replayer; 1 taken, 0 refused (the reason is in pt_errorstr).
int mzx_get(uint8_t* image, int32_t size);
// Starts playback at hz (1..1000) replayer ticks a second.
void mzx_start(int hz);
// Song position x 100 + row, one consistent value; -37 between mzx_get and the first tick.
int32_t mzx_position();
// What the listener hears lags what the callback has rendered by whatever is queued after it. The driver
// keeps, for its last 128 ticks (2.7 s at 47 a second), the output sample at which each began and the
// music position it played, so a front end that knows how much is still ahead of the speaker can show the
// moment being heard. Sample counts start at 0 with mzx_init or mzx_open_offline and wrap at 2^32.
// Samples a second the callback renders: 44,100 or 22,050; 0 on the silent device, which renders none.
int mzx_output_rate();
// Samples handed out by the callback so far; any thread.
uint32_t mzx_samples_out();
// mzx_samples_out with, in *ticks, SDL_GetTicks when the callback handed the last of them out (0 on the
// offline driver): one consistent pair; any thread.
uint32_t mzx_samples_out_at(uint32_t* ticks);
// The music position played at output sample `sample`: the one of the newest tick begun at or before it;
// -37 before the first tick, the oldest kept for a sample older than them all. Any thread.
int32_t mzx_position_at(uint32_t sample);
// Whole tick periods of wall-clock time since mzx_start (not the ticks actually played).
uint32_t mzx_time();
// Stops the ticks: cancels the silent device's timer, or stops and closes the SDL device.
void mzx_close();
// The driver with no SDL device and no timer, for a caller that keeps its own clock (the capture, the
// benchmarks, the tests): the mixer at `rate` (44,100: signed 16-bit, as device 2; 22,050: unsigned 8-bit, as
// device 1), hz replayer ticks a second (1..1000), nothing owed. Then mzx_get, and mzx_render as time goes by.
void mzx_open_offline(int rate, int hz);
// Renders the next `samples` samples of output into `out` (2 bytes a sample at 44,100 Hz, 1 at 22,050), as
// the audio callback does for a buffer of that size; on the offline driver (or a test's).
void mzx_render(uint8_t* out, int samples);
// Plays the module handed over from its start again, nothing owed (the offline driver, between runs).
void mzx_restart();
// Runs what the clock has made due where no SDL timer thread does it (the browser's SDL has none): the
// silent device's ticks. A front end without SDL timers calls it once a frame; elsewhere it does nothing.
void mzx_poll();
// Master volume, 1.0 = 63 in the mixer's scale (the mixer holds it at 252).
void mzx_set_mastervolume(double volume);

// Handlers are only stored, never called.
using mzx_handler = void (*)();
// Records the handler; gives its handle (1, 2, ... over the whole run), 0 when 1024 are registered.
int mzx_set_callback(mzx_handler handler);

// A condition on the replayer's state: low and high bounds per field; a negative high bound passes any value.
struct mzx_condition {
  int chan_lo, chan_hi, sample_lo, sample_hi, effect_lo, effect_hi, param_lo, param_hi;
  int songpos_lo, songpos_hi, row_mod, row_lo, row_hi, tick_lo, tick_hi;  // row_mod 1 or more
};
// 1 when some channel of the current row meets the condition, 0 when none does or no row was played yet.
int ehto_toteutuu(const mzx_condition* condition);
// 1 when high < 0 or low <= value <= high.
int inrange(int value, int low, int high);
// After every tick: a note (not tone portamento) on a row start zeroes its sample's counter; all count up.
void update_sample_trig_times();

// The SDL audio callback: renders len bytes of output, running replayer ticks of 938 (or 469) samples.
void mix_newhand(void* userdata, uint8_t* out, int len);
// The silent device's SDL timer: runs the ticks due by the clock since mzx_start; gives its interval back.
uint32_t timeri(uint32_t interval);
// Runs the ticks that are due elapsed_ms after mzx_start (elapsed x hz / 1000 + 1 in all) on the silent device.
void mzx_run_due_ticks(uint32_t elapsed_ms);


// The software mixer: 32 sample-playing channels rendered into mono or stereo, 16-bit signed or 8-bit unsigned.
//
// Usage: sd_mix_init(rate) once; register samples with mix_getsample and set the channel count; then, on one
// thread, alternate channel operations (mix_selectchannel first, then operations on that channel) with
// sd_mix_mono / sd_mix_stereo calls. No operation checks its arguments: the limits in each contract are the
// caller's. Sample data must stay readable up to index max(length, loopend) + 1.
#pragma once
#include <atomic>
#include <cstdint>

// One channel of either bank. pos:frac and stepint:stepfrac are 32.32 fixed-point numbers.
struct mix_channel_record {
  int8_t* data;
  int volume;         // 0..64 from the replayer, up to 255 applied in proportion
  uint32_t frac;      // fraction of the play position, units of 2^-32 byte
  uint32_t pos;       // byte index into data
  uint32_t stepfrac;  // fraction of the advance per output sample; only the top 24 bits are ever set
  int32_t stepint;    // whole bytes advanced per output sample
  uint32_t loopstart;
  uint32_t loopend;
  int looping;
  uint32_t length;
  int panning;    // 0 fully left (first output) .. 255 fully right
  int newperiod;  // a step was given since the last mixing call
  int retrig;     // a play position was given since the last mixing call
};

constexpr int mix_max_channels = 32;

extern mix_channel_record mix_channels[mix_max_channels];      // settings bank, written by the operations
extern mix_channel_record mix_realchannels[mix_max_channels];  // mixing bank, written by take-over and mixers

extern int sd_mix_rate;           // output rate in Hz used when a period is set; 44100 until sd_mix_init
extern int sd_mix_interpolation;  // nonzero selects the interpolating mixers; 0 unless a caller sets it
// Master volume 0..252, 63 at start; set from any thread, read once per mixing call.
extern std::atomic<int> mix_mainvolume;

// Resets both channel banks and the sample table and sets the output rate.
void sd_mix_init(int rate);
// Installs the mixer's channel operations into the sound device table.
void sd_mix_setfunctions();
// Renders count (0..20480) mono samples; sixteen != 0: signed 16-bit native order, else unsigned 8-bit.
void sd_mix_mono(void* out, int count, int sixteen);
// Renders count (0..10240) stereo frames, left then right, same formats.
void sd_mix_stereo(void* out, int count, int sixteen);

// ---- Channel operations (the sound device table leads here); all act on the settings bank ----
// Stores sample index (0..31): data readable up to max(length, loopend) + 1; gives 1.
int mix_getsample(int index, int8_t* data, int length, int loopstart, int loopend, int looping);
// Chooses the settings record (channel 0..31) that the operations below act on; must come before them.
void mix_selectchannel(int channel);
// Gives the selected channel the data, length and loop of sample index; position and step stay.
void mix_setsample(int index);
// Selected channel's volume, 0..64 (up to 255 applied in proportion); 0 leaves it unmixed and unmoved.
void mix_setvolume(int volume);
// Selected channel's panning, 0 left .. 255 right.
void mix_setpanning(int panning);
// An offset beyond loopend ends the looping; an offset below length becomes the new play position.
void mix_setoffset(uint32_t offset);
// Sets the step from an Amiga period at sd_mix_rate; period 0 stands the channel still.
void mix_setamigaperiod(int period);
// Stores volume, but 252 for 252 or more; callers pass 0 or more. Safe from any thread.
void mix_setmainvolume(int volume);
// Number of channels taken over and mixed, 0..32.
void mix_setactivechannels(int count);

// The mixer's inner steps, which its tests check one by one; callers go through sd_mix.h.
#pragma once
#include "sd_mix.h"
#include <cstdint>

// Takes a settings record over into a mixing record: position only on retrig, step only on newperiod,
// clearing the flag it used; everything else always.
void mix_copychannel(mix_channel_record* real, mix_channel_record* settings);
// Advances the 32.32 position pos:frac by stepint:stepfrac, both words wrapping.
void long_addition(uint32_t& pos, uint32_t& frac, int32_t& stepint, uint32_t& stepfrac);
// Adds count samples of the channel into acc with gain (count <= 0: nothing), advancing the channel;
// a finished one-shot parks at index 0.
void sd_c_mixmono(mix_channel_record* ch, int32_t* acc, int count, int32_t gain);
// The same, interpolating between the byte at the position and the next; a finished one-shot parks at length.
void sd_c_imixmono(mix_channel_record* ch, int32_t* acc, int count, int32_t gain);
// Adds count frames into acc[2k] (left gain) and acc[2k + 1] (right gain); a finished one-shot parks at length.
void sd_c_mixstereo(mix_channel_record* ch, int32_t* acc, int count, int32_t left, int32_t right);
// The same, interpolating; a finished one-shot parks at index 0.
void sd_c_imixstereo(mix_channel_record* ch, int32_t* acc, int count, int32_t left, int32_t right);
// count accumulators to signed 16-bit, clamped to -32768..32767.
void sd_c_mono32tom16i(const int32_t* acc, int16_t* out, int count);
// count accumulators to unsigned 8-bit: (v >> 9) clamped to -128..127, plus 128.
void sd_c_mono32tom8u(const int32_t* acc, uint8_t* out, int count);
// count frames (2 * count accumulators) to signed 16-bit, as the mono converter.
void sd_c_stereo32tos16i(const int32_t* acc, int16_t* out, int count);
// count frames (2 * count accumulators) to unsigned 8-bit, as the mono converter.
void sd_c_stereo32tos8u(const int32_t* acc, uint8_t* out, int count);

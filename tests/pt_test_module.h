// Test fixtures for the music tests: MOD images built in code and a sound device table that records calls.
#pragma once
#include "pt.h"
#include "pt_internal.h"
#include "sd_main.h"
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

struct test_sample {
  int words = 0, finetune = 0, volume = 64, loop_start_words = 0, loop_words = 0;
};

// A module image in file form: header, patterns, sample data (byte i of sample m is m + i), two spare bytes.
struct test_module {
  std::vector<uint8_t> bytes;
  int channels = 4;
  int patterns = 1;
  int32_t size = 0;  // the image without the two spare bytes

  test_module(const char* id = "M.K.", int chans = 4, int pats = 1, int songlen = 1, int restart = 127,
              std::vector<test_sample> samples = {{.words = 8, .volume = 64, .loop_words = 0}})
      : channels(chans), patterns(pats) {
    bytes.assign(1084 + pats * chans * 256, 0);
    for (size_t i = 0; i < samples.size() && i < 31; i++) {
      uint8_t* h = &bytes[20 + 30 * i];
      const test_sample& s = samples[i];
      h[22] = uint8_t(s.words >> 8), h[23] = uint8_t(s.words);
      h[24] = uint8_t(s.finetune), h[25] = uint8_t(s.volume);
      h[26] = uint8_t(s.loop_start_words >> 8), h[27] = uint8_t(s.loop_start_words);
      h[28] = uint8_t(s.loop_words >> 8), h[29] = uint8_t(s.loop_words);
      for (int b = 0; b < 2 * s.words; b++) bytes.push_back(uint8_t(i + 1 + b));
    }
    bytes[950] = uint8_t(songlen);
    bytes[951] = uint8_t(restart);
    for (int p = 0; p < 128 && p < pats; p++) bytes[952 + p] = uint8_t(p);
    std::memcpy(&bytes[1080], id, 4);
    size = int32_t(bytes.size());
    bytes.push_back(0);
    bytes.push_back(0);
  }
  void order(int pos, int pattern) { bytes[952 + pos] = uint8_t(pattern); }
  // Writes a cell in file form: sample 0..255, Amiga period 0..4095, command 0..15, parameter.
  void cell(int pat, int row, int ch, int sample, int period, int cmd, int param) {
    uint8_t* c = &bytes[1084 + (pat * 64 * channels + row * channels + ch) * 4];
    c[0] = uint8_t((sample & 0xF0) | ((period >> 8) & 0x0F));
    c[1] = uint8_t(period & 0xFF);
    c[2] = uint8_t(((sample & 0x0F) << 4) | (cmd & 0x0F));
    c[3] = uint8_t(param);
  }
  uint8_t* image() { return bytes.data(); }
};

// One call that reached the device table: the channel selected at the time, what, and the value.
struct sent_call {
  int ch;
  char what;  // 'p' period, 'v' volume, 'n' panning, 'o' offset, 's' sample
  int value;
};
struct registered_sample {
  int index;
  const int8_t* data;
  int length, loopstart, loopend, looping;
};

inline std::vector<sent_call> rec_calls;
inline std::vector<registered_sample> rec_samples;
inline int rec_channel = 0;
inline int rec_active = -1;
inline int rec_mainvolume = -1;
inline std::atomic<int> rec_ticks{0};  // channel 0 selections: one per tick that does channel work
inline int32_t rec_row_pos = 0;        // position x 100 + row of the row being played, read at channel 0

inline void install_recorder() {
  rec_calls.clear();
  rec_samples.clear();
  rec_active = -1;
  sd_init = [] {};
  sd_start = [] {};
  sd_stop = [] {};
  sd_shutdown = [] {};
  sd_getsample = [](int i, int8_t* d, int l, int ls, int le, int lp) {
    rec_samples.push_back({i, d, l, ls, le, lp});
    return 1;
  };
  sd_selectchannel = [](int ch) {
    rec_channel = ch;
    if (ch == 0) {
      rec_ticks.fetch_add(1, std::memory_order_relaxed);
      rec_row_pos = pt_songpos * 100 + pt_rowcount;
    }
  };
  sd_setsample = [](int v) { rec_calls.push_back({rec_channel, 's', v}); };
  sd_setvolume = [](int v) { rec_calls.push_back({rec_channel, 'v', v}); };
  sd_setpanning = [](int v) { rec_calls.push_back({rec_channel, 'n', v}); };
  sd_setoffset = [](uint32_t v) { rec_calls.push_back({rec_channel, 'o', int(v)}); };
  sd_setamigaperiod = [](int v) { rec_calls.push_back({rec_channel, 'p', v}); };
  sd_setmainvolume = [](int v) { rec_mainvolume = v; };
  sd_setactivechannels = [](int n) { rec_active = n; };
}

// The last value of kind `what` sent to channel `ch` among calls, -1 when none was.
inline int last_sent(const std::vector<sent_call>& calls, int ch, char what) {
  int v = -1;
  for (const sent_call& c : calls)
    if (c.ch == ch && c.what == what) v = c.value;
  return v;
}

// Tests of the software mixer: a plain per-sample model of the mixing rules against the real mixer, and the
// worked examples of gains, steps, conversions, parking places and the master volume.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "sd_main.h"
#include "sd_mix.h"
#include "sd_mix_internal.h"

namespace {

// ---------------------------------------------------------------------------------------------------------
// The model: every rule written out sample by sample, with no shortcuts.

struct ModelChannel {
  // Null until set_sample runs. mix() skips a channel of length 0 before any read, so the pointer
  // is never followed in that state.
  const int8_t* data = nullptr;
  int volume = 0;
  // Position and step are 32.32 fixed point: pos and stepint count whole bytes, frac and stepfrac
  // count 1/2^32 of a byte. A frac of 0x80000000 is half a byte, and an overflow of frac is worth
  // one whole byte.
  uint32_t frac = 0, pos = 0, stepfrac = 0;
  int32_t stepint = 0;
  uint32_t loopstart = 0, loopend = 0;
  int looping = 0;
  uint32_t length = 0;
  // Panning runs from 0 (all left) to 255 (all right). Both flags start at 1 so that the first
  // take_over copies position and step rather than keeping those of the mixing record.
  int panning = 127, newperiod = 1, retrig = 1;
};

struct ModelSample {
  const int8_t* data = nullptr;
  uint32_t length = 0, loopstart = 0, loopend = 0;
  int looping = 0;
};

// Operations write to settings, while mix() advances and reads only mixing; take_over is the
// single path from one to the other. An operation therefore has no audible effect before the next
// mixing call.
struct Model {
  ModelChannel settings[32], mixing[32];
  ModelSample samples[32];
  int cur = 0, active = 4, mainvolume = 63, rate = 44100;

  // The step is 3546836 / (period * rate) bytes per output sample. Period 428 at 44100 Hz gives
  // 0.18791: stepint 0 and a fraction of 3152670 / 2^24.
  void set_period(int period) {
    ModelChannel& c = settings[cur];
    double f = 0;
    if (period != 0) {
      // Dividing twice with truncation gives the whole part of the full quotient, without forming
      // period * rate as an int. That product would overflow at the highest rates used: 3000 *
      // 2000000000.
      c.stepint = (3546836 / period) / rate;
      double whole;
      f = std::modf(3546836.0 / (double(period) * double(rate)), &whole);
    } else {
      // Period 0 must not reach the division. It means a step of 0, with f left at 0, so the
      // channel keeps repeating the byte it stands on.
      c.stepint = 0;
    }
    // f is below 1, so the product stays below 2^24. The shift moves those 24 bits to the top of
    // the word, where a carry out of 32 bits equals one byte; the low 8 bits are always 0.
    c.stepfrac = uint32_t(int32_t(f * 16777216.0)) << 8;
    c.newperiod = 1;
  }
  // The two tests are independent. With sample 1 (length 300, loopend 200), offset 250 ends the
  // loop and sets the position, offset 300 ends the loop but leaves the position alone, and offset
  // 200 keeps the loop. Only set_sample turns looping on again.
  void set_offset(uint32_t offset) {
    ModelChannel& c = settings[cur];
    if (offset > c.loopend) c.looping = 0;
    if (offset < c.length) {
      c.pos = offset;
      c.frac = 0;
      c.retrig = 1;
    }
  }
  // Neither flag is set, so a sounding channel goes on from its old position in the new sample.
  // That position may lie beyond the new length; mix() advances and checks the bounds before it
  // reads, which keeps the read inside the data.
  void set_sample(int index) {
    ModelChannel& c = settings[cur];
    c.data = samples[index].data;
    c.length = samples[index].length;
    c.loopstart = samples[index].loopstart;
    c.loopend = samples[index].loopend;
    c.looping = samples[index].looping;
  }
  // Copies settings into the mixing records at the start of each call. Channels at or beyond the
  // active count are left out, so their flags stay set until they become active.
  void take_over() {
    for (int i = 0; i < active; ++i) {
      ModelChannel& m = mixing[i];
      ModelChannel& s = settings[i];
      // The old record has to be saved before the assignment overwrites it, since position and
      // step are put back from it below.
      ModelChannel keep = m;
      m = s;
      if (s.retrig) {
        s.retrig = 0;
      } else {
        // Without a retrigger the running position wins; the one in settings is only where the
        // channel was last told to start.
        m.pos = keep.pos;
        m.frac = keep.frac;
      }
      if (s.newperiod) {
        s.newperiod = 0;
      } else {
        // The kept step may be the 0 of a one-shot that has ended. A retrigger without a new
        // period then moves the channel but leaves it standing.
        m.stepint = keep.stepint;
        m.stepfrac = keep.stepfrac;
      }
    }
  }
  // The contribution of one channel to one output value. Interpolation reads one byte beyond pos,
  // so the data must reach that far.
  static int32_t value(const ModelChannel& c, bool interpolate, int32_t gain) {
    if (!interpolate) return gain * c.data[c.pos];
    // The top 6 bits of the fraction give a weight from 0 to 63. The two weights add up to 63, not
    // 64, so even at fraction 0 a byte counts for 63/64 of itself.
    int32_t w = int32_t(c.frac >> 26);
    int32_t a = w * c.data[c.pos + 1];
    int32_t b = (63 - w) * c.data[c.pos];
    // Each product is shifted on its own, and the lost remainders matter for an exact match. With
    // gain 3, both bytes 1 and w 21, the halves give 63 >> 6 = 0 and 126 >> 6 = 1, together 1,
    // while 189 >> 6 would be 2.
    return ((gain * a) >> 6) + ((gain * b) >> 6);
  }
  // One mixing call: returns the output bytes.
  std::vector<uint8_t> mix(int count, bool stereo, bool sixteen, bool interpolate) {
    // Runs even when count is 0, so an empty call still takes over the settings and clears the
    // flags.
    take_over();
    int width = stereo ? 2 : 1;
    // All channels add up in 32 bits and are clipped only at the end, so a loud moment in one
    // channel can still be cancelled by another.
    std::vector<int32_t> acc(size_t(count) * width, 0);
    // Parking places: mixmono 0, imixmono length, mixstereo length, imixstereo 0.
    bool park_at_length = interpolate != stereo;
    for (int i = 0; i < active; ++i) {
      ModelChannel& c = mixing[i];
      // A channel at volume 0 is not advanced either: it resumes from the same place when its
      // volume returns. Master volume 0 is different, as positions then run on with a gain of 0.
      if (c.length == 0 || c.volume == 0) continue;
      uint32_t mv = uint32_t(mainvolume), vol = uint32_t(c.volume);
      // Truncating division: master 64 and volume 64 give 1044480 / 8064 = 129. At panning 127 the
      // sides are 65 and 64. The largest product, 252 * 255 * 255, fits easily in 32 bits.
      int32_t g = int32_t(mv * vol * 255u / 8064u);
      int32_t gl = int32_t(mv * vol * uint32_t(255 - c.panning) / 8064u);
      int32_t gr = int32_t(mv * vol * uint32_t(c.panning) / 8064u);
      for (int k = 0; k < count; ++k) {
        // The advance comes before the read, so with a step of 1 a channel started at 0 is first
        // heard at byte 1. The sum wraps modulo 2^32, and a result smaller than the old fraction
        // reveals the carry.
        uint32_t old = c.frac;
        c.frac += c.stepfrac;
        c.pos += uint32_t(c.stepint) + (c.frac < old ? 1u : 0u);
        if (c.looping) {
          // The byte at loopend itself is still played. Any overshoot is dropped while the
          // fraction is kept: in a loop from 10 to 12, both 13 and 15 become 11.
          if (c.pos > c.loopend) c.pos = c.loopstart + 1;
        } else if (c.pos >= c.length) {
          // Clearing the step in the mixing record keeps the channel parked in later calls too,
          // until a new period is taken over. The parked byte is still added to every output
          // value.
          c.stepint = 0;
          c.stepfrac = 0;
          c.pos = park_at_length ? c.length : 0;
        }
        if (stereo) {
          acc[2 * k] += value(c, interpolate, gl);
          acc[2 * k + 1] += value(c, interpolate, gr);
        } else {
          acc[k] += value(c, interpolate, g);
        }
      }
    }
    std::vector<uint8_t> out;
    for (int32_t a : acc) {
      if (sixteen) {
        // Sixteen-bit output is clipped without scaling, so 32768 becomes 32767.
        int32_t v = a < -32768 ? -32768 : a > 32767 ? 32767 : a;
        int16_t s = int16_t(v);
        uint8_t bytes[2];
        // Copying the value as it lies in memory gives the host's byte order, so the result can be
        // compared with the real buffer byte by byte.
        std::memcpy(bytes, &s, 2);
        out.push_back(bytes[0]);
        out.push_back(bytes[1]);
      } else {
        // The shift rounds down, also below zero: 511 gives 0 and then 128, while -1 gives -1 and
        // then 127. Clipping comes before the move to unsigned, so 65024 >> 9 = 127 ends as 255.
        int32_t v = a >> 9;
        v = v < -128 ? -128 : v > 127 ? 127 : v;
        out.push_back(uint8_t(v + 128));
      }
    }
    return out;
  }
};

// ---------------------------------------------------------------------------------------------------------
// Scripts of channel operations and mixing calls, played on the model and on the real mixer alike.

enum Kind { Sel, Smp, Vol, Pan, Off, Per, Main, Act, Mix, Rate };
// The player narrows arg to int, so values must fit there; the largest in use is the rate
// 2000000000.
struct Op {
  Kind kind;
  int64_t arg;
};

struct SampleShape {
  uint32_t length, loopstart, loopend;
  int looping;
};
// Sample 1: loop inside the sample; 2: one-shot; 3: loop ending where the sample ends; 4: a two-byte loop;
// 5: a tiny one-shot; 6: a long loop at the end; 7: a loop longer than the mixer keeps the changes of;
// 8: a long one-shot; 9: a one-byte loop; 10: a loop of exactly the 1024 bytes the mixer keeps; 11: a
// 32-byte loop, as a chip sound has.
const SampleShape shapes[] = {
    {0, 0, 0, 0},          {300, 100, 200, 1}, {64, 0, 0, 0},      {1000, 0, 1000, 1},
    {50, 10, 12, 1},       {7, 0, 0, 0},       {2000, 1500, 2000, 1}, {4000, 100, 3700, 1},
    {3000, 0, 0, 0},       {40, 20, 21, 1},    {1100, 75, 1099, 1}, {1524, 1490, 1522, 1},
};

// The rate is the one both mixers start with. A Rate operation changes it midway, which in the
// model affects only periods set afterwards.
struct Script {
  std::string name;
  int rate;
  std::vector<Op> ops;
};

// One channel set up on a sample with volume, offset and period.
std::vector<Op> voice(int ch, int sample, int volume, int offset, int period, int panning = 127) {
  // The sample has to come before the offset, because the offset is checked against the length and
  // loopend the channel has at that moment. On a fresh channel of length 0 it would set no
  // position. The channel stays selected afterwards.
  return {{Sel, ch}, {Smp, sample}, {Vol, volume}, {Pan, panning}, {Off, offset}, {Per, period}};
}
std::vector<Op> cat(std::initializer_list<std::vector<Op>> parts) {
  std::vector<Op> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

std::vector<Script> scripts() {
  std::vector<Script> s;
  s.push_back({"looping, step below 1", 44100,
               cat({{{Act, 1}}, voice(0, 1, 64, 0, 428), {{Mix, 938}, {Mix, 938}, {Mix, 938}, {Mix, 2048}}})});
  s.push_back({"looping, step above 1, passing loopend by more than one", 44100,
               cat({{{Act, 2}}, voice(0, 4, 64, 0, 28), voice(1, 1, 50, 190, 50, 30),
                    {{Mix, 100}, {Mix, 37}, {Sel, 0}, {Per, 113}, {Mix, 500}}})});
  s.push_back({"loop ending at the sample's end", 44100,
               cat({{{Act, 1}}, voice(0, 3, 64, 0, 113, 200), {{Mix, 2048}, {Mix, 2048}, {Mix, 2048}}})});
  s.push_back({"one-shot ending, stopped, then a period alone, then a retrigger alone", 44100,
               cat({{{Act, 1}}, voice(0, 2, 64, 0, 428, 0),
                    {{Mix, 500}, {Mix, 100}, {Per, 300}, {Mix, 500}, {Off, 10}, {Mix, 50}, {Per, 254}, {Mix, 400}}})});
  s.push_back({"one-shot, step above 1", 22050,
               cat({{{Act, 1}}, voice(0, 5, 64, 0, 28, 255), {{Mix, 10}, {Per, 56}, {Mix, 10}, {Off, 3}, {Mix, 3}}})});
  s.push_back({"period 0 stands still", 44100,
               cat({{{Act, 2}}, voice(0, 1, 64, 0, 428), voice(1, 2, 64, 5, 0),
                    {{Mix, 100}, {Sel, 0}, {Per, 0}, {Mix, 100}, {Per, 428}, {Mix, 100}}})});
  s.push_back({"volume 0 and back", 44100,
               cat({{{Act, 1}}, voice(0, 1, 64, 0, 300),
                    {{Mix, 200}, {Vol, 0}, {Mix, 200}, {Per, 113}, {Mix, 50}, {Vol, 40}, {Mix, 200}}})});
  s.push_back({"retrigger and new period in the same call", 44100,
               cat({{{Act, 1}}, voice(0, 6, 64, 0, 428),
                    {{Mix, 300}, {Off, 50}, {Per, 113}, {Mix, 300}, {Per, 200}, {Off, 1990}, {Mix, 300}}})});
  s.push_back({"offset beyond loopend ends the loop", 44100,
               cat({{{Act, 1}}, voice(0, 1, 64, 250, 214), {{Mix, 500}, {Smp, 1}, {Off, 0}, {Mix, 500}}})});
  s.push_back({"offset at length sets no position", 44100,
               cat({{{Act, 1}}, voice(0, 1, 64, 0, 214),
                    {{Mix, 300}, {Off, 300}, {Mix, 300}, {Smp, 1}, {Off, 5000}, {Mix, 300}, {Off, 299}, {Mix, 300}}})});
  s.push_back({"sample changed alone keeps the position", 44100,
               cat({{{Act, 1}}, voice(0, 1, 64, 0, 200), {{Mix, 300}, {Smp, 6}, {Mix, 300}, {Smp, 2}, {Mix, 300}}})});
  // At 886709 Hz periods 4, 2 and 1 give whole steps 1, 2 and 4, landing exactly on the bounds.
  s.push_back({"whole steps landing exactly on the bound", 886709,
               cat({{{Act, 3}}, voice(0, 1, 64, 0, 4), voice(1, 2, 64, 0, 2), voice(2, 6, 64, 1496, 1),
                    {{Mix, 300}, {Mix, 200}, {Sel, 1}, {Off, 1}, {Per, 1}, {Mix, 100}}})});
  s.push_back({"large steps", 22050,
               cat({{{Act, 2}}, voice(0, 6, 64, 0, 1), voice(1, 4, 64, 0, 3), {{Mix, 300}, {Mix, 7}}})});
  {
    std::vector<Op> ops = {{Act, 32}, {Main, 300}};
    for (int c = 0; c < 32; ++c) {
      auto v = voice(c, c % 2 ? 6 : 3, 255, 7 * c, 100 + 13 * c, 8 * c);
      ops.insert(ops.end(), v.begin(), v.end());
    }
    ops.insert(ops.end(), {{Mix, 2048}, {Mix, 2048}, {Mix, 1}});
    s.push_back({"32 channels at volume 255 and master 252", 44100, ops});
  }
  s.push_back({"four channels, master volume changes, count 0 and 1", 22050,
               cat({{{Act, 4}, {Main, 64}}, voice(0, 1, 64, 0, 428, 0), voice(1, 3, 32, 0, 214, 255),
                    voice(2, 6, 48, 1000, 160, 64), voice(3, 2, 64, 0, 856, 190),
                    {{Mix, 0}, {Mix, 1}, {Mix, 2048}, {Main, 0}, {Mix, 100}, {Main, 63}, {Mix, 2048}}})});
  s.push_back({"channels beyond the active count wait", 44100,
               cat({{{Act, 1}}, voice(0, 1, 64, 0, 428), voice(1, 3, 64, 0, 300),
                    {{Mix, 200}, {Act, 2}, {Mix, 200}, {Sel, 1}, {Per, 150}, {Mix, 200}}})});
  // Steps set through the rate: at 3546836 Hz period 1 is a step of exactly 1 and period 2 exactly one half;
  // one hertz more or less lands just below or just above. Every pair of neighbours is mixed together.
  s.push_back({"steps exactly at and next to one and one half", 3546836,
               cat({{{Act, 6}}, voice(0, 6, 64, 0, 1), voice(1, 3, 40, 3, 2), voice(2, 1, 64, 7, 0),
                    {{Rate, 3546837}}, voice(3, 6, 50, 11, 1), voice(4, 1, 64, 1, 2),
                    {{Rate, 3546835}}, voice(5, 3, 64, 0, 1),
                    {{Mix, 15}, {Mix, 17}, {Mix, 1}, {Mix, 777}, {Mix, 2048}, {Sel, 3}, {Per, 2}, {Mix, 33},
                     {Sel, 1}, {Per, 1}, {Mix, 1000}}})});
  // Very low steps: a byte lasts tens of thousands of samples, then (at 2e9 Hz) over a million, longer than
  // any mixing call. The counts are chosen so that the fractions left by the ordinary steps before carry
  // within a call all the same: channel 2 after 22733 samples at 1e8 Hz, channel 0 after 13160 at 2e9 Hz.
  s.push_back({"very low steps, bytes lasting longer than a call", 44100,
               cat({{{Act, 3}}, voice(0, 6, 64, 0, 300), voice(1, 2, 64, 0, 500), voice(2, 3, 64, 0, 116),
                    {{Mix, 3027}, {Rate, 100000000}, {Sel, 0}, {Per, 3000}, {Sel, 1}, {Per, 3000}, {Sel, 2},
                     {Per, 3000}, {Mix, 10240}, {Mix, 10240}, {Mix, 10240}, {Mix, 10240}, {Rate, 2000000000},
                     {Sel, 0}, {Per, 3000}, {Sel, 2}, {Per, 3000}, {Mix, 10240}, {Mix, 10240}}})});
  {
    // 32 channels over the whole note range and beyond it (whole steps, period 0), long and odd counts.
    std::vector<Op> ops = {{Act, 32}, {Main, 64}};
    for (int c = 0; c < 32; ++c) {
      const int period = c == 5 ? 0 : c % 8 == 7 ? 20 + c : 856 - 23 * c;
      auto v = voice(c, 1 + c % 6, 64, 3 * c, period, 8 * c);
      ops.insert(ops.end(), v.begin(), v.end());
    }
    ops.insert(ops.end(), {{Mix, 10240}, {Mix, 1}, {Mix, 7}, {Mix, 15}, {Mix, 17}, {Mix, 4099}});
    s.push_back({"32 channels, slow, fast and standing, long and odd counts", 44100, ops});
  }
  {
    // Long stretches of bytes, and loops long, short, of one byte and of exactly the kept length, at steps
    // from a fifth of a byte to just below one (below, at and above three quarters), entering their loops
    // from before the loop start; the calls run over many passes and past any block of the vector forms.
    std::vector<Op> ops = {{Act, 8}, {Main, 64}};
    const int samples[] = {7, 8, 9, 10, 11, 11, 7, 10};
    const int periods[] = {428, 109, 214, 106, 856, 82, 113, 300};
    for (int c = 0; c < 8; ++c) {
      auto v = voice(c, samples[c], 64 - 3 * c, c == 4 ? 1485 : 7 * c, periods[c], 32 * c);
      ops.insert(ops.end(), v.begin(), v.end());
    }
    ops.insert(ops.end(), {{Mix, 2048}, {Mix, 10240}, {Mix, 7}, {Mix, 15}, {Sel, 3}, {Off, 70}, {Mix, 1000},
                           {Sel, 5}, {Vol, 255}, {Main, 252}, {Mix, 10240}, {Sel, 1}, {Off, 0}, {Mix, 4099}});
    s.push_back({"long stretches, short and long loops, steps up to one", 44100, ops});
  }
  {
    // A long run of operations drawn at random (fixed seed) over all samples, eight channels and every kind.
    uint32_t seed = 2024;
    auto next = [&seed](uint32_t n) {
      seed = seed * 1664525u + 1013904223u;
      return int64_t((seed >> 8) % n);
    };
    std::vector<Op> ops = {{Act, 8}, {Sel, 0}};
    for (int i = 0; i < 2000; ++i) {
      switch (next(9)) {
        case 0: ops.push_back({Sel, next(8)}); break;
        case 1: ops.push_back({Smp, 1 + next(6)}); break;
        case 2: ops.push_back({Vol, next(5) == 0 ? 0 : next(65)}); break;
        case 3: ops.push_back({Pan, next(256)}); break;
        case 4: ops.push_back({Off, next(2100)}); break;
        case 5: ops.push_back({Per, next(6) == 0 ? next(12) : 100 + next(800)}); break;
        case 6: ops.push_back({Main, next(10) == 0 ? 300 : next(100)}); break;
        case 7: ops.push_back({Act, 1 + next(8)}); break;
        default: ops.push_back({Mix, next(4) == 0 ? next(3) : next(1200)}); break;
      }
    }
    s.push_back({"random operations", 44100, ops});
  }
  return s;
}

// The mode of one run. Sixteen-bit runs are shifted by 2 bytes and 8-bit runs by 1, which keeps
// the output aligned to its own sample size.
struct Config {
  bool stereo, sixteen, interpolate;
  int shift = 0;  // bytes from a word boundary to the output: the callback mixes into the middle of a buffer
};

class MixerDifferential : public ::testing::Test {
 protected:
  // Holds the bytes that the model and the mixer both read through plain pointers, so the vectors
  // must not be resized once a script has begun. Entry 0 stays empty, as shape 0 is not a usable
  // sample.
  std::vector<std::vector<int8_t>> data;
  void SetUp() override {
    // Each sample gets exactly the bytes the mixer may read: up to index max(length, loopend) + 1.
    uint32_t seed = 12345;
    data.resize(std::size(shapes));
    for (size_t i = 1; i < std::size(shapes); ++i) {
      data[i].resize(std::max(shapes[i].length, shapes[i].loopend) + 2);
      for (int8_t& b : data[i]) {
        seed = seed * 1103515245u + 12345u;
        b = int8_t(seed >> 24);
      }
    }
  }
};

// Plays every script in every configuration on both mixers, with no tolerance: output, positions,
// steps and pending flags must agree after each mixing call.
TEST_F(MixerDifferential, EverySampleMatchesThePlainModel) {
  const Config configs[] = {{false, true, false}, {false, false, false}, {true, true, false}, {true, false, false},
                            {false, true, true},  {false, false, true},  {true, true, true},  {true, false, true},
                            {false, true, false, 2}, {true, true, false, 2}, {false, false, false, 1}};
  // The longest call, 10240 stereo samples of 16 bits, needs 40960 bytes, so there is room for the
  // shift and for the guard byte behind the output.
  std::vector<uint8_t> real(20480 * 4);
  for (const Script& script : scripts()) {
    for (const Config& cfg : configs) {
      SCOPED_TRACE(script.name + (cfg.stereo ? " stereo" : " mono") + (cfg.sixteen ? " 16-bit" : " 8-bit") +
                   (cfg.interpolate ? " interpolating" : " plain") + " at byte " + std::to_string(cfg.shift));
      Model model;
      model.rate = script.rate;
      // The mixer's state is global and outlives a run, so it is set up again here; the master
      // volume is then set to the model's starting value of 63.
      sd_mix_init(script.rate);
      mix_setmainvolume(63);
      sd_mix_interpolation = cfg.interpolate ? 1 : 0;
      for (size_t i = 1; i < std::size(shapes); ++i) {
        const SampleShape& sh = shapes[i];
        mix_getsample(int(i), data[i].data(), int(sh.length), int(sh.loopstart), int(sh.loopend), sh.looping);
        model.samples[i] = {data[i].data(), sh.length, sh.loopstart, sh.loopend, sh.looping};
      }
      int call = 0;
      for (const Op& op : script.ops) {
        const int a = int(op.arg);
        switch (op.kind) {
          case Sel: mix_selectchannel(a); model.cur = a; break;
          case Smp: mix_setsample(a); model.set_sample(a); break;
          case Vol: mix_setvolume(a); model.settings[model.cur].volume = a; break;
          case Pan: mix_setpanning(a); model.settings[model.cur].panning = a; break;
          case Off: mix_setoffset(uint32_t(a)); model.set_offset(uint32_t(a)); break;
          case Per: mix_setamigaperiod(a); model.set_period(a); break;
          case Main: mix_setmainvolume(a); model.mainvolume = a >= 252 ? 252 : a; break;
          case Act: mix_setactivechannels(a); model.active = a; break;
          case Rate: sd_mix_rate = a; model.rate = a; break;
          case Mix: {
            SCOPED_TRACE("mixing call " + std::to_string(call++));
            std::vector<uint8_t> expected = model.mix(a, cfg.stereo, cfg.sixteen, cfg.interpolate);
            // The fill marks untouched bytes, so the bytes before the output and the one right
            // after it show whether the mixer strayed.
            std::fill(real.begin(), real.end(), 0xA5);
            if (cfg.stereo)
              sd_mix_stereo(real.data() + cfg.shift, a, cfg.sixteen);
            else
              sd_mix_mono(real.data() + cfg.shift, a, cfg.sixteen);
            ASSERT_TRUE(std::equal(expected.begin(), expected.end(), real.begin() + cfg.shift));
            for (int b = 0; b < cfg.shift; ++b) EXPECT_EQ(0xA5, real[b]) << "wrote before the output";
            EXPECT_EQ(0xA5, real[cfg.shift + expected.size()]) << "wrote past the output";
            // A wrong position can stay inaudible for a while, for instance on equal neighbouring
            // bytes, so the state is compared as well. All 32 channels are checked, since the
            // inactive ones must not move.
            for (int c = 0; c < 32; ++c) {
              const ModelChannel& m = model.mixing[c];
              const mix_channel_record& r = mix_realchannels[c];
              ASSERT_EQ(m.pos, r.pos) << "channel " << c;
              ASSERT_EQ(m.frac, r.frac) << "channel " << c;
              ASSERT_EQ(m.stepint, r.stepint) << "channel " << c;
              ASSERT_EQ(m.stepfrac, r.stepfrac) << "channel " << c;
              ASSERT_EQ(model.settings[c].retrig, mix_channels[c].retrig) << "channel " << c;
              ASSERT_EQ(model.settings[c].newperiod, mix_channels[c].newperiod) << "channel " << c;
            }
            break;
          }
        }
      }
    }
  }
  // The switch is global, and the gain examples below count on plain mixing: interpolation would
  // turn a gain of 129 on byte 1 into 126.
  sd_mix_interpolation = 0;
}

// ---------------------------------------------------------------------------------------------------------
// Worked examples.

// A channel standing still on bytes of value 1 outputs its gains directly (16-bit).
TEST(MixerGains, TableOfMasterAndChannelVolumes) {
  static int8_t ones[16];
  std::fill(std::begin(ones), std::end(ones), int8_t(1));
  // Gains are truncated separately, so the sides need not add up to mono: at 63/64/127 mono is
  // 127.5, cut to 127, and the sides are 64 and 63.5, cut to 63.
  struct Case {
    int main, volume, panning;
    int16_t mono, left, right;
  } cases[] = {
      {64, 64, 127, 129, 65, 64}, {63, 64, 127, 127, 64, 63}, {64, 32, 127, 64, 32, 32},
      {252, 64, 127, 510, 256, 254}, {64, 64, 0, 129, 129, 0}, {252, 255, 255, 2032, 0, 2032},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.main) + "/" + std::to_string(c.volume) + "/" + std::to_string(c.panning));
    sd_mix_init(44100);
    mix_setactivechannels(1);
    mix_setmainvolume(c.main);
    mix_getsample(1, ones, 8, 0, 0, 0);
    mix_selectchannel(0);
    mix_setsample(1);
    mix_setvolume(c.volume);
    mix_setpanning(c.panning);
    // A step of 0 keeps the channel on one byte, so both mixing calls see the same input and the
    // output depends on the gains alone.
    mix_setamigaperiod(0);
    int16_t out[4] = {};
    sd_mix_mono(out, 2, 1);
    EXPECT_EQ(c.mono, out[0]);
    EXPECT_EQ(c.mono, out[1]);
    sd_mix_stereo(out, 2, 1);
    EXPECT_EQ(c.left, out[0]);
    EXPECT_EQ(c.right, out[1]);
    // The third value is the left side of the second sample, which shows that the sides are
    // interleaved.
    EXPECT_EQ(c.left, out[2]);
  }
}

TEST(MixerStep, PeriodsGiveTheWorkedSteps) {
  struct Case {
    int rate, period;
    int32_t stepint;
    uint32_t stepfrac;
  } cases[] = {
      // 3546836 / (428 * 44100) = 0.18791..., 0.18791... * 2^24 = 3152670.x
      {44100, 428, 0, 3152670u << 8},
      // 3546836 / (28 * 22050) = 5.74479..., 0.74479... * 2^24 = 12495574.x
      {22050, 28, 5, 12495574u << 8},
      {44100, 0, 0, 0},
  };
  for (const Case& c : cases) {
    sd_mix_init(c.rate);
    mix_selectchannel(3);
    // Cleared first, so that the check below proves that setting a period raises the flag.
    mix_channels[3].newperiod = 0;
    mix_setamigaperiod(c.period);
    EXPECT_EQ(c.stepint, mix_channels[3].stepint) << c.period;
    EXPECT_EQ(c.stepfrac, mix_channels[3].stepfrac) << c.period;
    EXPECT_EQ(0u, mix_channels[3].stepfrac & 0xFF);
    EXPECT_EQ(1, mix_channels[3].newperiod);
  }
}

// 0xFFFFFF00 + 0x200 wraps to 0x100 and carries, so 5 + 2 becomes 8. The next addition has no
// carry and gives 10. The last one shows that the position itself wraps from its maximum to 0.
TEST(MixerSteps, LongAdditionCarriesTheFraction) {
  uint32_t pos = 5, frac = 0xFFFFFF00u, stepfrac = 0x200u;
  int32_t stepint = 2;
  long_addition(pos, frac, stepint, stepfrac);
  EXPECT_EQ(8u, pos);
  EXPECT_EQ(0x100u, frac);
  long_addition(pos, frac, stepint, stepfrac);
  EXPECT_EQ(10u, pos);
  EXPECT_EQ(0x300u, frac);
  pos = 0xFFFFFFFFu;
  stepint = 1;
  long_addition(pos, frac, stepint, stepfrac);
  EXPECT_EQ(0u, pos);
}

TEST(MixerTakeOver, PositionOnlyOnRetrigStepOnlyOnNewPeriod) {
  mix_channel_record real{}, settings{};
  int8_t byte = 0;
  // The 11 to 14 here and the 21 to 24 in settings tell which record each field came from after a
  // copy.
  real.pos = 11; real.frac = 12; real.stepint = 13; real.stepfrac = 14u << 8; real.volume = 1;
  settings.data = &byte; settings.volume = 40; settings.pos = 21; settings.frac = 22; settings.stepint = 23;
  settings.stepfrac = 24u << 8; settings.loopstart = 1; settings.loopend = 2; settings.looping = 1;
  settings.length = 3; settings.panning = 4;
  // Both flags are still 0 from the initialisation, so everything except position and step should
  // come from settings.
  mix_copychannel(&real, &settings);
  EXPECT_EQ(&byte, real.data);
  EXPECT_EQ(40, real.volume);
  EXPECT_EQ(3u, real.length);
  EXPECT_EQ(4, real.panning);
  EXPECT_EQ(1, real.looping);
  EXPECT_EQ(11u, real.pos);
  EXPECT_EQ(12u, real.frac);
  EXPECT_EQ(13, real.stepint);
  EXPECT_EQ(14u << 8, real.stepfrac);
  settings.retrig = 1;
  mix_copychannel(&real, &settings);
  EXPECT_EQ(21u, real.pos);
  EXPECT_EQ(22u, real.frac);
  EXPECT_EQ(13, real.stepint);
  EXPECT_EQ(0, settings.retrig);
  settings.newperiod = 1;
  mix_copychannel(&real, &settings);
  EXPECT_EQ(23, real.stepint);
  EXPECT_EQ(24u << 8, real.stepfrac);
  EXPECT_EQ(0, settings.newperiod);

  // A mixing call of no samples still takes over and clears the flags.
  sd_mix_init(44100);
  mix_setactivechannels(2);
  mix_selectchannel(1);
  mix_setvolume(33);
  // With a count of 0 there is nothing to write, so a null output is acceptable here. Channels 0
  // and 1 are active; channel 2 must keep its flag.
  sd_mix_mono(nullptr, 0, 1);
  EXPECT_EQ(33, mix_realchannels[1].volume);
  EXPECT_EQ(0, mix_channels[1].retrig);
  EXPECT_EQ(0, mix_channels[1].newperiod);
  EXPECT_EQ(1, mix_channels[2].retrig) << "not active";
}

TEST(MixerOperations, OffsetAndInitialState) {
  sd_mix_init(22050);
  EXPECT_EQ(22050, sd_mix_rate);
  EXPECT_EQ(127, mix_channels[5].panning);
  EXPECT_EQ(1, mix_realchannels[31].retrig);
  EXPECT_EQ(1, mix_realchannels[31].newperiod);
  static int8_t bytes[302];
  mix_getsample(7, bytes, 300, 100, 200, 1);
  mix_selectchannel(4);
  mix_setsample(7);
  // Lowered by hand so that a raised flag can only come from the offset call that follows.
  mix_channels[4].retrig = 0;
  mix_setoffset(200);  // at loopend: still looping
  EXPECT_EQ(1, mix_channels[4].looping);
  EXPECT_EQ(200u, mix_channels[4].pos);
  EXPECT_EQ(1, mix_channels[4].retrig);
  mix_channels[4].retrig = 0;
  mix_setoffset(300);  // at length: no position, but beyond loopend
  EXPECT_EQ(0, mix_channels[4].looping);
  EXPECT_EQ(200u, mix_channels[4].pos);
  EXPECT_EQ(0, mix_channels[4].retrig);
  mix_setsample(7);
  EXPECT_EQ(1, mix_channels[4].looping);
  EXPECT_EQ(200u, mix_channels[4].pos) << "a sample alone keeps the position";
}

TEST(MixerOperations, MainVolumeCeiling) {
  const int cases[][2] = {{300, 252}, {252, 252}, {251, 251}, {64, 64}, {0, 0}};
  for (const auto& c : cases) {
    mix_setmainvolume(c[0]);
    EXPECT_EQ(c[1], mix_mainvolume.load());
  }
  // The master volume is global and outlasts the test, so the value the other tests start from is
  // put back.
  mix_setmainvolume(63);
}

// The main thread may set the master volume while the audio thread mixes (the thread sanitizer watches).
TEST(MixerOperations, MainVolumeSetWhileAnotherThreadMixes) {
#ifdef JR_ONE_THREAD
  GTEST_SKIP() << "needs a second thread, which the old-ABI console build cannot start";
#endif
  static int8_t ones[16];
  std::fill(std::begin(ones), std::end(ones), int8_t(1));
  sd_mix_init(44100);
  mix_setactivechannels(1);
  mix_getsample(1, ones, 8, 0, 0, 0);
  mix_selectchannel(0);
  mix_setsample(1);
  mix_setvolume(64);
  mix_setamigaperiod(0);
  std::atomic<bool> done{false};
  bool steady = true;
  std::thread audio([&] {
    int16_t out[64];
    for (int i = 0; i < 2000; ++i) {
      sd_mix_mono(out, 64, 1);
      // One read per call: every sample of a call has the same gain, 129 at 64 or 127 at 63.
      for (int16_t v : out) steady = steady && v == out[0] && (v == 129 || v == 127);
    }
    done = true;
  });
  for (int i = 0; !done; ++i) mix_setmainvolume(i % 2 ? 64 : 63);
  audio.join();
  EXPECT_TRUE(steady);
  mix_setmainvolume(63);
}

// A one-shot of length 4 with step 1 ends at the fourth advance; where it parks depends on the mixer.
TEST(MixerParking, EachMixerHasItsOwnPlace) {
  // Four sample bytes and two beyond them. Bytes 0 and 4 hold 10 and 40, so the output itself
  // tells which parking place was used.
  static int8_t bytes[6] = {10, 1, 2, 3, 40, 50};
  struct Case {
    const char* name;
    bool stereo, interpolate;
    uint32_t park;
  } cases[] = {{"mixmono", false, false, 0}, {"imixmono", false, true, 4}, {"mixstereo", true, false, 4},
               {"imixstereo", true, true, 0}};
  for (const Case& c : cases) {
    mix_channel_record ch{};
    ch.data = bytes;
    ch.length = 4;
    ch.stepint = 1;
    ch.frac = 0;
    int32_t acc[12] = {};
    // The mixers are called directly with their gains. Interpolation uses 64 and 128 because 64 *
    // 63 * b >> 6 is exactly 63 * b, so no rounding blurs the expected values.
    if (!c.stereo && !c.interpolate) sd_c_mixmono(&ch, acc, 6, 1);
    if (!c.stereo && c.interpolate) sd_c_imixmono(&ch, acc, 6, 64);
    if (c.stereo && !c.interpolate) sd_c_mixstereo(&ch, acc, 6, 1, 2);
    if (c.stereo && c.interpolate) sd_c_imixstereo(&ch, acc, 6, 64, 128);
    EXPECT_EQ(c.park, ch.pos) << c.name;
    EXPECT_EQ(0, ch.stepint) << c.name;
    EXPECT_EQ(0u, ch.stepfrac) << c.name;
    // Reads 1, 2, 3, then the parked byte three times; interpolation at fraction 0 weighs the byte by 63/64.
    const int32_t parked = bytes[c.park];
    const int32_t expect[6] = {1, 2, 3, parked, parked, parked};
    for (int k = 0; k < 6; ++k) {
      if (c.stereo) {
        EXPECT_EQ(c.interpolate ? 63 * expect[k] : expect[k], acc[2 * k]) << c.name << " " << k;
        EXPECT_EQ(c.interpolate ? 126 * expect[k] : 2 * expect[k], acc[2 * k + 1]) << c.name << " " << k;
      } else {
        EXPECT_EQ(c.interpolate ? 63 * expect[k] : expect[k], acc[k]) << c.name << " " << k;
      }
    }
  }
}

TEST(MixerConversion, SixteenAndEightBitExamples) {
  // The values sit on both sides of each limit: 65023 and 65024 give 254 and 255 in 8 bits, -65024
  // and -65025 give 1 and 0, and 32767 and 32768 both give 32767 in 16 bits.
  const int32_t acc[] = {0, 511, 512, -1, 65023, 65024, -65024, -65025, -65536, 32767, 32768, -32768, -32769,
                         INT32_MAX, INT32_MIN, 1000};
  const int n = int(std::size(acc));
  const uint8_t eight[] = {128, 128, 129, 127, 254, 255, 1, 0, 0, 191, 192, 64, 63, 255, 0, 129};
  const int16_t sixteen[] = {0, 511, 512, -1, 32767, 32767, -32768, -32768, -32768, 32767, 32767, -32768, -32768,
                             32767, -32768, 1000};
  uint8_t out8[16];
  int16_t out16[16];
  sd_c_mono32tom8u(acc, out8, n);
  sd_c_mono32tom16i(acc, out16, n);
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(eight[i], out8[i]) << acc[i];
    EXPECT_EQ(sixteen[i], out16[i]) << acc[i];
  }
  // Overwrites the mono results, which would otherwise satisfy the stereo checks even if nothing
  // were written.
  std::fill(std::begin(out8), std::end(out8), uint8_t(7));
  std::fill(std::begin(out16), std::end(out16), int16_t(7));
  // The stereo conversions count pairs, so n / 2 covers all n accumulators.
  sd_c_stereo32tos8u(acc, out8, n / 2);
  sd_c_stereo32tos16i(acc, out16, n / 2);
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(eight[i], out8[i]) << acc[i];
    EXPECT_EQ(sixteen[i], out16[i]) << acc[i];
  }
}

TEST(MixerTable, SetFunctionsLeadTheChannelSlotsToTheMixer) {
  sd_mix_init(44100);
  sd_mix_setfunctions();
  EXPECT_EQ(&mix_getsample, sd_getsample);
  EXPECT_EQ(&mix_setmainvolume, sd_setmainvolume);
  EXPECT_EQ(&mix_setactivechannels, sd_setactivechannels);
  // Calls through the table must reach the mixer's own state: channel 2 changes, while channel 1
  // stays at volume 0.
  sd_selectchannel(2);
  sd_setvolume(17);
  sd_setpanning(200);
  sd_setamigaperiod(428);
  EXPECT_EQ(17, mix_channels[2].volume);
  EXPECT_EQ(200, mix_channels[2].panning);
  EXPECT_EQ(3152670u << 8, mix_channels[2].stepfrac);
  EXPECT_EQ(0, mix_channels[1].volume);
}

}  // namespace

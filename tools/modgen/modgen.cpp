// Builds the demo's 4-channel M.K. module from a sample list and a text score, synthesising every sample.
//
// usage: modgen INSTRUMENTS SCORE OUT.mod
//
// The output depends only on the two text files: noise comes from a fixed-seed generator of our own, and
// nothing reads the clock. The generator refuses a score that could clip the demo's mixer, jump back, or
// change the speed (see check_headroom and parse_effect).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pt.h"
#include "sd_main.h"
#include "sd_mix.h"
#include "shell_timing.h"

namespace {

// ---- constant tables ----------------------------------------------------------------------------------

// The score's notes C-1 .. B-3 are these columns of the replayer's period table (finetune 0).
constexpr int kFirstColumn = 24;
constexpr int kChannels = 4;
constexpr int kRows = 64;
constexpr int kSpeed = 6;         // ticks a row; the score may not change it
constexpr int kTickRate = shell_tick_rate;  // the demo's replayer ticks a second
constexpr int kMasterVolume = 64; // the main volume the music driver opens the mixer with
constexpr double kPi = 3.14159265358979323846;

uint16_t period_of_note(int note) { return tuning[0][kFirstColumn + note]; }

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "modgen: %s\n", what.c_str());
  std::exit(1);
}

// ---- the demo's mixer, asked rather than copied ----------------------------------------------------------

// The clock the mixer turns periods into rates with: at an output rate of 1 Hz, period 1 advances a channel
// by exactly that many bytes a sample.
double mixer_clock() {
  static int8_t silence[4] = {0, 0, 0, 0};
  sd_mix_init(1);
  mix_getsample(0, silence, 2, 0, 2, 1);
  mix_selectchannel(0);
  mix_setsample(0);
  mix_setamigaperiod(1);
  return double(mix_channels[0].stepint);
}

// The mixer's gain for every channel volume 0..64 at the driver's main volume: one output sample of a
// channel that plays bytes of value 1 is the gain itself.
std::vector<uint32_t> mixer_gains() {
  static int8_t ones[66];
  std::fill(std::begin(ones), std::end(ones), int8_t(1));
  std::vector<uint32_t> gains;
  for (int volume = 0; volume <= 64; ++volume) {
    sd_mix_init(44100);
    mix_setmainvolume(kMasterVolume);
    mix_getsample(0, ones, 64, 0, 64, 1);
    mix_selectchannel(0);
    mix_setsample(0);
    mix_setvolume(volume);
    mix_setamigaperiod(428);
    mix_setactivechannels(1);
    int16_t out[1] = {0};
    sd_mix_mono(out, 1, 1);
    gains.push_back(uint32_t(out[0]));
  }
  return gains;
}

// ---- samples ------------------------------------------------------------------------------------------

struct Instrument {
  std::string name, kind;
  std::map<std::string, std::string> kv;
  int number = 0;        // sample number 1..31
  int note = 24;         // note index an instrument hit plays (C-3 unless note= says otherwise)
  int volume = 64;       // default volume
  std::vector<int8_t> data;
  int loopstart = 0, looplen = 0;  // bytes; looplen 0 = one-shot
  int peak = 0;          // largest |byte|
};

int parse_note(const std::string& s) {
  static const char* names[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
  if (s.size() != 3 || s[2] < '1' || s[2] > '3') return -1;
  for (int i = 0; i < 12; ++i)
    if (s.compare(0, 2, names[i]) == 0) return (s[2] - '1') * 12 + i;
  return -1;
}

double rate_of_note(int note) {
  static const double clock = mixer_clock();
  return clock / period_of_note(note);
}

struct Params {
  const Instrument* inst;
  // The value of key (def when absent), which must lie in lo..hi.
  double num(const std::string& key, double def, double lo = -1e6, double hi = 1e6) const {
    auto it = inst->kv.find(key);
    if (it == inst->kv.end()) return def;
    char* end = nullptr;
    double v = std::strtod(it->second.c_str(), &end);
    if (end == it->second.c_str() || *end) fail(inst->name + ": " + key + " is not a number");
    if (!(v >= lo && v <= hi)) fail(inst->name + ": " + key + " outside " + std::to_string(lo) + ".." + std::to_string(hi));
    return v;
  }
  std::string str(const std::string& key, const std::string& def) const {
    auto it = inst->kv.find(key);
    return it == inst->kv.end() ? def : it->second;
  }
  std::vector<double> list(const std::string& key, const std::string& def) const {
    std::vector<double> out;
    std::stringstream ss(str(key, def));
    std::string item;
    while (std::getline(ss, item, ',')) out.push_back(std::strtod(item.c_str(), nullptr));
    return out;
  }
};

// xorshift32 with a fixed seed per instrument: the same noise on every run.
struct Noise {
  uint32_t s;
  explicit Noise(uint32_t seed) : s(seed ? seed : 1u) {}
  double next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return double(s) / 2147483648.0 - 1.0;
  }
};

// Two-pole filter (the usual audio cookbook forms).
struct Biquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  static Biquad make(const std::string& type, double f, double q, double rate) {
    Biquad bq;
    double w = 2 * kPi * std::min(f, rate * 0.45) / rate, c = std::cos(w), al = std::sin(w) / (2 * q);
    double a0 = 1 + al;
    if (type == "hp") {
      bq.b0 = (1 + c) / 2; bq.b1 = -(1 + c); bq.b2 = (1 + c) / 2;
    } else if (type == "lp") {
      bq.b0 = (1 - c) / 2; bq.b1 = 1 - c; bq.b2 = (1 - c) / 2;
    } else {  // band pass, peak gain 1
      bq.b0 = al; bq.b1 = 0; bq.b2 = -al;
    }
    bq.a1 = -2 * c; bq.a2 = 1 - al;
    bq.b0 /= a0; bq.b1 /= a0; bq.b2 /= a0; bq.a1 /= a0; bq.a2 /= a0;
    return bq;
  }
  double run(double x) {
    double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1; x1 = x; y2 = y1; y1 = y;
    return y;
  }
};

// Linear fade over the last few milliseconds so a one-shot ends on silence.
void fade_tail(std::vector<double>& v, double rate) {
  size_t n = std::min(v.size(), size_t(rate * 0.004));
  for (size_t i = 0; i < n; ++i) v[v.size() - 1 - i] *= double(i) / double(n);
}

// A start ramp of half a millisecond: every sample begins at exactly 0, which also keeps a finished one-shot
// silent (the demo mixer parks it on its first byte).
double start_ramp(size_t n, double rate) { return std::min(1.0, double(n) / (rate * 0.0005)); }

// Kick and tom: a sine falling in pitch, a short noise click, soft saturation.
std::vector<double> synth_kick(const Params& p, double rate, Noise& rng) {
  std::vector<double> v(size_t(p.num("len", 0.3, 0.001, 3) * rate));
  double f0 = p.num("f0", 150), f1 = p.num("f1", 45), sweep = p.num("sweep", 0.03, 1e-4, 10), decay = p.num("decay", 0.15, 1e-4, 10);
  double click = p.num("click", 0.2), drive = p.num("drive", 1.5), phase = 0;
  for (size_t n = 0; n < v.size(); ++n) {
    double t = double(n) / rate;
    double f = f1 + (f0 - f1) * std::exp(-t / sweep);
    double s = std::sin(phase) * std::exp(-t / decay) + click * rng.next() * std::exp(-t / 0.003);
    phase += 2 * kPi * f / rate;
    v[n] = std::tanh(drive * s) / std::tanh(drive) * start_ramp(n, rate);
  }
  return v;
}

// Snare: a short pitched body and high-passed noise with their own decays.
std::vector<double> synth_snare(const Params& p, double rate, Noise& rng) {
  std::vector<double> v(size_t(p.num("len", 0.25, 0.001, 3) * rate));
  double tone = p.num("tone", 190), tdec = p.num("tonedecay", 0.05, 1e-4, 10), ndec = p.num("noisedecay", 0.09, 1e-4, 10);
  double mix = p.num("noise", 0.6), phase = 0;
  Biquad hp = Biquad::make("hp", p.num("hp", 1500), 0.7, rate);
  Biquad lp = Biquad::make("lp", p.num("lp", 9000), 0.7, rate);
  for (size_t n = 0; n < v.size(); ++n) {
    double t = double(n) / rate;
    double body = std::sin(phase) * std::exp(-t / tdec);
    phase += 2 * kPi * tone * (1 + 0.5 * std::exp(-t / 0.01)) / rate;
    double noise = lp.run(hp.run(rng.next())) * std::exp(-t / ndec);
    v[n] = ((1 - mix) * body + mix * 2.5 * noise) * start_ramp(n, rate);
  }
  fade_tail(v, rate);
  return v;
}

// Hats and cymbals: noise and six detuned square waves, high-passed, with an exponential decay.
std::vector<double> synth_metal(const Params& p, double rate, Noise& rng) {
  std::vector<double> v(size_t(p.num("len", 0.1, 0.001, 3) * rate));
  static const double ratios[6] = {1.0, 1.4836, 1.8005, 2.5465, 2.6304, 3.897};
  double base = p.num("metalf", 310), metal = p.num("metal", 0.4), decay = p.num("decay", 0.03, 1e-4, 10);
  double ph[6] = {0, 0, 0, 0, 0, 0};
  Biquad hp1 = Biquad::make("hp", p.num("hp", 7000), 0.7, rate);
  Biquad hp2 = Biquad::make("hp", p.num("hp", 7000), 0.7, rate);
  for (size_t n = 0; n < v.size(); ++n) {
    double t = double(n) / rate, sq = 0;
    for (int k = 0; k < 6; ++k) {
      ph[k] = std::fmod(ph[k] + base * ratios[k] / rate, 1.0);
      sq += ph[k] < 0.5 ? 1.0 : -1.0;
    }
    double x = (1 - metal) * rng.next() + metal * sq / 6.0;
    v[n] = hp2.run(hp1.run(x)) * std::exp(-t / decay) * start_ramp(n, rate);
  }
  fade_tail(v, rate);
  return v;
}

// Hand clap: three quick noise bursts, then a band-passed tail.
std::vector<double> synth_clap(const Params& p, double rate, Noise& rng) {
  std::vector<double> v(size_t(p.num("len", 0.2, 0.001, 3) * rate));
  double decay = p.num("decay", 0.06, 1e-4, 10);
  Biquad bp = Biquad::make("bp", p.num("bp", 1200), p.num("q", 1.2), rate);
  for (size_t n = 0; n < v.size(); ++n) {
    double t = double(n) / rate, env;
    if (t < 0.03) env = std::exp(-std::fmod(t, 0.01) / 0.003);
    else env = std::exp(-(t - 0.03) / decay);
    v[n] = bp.run(rng.next()) * env * start_ramp(n, rate);
  }
  fade_tail(v, rate);
  return v;
}

// One partial of a tonal sample: `cycles` whole periods in the loop of L samples.
struct Partial {
  int64_t cycles;
  double amp, phase, freq;  // freq in Hz at the design rate, for the brightness filter
};

// Harmonic amplitudes of one cycle of the chosen wave, harmonics 1..count (index 0 unused).
std::vector<std::pair<double, double>> wave_harmonics(const Params& p, int count) {
  std::string wave = p.str("wave", "saw");
  std::vector<std::pair<double, double>> h(size_t(count) + 1, {0.0, 0.0});  // (sin, cos) amplitudes
  if (wave == "dist") {
    // Overdriven wave: measure the harmonics of tanh(drive * shape) over one finely sampled cycle.
    constexpr int M = 4096;
    double drive = p.num("drive", 3.0), sub = p.num("sub", 0.5);
    std::vector<double> cyc(M);
    for (int i = 0; i < M; ++i) {
      double th = 2 * kPi * i / M;
      cyc[size_t(i)] = std::tanh(drive * ((1.0 - 2.0 * i / M) * 0.7 + sub * std::sin(th)));
    }
    for (int k = 1; k <= count; ++k) {
      double s = 0, c = 0;
      for (int i = 0; i < M; ++i) {
        double th = 2 * kPi * double(k) * i / M;
        s += cyc[size_t(i)] * std::sin(th);
        c += cyc[size_t(i)] * std::cos(th);
      }
      h[size_t(k)] = {2 * s / M, 2 * c / M};
    }
    return h;
  }
  double width = p.num("width", 0.5), tilt = p.num("tilt", 0.0);
  for (int k = 1; k <= count; ++k) {
    double a = 0;
    if (wave == "saw") a = 1.0 / k;
    else if (wave == "pulse") a = std::sin(kPi * k * width) / k;
    else if (wave == "tri") a = (k % 2) ? ((k / 2) % 2 ? -1.0 : 1.0) / (double(k) * k) : 0.0;
    else if (wave == "sine") a = k == 1 ? 1.0 : 0.0;
    else if (wave == "organ") a = (k == 1 || k == 2 || k == 3 || k == 4 || k == 6 || k == 8) ? 1.0 / std::sqrt(k) : 0.0;
    else fail("unknown wave " + wave);
    h[size_t(k)] = {a * std::pow(double(k), -tilt), 0.0};
  }
  return h;
}

// Tonal samples: chords of band-limited waves whose every partial has a whole number of cycles in the loop,
// so the loop is seamless by construction. A brightness filter and the level fall from their attack values
// to their sustain values, reaching them exactly where the loop begins (or decaying to silence for a one-shot).
std::vector<double> synth_tone(const Params& p, double rate, Noise& rng, int& loopstart, int& looplen) {
  int cycle = int(p.num("cycle", 64, 4, 4096)), per_loop = int(p.num("cycles", 1, 1, 1024));
  int64_t L = int64_t(cycle) * per_loop;
  if (L % 4 || L > 65536) fail(p.inst->name + ": cycle x cycles must be a multiple of 4 up to 65536");
  std::vector<double> chord = p.list("chord", "0");
  int detune = int(p.num("detune", 0, 0, 64));
  double formant = p.num("formant", 0), fgain = p.num("fgain", 0), fbw = p.num("fbw", 400);
  bool random_phase = p.num("rphase", 0) != 0;
  double root = rate / cycle;
  int harmonics = int(0.45 * rate / root);
  auto shape = wave_harmonics(p, harmonics);
  std::vector<Partial> parts;
  for (double st : chord) {
    if (!(st >= -24 && st <= 36)) fail(p.inst->name + ": chord notes lie within -24..36 semitones");
    int64_t c0 = std::llround(per_loop * std::pow(2.0, st / 12.0));
    for (int copy = 0; copy <= (detune ? 1 : 0); ++copy) {
      int64_t c = c0 + copy * detune;
      double base_phase = random_phase ? rng.next() * kPi : 0.0;
      for (int k = 1; k <= harmonics; ++k) {
        double f = root * double(c) * k / per_loop;
        if (f > 0.45 * rate) break;
        auto [as, ac] = shape[size_t(k)];
        double amp = std::hypot(as, ac);
        if (amp < 1e-6) continue;
        if (formant > 0) amp *= 1 + fgain * std::exp(-std::pow((f - formant) / fbw, 2));
        double ph = std::atan2(ac, as) + (random_phase ? base_phase * k : 0.0);
        parts.push_back({c * k, amp, ph, f});
      }
    }
  }
  bool oneshot = p.num("oneshot", 0) != 0;
  double attack = p.num("attack", 0.002), decay = p.num("decay", 0.2, 1e-4, 10), sus = p.num("sus", 0.5);
  double cut0 = p.num("cut0", 20000, 10, 1e5), cut1 = p.num("cut1", 20000, 10, 1e5), cdecay = p.num("cdecay", decay, 1e-4, 10);
  size_t total;
  if (oneshot) {
    total = size_t(p.num("len", 0.5, 0.001, 3) * rate);
    loopstart = 0;
    looplen = 0;
  } else {
    loopstart = int(p.num("hold", 0.1, 0, 2) * rate) & ~1;
    looplen = int(L);
    total = size_t(loopstart) + size_t(L) + 2;  // two bytes of the loop's continuation: the mixer reads one
  }
  std::vector<double> sine(static_cast<size_t>(L));
  for (int64_t i = 0; i < L; ++i) sine[size_t(i)] = std::sin(2 * kPi * double(i) / double(L));
  std::vector<double> weight(parts.size());
  std::vector<int64_t> offset(parts.size());
  for (size_t i = 0; i < parts.size(); ++i) offset[i] = std::llround(parts[i].phase / (2 * kPi) * double(L));
  std::vector<double> v(total);
  for (size_t n = 0; n < total; ++n) {
    double t = double(n) / rate, g, amp;
    if (oneshot) {
      g = std::exp(-t / cdecay);
      amp = std::exp(-t / decay);
    } else {
      double T = double(loopstart) / rate;
      g = n < size_t(loopstart) ? (std::exp(-t / decay) - std::exp(-T / decay)) / (1 - std::exp(-T / decay)) : 0.0;
      amp = sus + (1 - sus) * g;
    }
    amp *= attack > 0 ? std::min(1.0, t / attack) : 1.0;
    if (n % 32 == 0 || n == size_t(loopstart)) {
      double cut = cut1 + (cut0 - cut1) * g;
      for (size_t i = 0; i < parts.size(); ++i) weight[i] = parts[i].amp / std::sqrt(1 + std::pow(parts[i].freq / cut, 4));
    }
    double s = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
      int64_t idx = ((parts[i].cycles * int64_t(n) + offset[i]) % L + L) % L;
      s += weight[i] * sine[size_t(idx)];
    }
    v[n] = s * amp;
  }
  if (oneshot) fade_tail(v, rate);
  return v;
}

// Bell and electric piano: two-operator FM with whole-number ratios, so the settled tone loops on one cycle.
std::vector<double> synth_fm(const Params& p, double rate, int& loopstart, int& looplen) {
  int cycle = int(p.num("cycle", 64, 4, 4096));
  int ratio = int(p.num("ratio", 1, 1, 16));
  double i0 = p.num("index0", 3), i1 = p.num("index1", 0.5), decay = p.num("decay", 0.3, 1e-4, 10), sus = p.num("sus", 0.3);
  loopstart = int(p.num("hold", 0.5, 0, 2) * rate) & ~1;
  looplen = cycle;
  size_t total = size_t(loopstart) + size_t(cycle) + 2;
  std::vector<double> v(total);
  double T = double(loopstart) / rate;
  for (size_t n = 0; n < total; ++n) {
    double t = double(n) / rate;
    double g = n < size_t(loopstart) ? (std::exp(-t / decay) - std::exp(-T / decay)) / (1 - std::exp(-T / decay)) : 0.0;
    double index = i1 + (i0 - i1) * g;
    double thc = 2 * kPi * double(n % size_t(cycle)) / cycle;
    double thm = 2 * kPi * double((n * size_t(ratio)) % size_t(cycle)) / cycle;
    v[n] = std::sin(thc + index * std::sin(thm)) * (sus + (1 - sus) * g) * std::min(1.0, t / 0.002);
  }
  return v;
}

std::vector<double> synth_raw(const Instrument& in, const std::vector<Instrument>& all, double rate, int& ls, int& ll);

// A sum of earlier instruments played at this one's rate (kick and snare on one channel, for example).
std::vector<double> synth_mix(const Params& p, const std::vector<Instrument>& all, double rate) {
  std::stringstream ss(p.str("parts", ""));
  std::vector<double> gains = p.list("gains", "1,1,1,1");
  std::vector<double> sum;
  std::string name;
  size_t k = 0;
  while (std::getline(ss, name, ',')) {
    auto it = std::find_if(all.begin(), all.end(), [&](const Instrument& i) { return i.name == name; });
    if (it == all.end() || it->number >= p.inst->number) fail(p.inst->name + ": unknown or later part " + name);
    int ls = 0, ll = 0;
    std::vector<double> part = synth_raw(*it, all, rate, ls, ll);
    if (ll) fail(p.inst->name + ": a mix takes one-shots only");
    double peak = 1e-9;
    for (double x : part) peak = std::max(peak, std::fabs(x));
    if (part.size() > sum.size()) sum.resize(part.size(), 0.0);
    for (size_t i = 0; i < part.size(); ++i) sum[i] += part[i] / peak * (k < gains.size() ? gains[k] : 1.0);
    ++k;
  }
  return sum;
}

std::vector<double> synth_raw(const Instrument& in, const std::vector<Instrument>& all, double rate, int& ls, int& ll) {
  Params p{&in};
  Noise rng(uint32_t(p.num("seed", 1000 + in.number, 0, 4294967295.0)));
  ls = ll = 0;
  if (in.kind == "kick") return synth_kick(p, rate, rng);
  if (in.kind == "snare") return synth_snare(p, rate, rng);
  if (in.kind == "metal") return synth_metal(p, rate, rng);
  if (in.kind == "clap") return synth_clap(p, rate, rng);
  if (in.kind == "tone") return synth_tone(p, rate, rng, ls, ll);
  if (in.kind == "fm") return synth_fm(p, rate, ls, ll);
  if (in.kind == "mix") return synth_mix(p, all, rate);
  fail(in.name + ": unknown kind " + in.kind);
}

// Synthesises, scales to the instrument's peak level and stores signed 8-bit bytes, length even.
void build_sample(Instrument& in, const std::vector<Instrument>& all) {
  Params p{&in};
  int ref = parse_note(p.str("ref", p.str("note", "C-3")));
  if (ref < 0) fail(in.name + ": bad ref note");
  double rate = rate_of_note(ref);
  int ls = 0, ll = 0;
  std::vector<double> v = synth_raw(in, all, rate, ls, ll);
  if (v.size() % 2) v.push_back(0.0);
  double peak = 1e-9;
  for (double x : v) peak = std::max(peak, std::fabs(x));
  double scale = 127.0 * p.num("level", 1.0, 0.01, 1.0) / peak;
  in.data.resize(v.size());
  in.peak = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    long q = std::lround(v[i] * scale);
    q = std::clamp(q, -127L, 127L);
    in.data[i] = int8_t(q);
    in.peak = std::max(in.peak, int(std::labs(q)));
  }
  in.loopstart = ls;
  in.looplen = ll;
  if (in.data.size() > 131070) fail(in.name + ": sample longer than 65535 words");
  if (ll) {
    if (ls % 2 || ll % 2 || size_t(ls + ll) + 2 > in.data.size()) fail(in.name + ": loop outside the sample");
    // The loop must continue seamlessly into the byte after it, which the demo mixer plays.
    if (in.data[size_t(ls + ll)] != in.data[size_t(ls)] || in.data[size_t(ls + ll + 1)] != in.data[size_t(ls + 1)])
      fail(in.name + ": loop is not periodic");
  } else if (in.data[0] != 0) {
    fail(in.name + ": a one-shot must start at 0");
  }
}

std::vector<std::string> read_lines(const std::string& path) {
  std::ifstream f(path);
  if (!f) fail("cannot read " + path);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(f, line)) {
    // A comment starts with '#' at the start of a word, so notes such as F#2 keep theirs.
    for (size_t i = 0; i < line.size(); ++i)
      if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
        line.erase(i);
        break;
      }
    lines.push_back(line);
  }
  return lines;
}

// Instrument list: "name kind key=value ..." per line, sample numbers in order of the lines.
std::vector<Instrument> read_instruments(const std::string& path) {
  std::vector<Instrument> list;
  for (const std::string& line : read_lines(path)) {
    std::stringstream ss(line);
    Instrument in;
    if (!(ss >> in.name >> in.kind)) continue;
    std::string kv;
    while (ss >> kv) {
      size_t eq = kv.find('=');
      if (eq == std::string::npos) fail(in.name + ": expected key=value, got " + kv);
      in.kv[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    in.number = int(list.size()) + 1;
    if (in.number > 31) fail("more than 31 instruments");
    Params p{&in};
    in.volume = int(p.num("vol", 64, 0, 64));
    in.note = parse_note(p.str("note", p.str("ref", "C-3")));
    if (in.note < 0) fail(in.name + ": bad note");
    list.push_back(in);
  }
  for (Instrument& in : list) build_sample(in, list);
  return list;
}

// ---- score --------------------------------------------------------------------------------------------

struct Cell {
  int inst = 0;   // 0 none
  int note = -1;  // 0..35 or -1
  int cmd = 0, par = 0;
  bool fixed = false;  // an instrument hit: transposition leaves it alone
};
using Track = std::vector<Cell>;

struct Pattern {
  std::string name;
  int rows = kRows;
  Track ch[kChannels];
  int number = -1;
};

std::vector<std::string> tokenize(const std::string& path) {
  std::vector<std::string> toks;
  for (const std::string& line : read_lines(path)) {
    std::string cur;
    for (char c : line) {
      if (c == '{' || c == '}' || c == '|') {
        if (!cur.empty()) toks.push_back(cur);
        cur.clear();
        toks.push_back(std::string(1, c));
      } else if (c == ' ' || c == '\t' || c == '\r') {
        if (!cur.empty()) toks.push_back(cur);
        cur.clear();
      } else {
        cur += c;
      }
    }
    if (!cur.empty()) toks.push_back(cur);
  }
  return toks;
}

// Effects as three hex digits. The score may not jump, loop, delay patterns, change the speed or use tremolo:
// that keeps the song a straight line of 6-tick rows whose volumes the headroom check can follow.
void parse_effect(const std::string& fx, Cell& c, const std::string& where) {
  if (fx.size() != 3) fail(where + ": effect must be three hex digits: " + fx);
  char* end = nullptr;
  long v = std::strtol(fx.c_str(), &end, 16);
  if (*end) fail(where + ": bad effect " + fx);
  c.cmd = int(v >> 8);
  c.par = int(v & 0xFF);
  int sub = c.par >> 4;
  if (c.cmd == 0x7 || c.cmd == 0xB || c.cmd == 0xD || c.cmd == 0xF || (c.cmd == 0xE && (sub == 6 || sub == 0xE)))
    fail(where + ": effect " + fx + " is not allowed in the score");
  if (c.cmd == 0xC && c.par > 64) fail(where + ": volume above 64");
}

const Instrument* find_inst(const std::vector<Instrument>& insts, const std::string& name) {
  for (const Instrument& i : insts)
    if (i.name == name) return &i;
  return nullptr;
}

Track parse_track(const std::vector<std::string>& toks, size_t& i, const std::vector<Instrument>& insts,
                  const std::string& name) {
  Track t;
  int cur = 0;
  for (; i < toks.size() && toks[i] != "}"; ++i) {
    const std::string& tok = toks[i];
    std::string where = "track " + name + " token " + tok;
    if (tok[0] == '@') {
      if (tok == "@-") { cur = 0; continue; }
      const Instrument* in = find_inst(insts, tok.substr(1));
      if (!in) fail(where + ": unknown instrument");
      cur = in->number;
      continue;
    }
    if (tok[0] == '.') {
      int n = tok.size() > 1 ? std::atoi(tok.c_str() + 1) : 1;
      if (n <= 0) fail(where + ": bad rest");
      t.insert(t.end(), size_t(n), Cell{});
      continue;
    }
    Cell c;
    size_t colon = tok.find(':');
    std::string head = tok.substr(0, colon);
    if (colon != std::string::npos) parse_effect(tok.substr(colon + 1), c, where);
    if (head.empty()) {
    } else if (head == "^") {
      if (c.cmd || c.par) fail(where + ": a cut takes no effect");
      c.cmd = 0xC;
      c.par = 0;
    } else if (int note = parse_note(head.substr(0, 3)); note >= 0) {
      c.note = note;
      c.inst = cur;
      if (head.size() > 3) {
        if (head[3] != '/') fail(where + ": bad note");
        std::string over = head.substr(4);
        if (over == "-") c.inst = 0;
        else if (const Instrument* in = find_inst(insts, over)) c.inst = in->number;
        else fail(where + ": unknown instrument");
      }
    } else if (const Instrument* in = find_inst(insts, head)) {
      c.inst = in->number;
      c.note = in->note;
      c.fixed = true;
    } else {
      fail(where + ": neither note nor instrument");
    }
    t.push_back(c);
  }
  if (i >= toks.size()) fail("track " + name + " is not closed");
  return t;
}

struct Score {
  std::map<std::string, Track> tracks;
  std::map<std::string, Pattern> patterns;
  std::vector<std::string> order;
};

// Pattern item: _N (N empty rows), or TRACK, TRACK+n / TRACK-n (transposed by n semitones), each with *k.
Track expand_item(const Score& sc, const std::string& item, const std::string& where) {
  if (item[0] == '_') {
    int n = std::atoi(item.c_str() + 1);
    if (n <= 0) fail(where + ": bad rest " + item);
    return Track(size_t(n));
  }
  size_t star = item.find('*');
  int times = star == std::string::npos ? 1 : std::atoi(item.c_str() + star + 1);
  std::string base = item.substr(0, star);
  size_t sign = base.find_first_of("+-");
  int transpose = sign == std::string::npos ? 0 : std::atoi(base.c_str() + sign);
  std::string name = base.substr(0, sign);
  auto it = sc.tracks.find(name);
  if (it == sc.tracks.end() || times <= 0) fail(where + ": unknown track " + item);
  Track out;
  for (int k = 0; k < times; ++k)
    for (Cell c : it->second) {
      if (c.note >= 0 && !c.fixed) {
        c.note += transpose;
        if (c.note < 0 || c.note > 35) fail(where + ": " + item + " transposes a note out of range");
      }
      out.push_back(c);
    }
  return out;
}

Score read_score(const std::string& path, const std::vector<Instrument>& insts) {
  Score sc;
  std::vector<std::string> toks = tokenize(path);
  for (size_t i = 0; i < toks.size(); ++i) {
    const std::string& kw = toks[i];
    if (kw == "track") {
      if (i + 2 >= toks.size() || toks[i + 2] != "{") fail("track: expected NAME {");
      std::string name = toks[i + 1];
      if (sc.tracks.count(name)) fail("track " + name + " defined twice");
      i += 3;
      sc.tracks[name] = parse_track(toks, i, insts, name);
    } else if (kw == "pattern") {
      Pattern pat;
      pat.name = toks.at(i + 1);
      i += 2;
      if (i < toks.size() && toks[i].rfind("rows=", 0) == 0) pat.rows = std::atoi(toks[i++].c_str() + 5);
      if (pat.rows < 1 || pat.rows > kRows) fail("pattern " + pat.name + ": bad rows");
      if (i >= toks.size() || toks[i] != "{") fail("pattern " + pat.name + ": expected {");
      int ch = 0;
      for (++i; i < toks.size() && toks[i] != "}"; ++i) {
        if (toks[i] == "|") {
          if (++ch >= kChannels) fail("pattern " + pat.name + ": more than 4 channels");
          continue;
        }
        Track part = expand_item(sc, toks[i], "pattern " + pat.name);
        pat.ch[ch].insert(pat.ch[ch].end(), part.begin(), part.end());
      }
      if (ch != kChannels - 1) fail("pattern " + pat.name + ": needs 4 channels");
      for (int c = 0; c < kChannels; ++c)
        if (int(pat.ch[c].size()) != pat.rows)
          fail("pattern " + pat.name + " channel " + std::to_string(c) + " has " + std::to_string(pat.ch[c].size()) +
               " rows, not " + std::to_string(pat.rows));
      if (sc.patterns.count(pat.name)) fail("pattern " + pat.name + " defined twice");
      sc.patterns[pat.name] = pat;
    } else if (kw == "order") {
      if (i + 1 >= toks.size() || toks[i + 1] != "{") fail("order: expected {");
      for (i += 2; i < toks.size() && toks[i] != "}"; ++i) {
        if (!sc.patterns.count(toks[i])) fail("order: unknown pattern " + toks[i]);
        sc.order.push_back(toks[i]);
      }
    } else {
      fail("unexpected " + kw);
    }
  }
  if (sc.order.empty() || sc.order.size() > 128) fail("order must hold 1..128 positions");
  for (size_t p = 0; p + 1 < sc.order.size(); ++p)
    if (sc.patterns[sc.order[p]].rows != kRows) fail("only the last position may be a short pattern");
  return sc;
}

// ---- checks -------------------------------------------------------------------------------------------

// Two rules that keep the demo's replayer and mixer sounding like other players:
// - effects that send periods (arpeggio, slides, portamento, vibrato, fine slides) only on looping samples:
//   the demo's mixer restarts a finished one-shot from its start when a period arrives without a note;
// - a vibrato or arpeggio runs until the next note, slide or cut: the demo's replayer leaves the last bent
//   period in place on a row without an effect, where other players go back to the note.
void check_pitch(const Cell& c, const std::vector<Instrument>& insts, int ch, int sample, bool& bent,
                 const std::string& where) {
  int x = c.par >> 4;
  bool sends_period = (c.cmd == 0 && c.par) || (c.cmd >= 1 && c.cmd <= 6) || (c.cmd == 0xE && (x == 1 || x == 2));
  int now = c.inst ? c.inst : sample;
  if (sends_period && (now == 0 || insts[size_t(now - 1)].looplen == 0))
    fail(where + " channel " + std::to_string(ch) + ": pitch effect on a one-shot sample");
  bool modulates = (c.cmd == 0 && c.par) || c.cmd == 4 || c.cmd == 6;
  bool resets = c.note >= 0 || (c.cmd >= 1 && c.cmd <= 3) || c.cmd == 5 || (c.cmd == 0xC && c.par == 0) ||
                (c.cmd == 0xE && x == 0xC);
  if (bent && !modulates && !resets)
    fail(where + " channel " + std::to_string(ch) + ": the pitch would rest on a vibrato or arpeggio value");
  bent = modulates || (bent && !resets);
}

void check_pitches(const Score& sc, const std::vector<Instrument>& insts) {
  int sample[kChannels] = {0, 0, 0, 0};
  bool bent[kChannels] = {false, false, false, false};
  for (const std::string& name : sc.order) {
    const Pattern& pat = sc.patterns.at(name);
    for (int row = 0; row < pat.rows; ++row)
      for (int ch = 0; ch < kChannels; ++ch) {
        const Cell& c = pat.ch[ch][size_t(row)];
        check_pitch(c, insts, ch, sample[ch], bent[ch], pat.name + " row " + std::to_string(row));
        if (c.inst) sample[ch] = c.inst;
      }
  }
}

// Plays the module through the demo's replayer into the demo's mixer and bounds the mix on every tick: the
// sum over channels of (largest |byte| of the sample the mixer plays) x (the mixer's gain for the channel's
// volume) must stay within 16 bits, so the mixer never clamps at any output rate or sample phase. Returns the
// largest sum seen for each position.
std::vector<uint32_t> check_headroom(const Score& sc, const std::vector<Instrument>& insts, std::vector<uint8_t> image) {
  const std::vector<uint32_t> gains = mixer_gains();
  image.resize(image.size() + 2);  // the replayer may read two bytes past the last sample
  sd_mix_init(44100);
  sd_mix_setfunctions();
  sd_setmainvolume(kMasterVolume);
  if (!pt_takemod(image.data(), int32_t(image.size() - 2))) fail(std::string("the replayer refuses the module: ") + pt_errorstr);
  pt_init();
  // The samples close the image, in order; a channel's data points at the start of the one it plays.
  std::map<const int8_t*, uint32_t> peaks;
  size_t start = image.size() - 2;
  for (const Instrument& in : insts) start -= in.data.size();
  for (const Instrument& in : insts) {
    peaks[reinterpret_cast<const int8_t*>(image.data() + start)] = uint32_t(in.peak);
    start += in.data.size();
  }
  std::vector<uint32_t> worst;
  for (size_t pos = 0; pos < sc.order.size(); ++pos) {
    const Pattern& pat = sc.patterns.at(sc.order[pos]);
    uint32_t w = 0;
    for (int row = 0; row < pat.rows; ++row) {
      for (int tick = 0; tick < kSpeed; ++tick) {
        pt_play();
        uint32_t sum = 0;
        for (int ch = 0; ch < pt_channels; ++ch) {
          const mix_channel_record& c = mix_channels[ch];
          if (c.data && c.length && c.volume > 0) {
            auto peak = peaks.find(c.data);
            if (peak == peaks.end()) fail("the mixer plays data that is no sample's start");
            sum += peak->second * gains[size_t(c.volume)];
          }
        }
        w = std::max(w, sum);
        if (sum > 32767)
          fail("position " + std::to_string(pos) + " (" + pat.name + ") row " + std::to_string(row) + " tick " +
               std::to_string(tick) + ": channels may sum to " + std::to_string(sum) + ", above 32767");
      }
    }
    worst.push_back(w);
  }
  return worst;
}

// ---- output -------------------------------------------------------------------------------------------

void put16(std::vector<uint8_t>& out, int v) {
  out.push_back(uint8_t((v >> 8) & 0xFF));
  out.push_back(uint8_t(v & 0xFF));
}

void put_text(std::vector<uint8_t>& out, const std::string& s, size_t n) {
  for (size_t i = 0; i < n; ++i) out.push_back(i < s.size() ? uint8_t(s[i]) : 0);
}

std::vector<uint8_t> build_module(Score& sc, const std::vector<Instrument>& insts) {
  std::vector<const Pattern*> numbered;
  for (const std::string& name : sc.order) {
    Pattern& pat = sc.patterns[name];
    if (pat.number < 0) {
      pat.number = int(numbered.size());
      numbered.push_back(&pat);
    }
  }
  for (const auto& [name, pat] : sc.patterns)
    if (pat.number < 0) std::fprintf(stderr, "modgen: pattern %s is not in the order\n", name.c_str());
  if (numbered.size() > 64) fail("more than 64 patterns");

  std::vector<uint8_t> out;
  put_text(out, "da zoot", 20);
  for (int s = 1; s <= 31; ++s) {
    if (s <= int(insts.size())) {
      const Instrument& in = insts[size_t(s - 1)];
      put_text(out, in.name, 22);
      put16(out, int(in.data.size() / 2));
      out.push_back(0);  // finetune
      out.push_back(uint8_t(in.volume));
      put16(out, in.looplen ? in.loopstart / 2 : 0);
      put16(out, in.looplen ? in.looplen / 2 : 1);
    } else {
      put_text(out, "", 22);
      put16(out, 0);
      out.push_back(0);
      out.push_back(0);
      put16(out, 0);
      put16(out, 1);
    }
  }
  out.push_back(uint8_t(sc.order.size()));
  out.push_back(127);
  for (size_t p = 0; p < 128; ++p) out.push_back(p < sc.order.size() ? uint8_t(sc.patterns[sc.order[p]].number) : 0);
  put_text(out, "M.K.", 4);
  for (const Pattern* pat : numbered) {
    for (int row = 0; row < kRows; ++row) {
      for (int ch = 0; ch < kChannels; ++ch) {
        Cell c = row < pat->rows ? pat->ch[ch][size_t(row)] : Cell{};
        int period = c.note >= 0 ? period_of_note(c.note) : 0;
        out.push_back(uint8_t((c.inst & 0xF0) | (period >> 8)));
        out.push_back(uint8_t(period & 0xFF));
        out.push_back(uint8_t(((c.inst & 0x0F) << 4) | c.cmd));
        out.push_back(uint8_t(c.par));
      }
    }
  }
  for (const Instrument& in : insts)
    for (int8_t b : in.data) out.push_back(uint8_t(b));
  return out;
}

// A short pattern ends the song: a pattern break on its last row, on the first channel with no effect there.
void end_short_pattern(Score& sc) {
  Pattern& pat = sc.patterns[sc.order.back()];
  if (pat.rows == kRows) return;
  for (int ch = 0; ch < kChannels; ++ch) {
    Cell& c = pat.ch[ch][size_t(pat.rows - 1)];
    if (c.cmd == 0 && c.par == 0) {
      c.cmd = 0xD;
      return;
    }
  }
  fail("the last row of the short pattern has no free effect column");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: modgen INSTRUMENTS SCORE OUT.mod\n");
    return 2;
  }
  std::vector<Instrument> insts = read_instruments(argv[1]);
  Score sc = read_score(argv[2], insts);
  check_pitches(sc, insts);
  end_short_pattern(sc);
  std::vector<uint8_t> mod = build_module(sc, insts);
  std::vector<uint32_t> worst = check_headroom(sc, insts, mod);
  std::ofstream f(argv[3], std::ios::binary);
  f.write(reinterpret_cast<const char*>(mod.data()), std::streamsize(mod.size()));
  if (!f) fail(std::string("cannot write ") + argv[3]);

  int rows = 0;
  std::printf("samples:\n");
  for (const Instrument& in : insts)
    std::printf("  %2d %-10s %6zu bytes  loop %6d+%-6d vol %2d peak %3d\n", in.number, in.name.c_str(), in.data.size(),
                in.loopstart, in.looplen, in.volume, in.peak);
  std::printf("positions:\n");
  for (size_t p = 0; p < sc.order.size(); ++p) {
    const Pattern& pat = sc.patterns[sc.order[p]];
    rows += pat.rows;
    std::printf("  %2zu %-12s pattern %2d rows %2d  worst channel sum %5u\n", p, pat.name.c_str(), pat.number, pat.rows,
                worst[p]);
  }
  int ticks = rows * kSpeed;
  std::printf("%zu positions, %zu bytes, %d rows, %d ticks = %.2f s at %d ticks/s\n", sc.order.size(), mod.size(), rows,
              ticks, double(ticks) / kTickRate, kTickRate);
  return 0;
}

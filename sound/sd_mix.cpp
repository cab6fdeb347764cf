// The software mixer: channel settings, their take-over at each mixing call, the resampling loops and the
// conversion of the 32-bit sums into 16-bit or 8-bit output.
#include "sd_mix.h"
#include "sd_mix_internal.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sd_main.h"

// Amiga clock constant that turns a period into a playback rate in bytes a second.
constexpr int32_t amiga_clock = 3546836;
constexpr int32_t main_volume_ceiling = 252;  // four times the driver's 1.0 (63); the sums stay far below 2^31
// The step's fraction is 24 bits stored in the top of the word, so its carry is the word's carry.
constexpr int fraction_bits = 24;
constexpr int weight_shift = 26;    // the interpolation weight is the top 6 bits of the position's fraction
constexpr int position_shift = 32;  // positions and steps are 32.32
// The plain mono path writes a channel as changes while its step is below three quarters (this fraction,
// with no whole part): a byte then lasts four samples in three or more, and one change a byte costs less
// than one add a sample.
constexpr uint32_t changes_below_step = 0xC0000000u;
constexpr int mix_max_samples = 32;
constexpr int mix_buffer_words = 20480;  // accumulators of one mixing call: 20480 mono samples, 10240 frames
// The 8-bit output sits one bit lower than the 16-bit output (9, not 8): four channels at full scale
// (4 x 127 x 127) then just fit the byte, where a shift of 8 would clip two.
constexpr int eight_bit_shift = 9;

// Machines without the vector forms (the console's ARM among them) take loop shapes that suit a conditional
// add and a plain word store: a carry tested on its own, a quotient by multiplication. With SSE2 the compiler
// vectorises the branch-free forms, which then count fewer instructions. The changes go out two bytes a
// round without vectors; with SSE2 their gained differences are taken sixteen bytes a vector beforehand,
// and a looping channel's call is one stretch whose bytes wrap (change_looped). The interpolating mono
// mixer takes eight samples a vector there (interpolate_blocks).
#if defined(__SSE2__)
constexpr bool scalar_loops = false;
#else
constexpr bool scalar_loops = true;
#endif

// One registered sample. data is not owned; it points into the module image.
struct mix_sample_record {
  int8_t* data;
  uint32_t length;
  uint32_t loopstart;
  uint32_t loopend;  // index of the first byte after the loop
  int looping;
};

mix_channel_record mix_channels[mix_max_channels];
mix_channel_record mix_realchannels[mix_max_channels];
int sd_mix_rate = 44100;
int sd_mix_interpolation = 0;
std::atomic<int> mix_mainvolume{63};

static mix_sample_record mix_samples[mix_max_samples];
static mix_channel_record* curchan = nullptr;
static int mix_activechannels = 4;
static int32_t mix_buffer32[mix_buffer_words];
// The plain mono path's sums as changes from one sample to the next; all zero between mixing calls.
static int32_t mix_changes32[mix_buffer_words];
// The gained changes of whole passes through a looping channel's loop, for loops of up to this many bytes.
constexpr uint32_t mix_loop_changes = 1024;
alignas(16) static int32_t mix_loop_diffs32[mix_loop_changes];
#if defined(__SSE2__)
// The gained changes of a stretch of bytes, taken this many at a time.
constexpr int mix_diff_words = 1024;
alignas(16) static int32_t mix_diffs32[mix_diff_words];
#endif

// Both flags start set, so the first take-over copies the position and the step as well.
static void sd_mix_initchannel(mix_channel_record* ch) {
  *ch = mix_channel_record{};
  ch->panning = 127;
  ch->newperiod = 1;
  ch->retrig = 1;
}

static void sd_mix_initsample(mix_sample_record* s) { *s = mix_sample_record{}; }

// The 32.32 position and step as single 64-bit words: adding them is long_addition exactly, since the carry
// out of the fraction goes into the whole part and the whole part wraps at 2^32.
static inline uint64_t join(uint32_t whole, uint32_t fraction) {
  return (static_cast<uint64_t>(whole) << position_shift) | fraction;
}
static inline uint32_t whole_of(uint64_t v) { return static_cast<uint32_t>(v >> position_shift); }
static inline uint32_t fraction_of(uint64_t v) { return static_cast<uint32_t>(v); }

// What one output sample adds for a channel whose position is the byte at `at` with fraction frac. The two
// interpolation weights add up to 63, not 64, and each product is shifted on its own: a 6-bit weight is the
// top of the fraction as it stands, and the level 1/64 below the plain mixers is part of the interpolated sound.
template <bool interpolate>
static inline int32_t contribution(const int8_t* at, uint32_t frac, int32_t gain) {
  if constexpr (interpolate) {
    // gain * (63 - w) * at[0] is 63 * y - w * y with y the gained byte: the same integers, a multiply fewer.
    const int32_t w = static_cast<int32_t>(frac >> weight_shift);
    const int32_t x = gain * at[1], y = gain * at[0];
    return ((w * x) >> 6) + ((63 * y - w * y) >> 6);
  } else {
    return gain * at[0];
  }
}

// The first channel of a mixing call stores its values, so the accumulators need no clearing beforehand.
template <bool store>
static inline void put(int32_t* acc, int32_t v) {
  if constexpr (store)
    *acc = v;
  else
    *acc += v;
}

template <bool interpolate, bool stereo, bool store>
static inline void add_sample(int32_t* acc, const int8_t* at, uint32_t frac, int32_t g0, int32_t g1) {
  put<store>(acc, contribution<interpolate>(at, frac, g0));
  if constexpr (stereo) put<store>(acc + 1, contribution<interpolate>(at, frac, g1));
}

#if defined(__SSE2__)
// The interpolating mono mixer eight samples at a time, at steps below one byte: the position's advance
// stays scalar (an add and an add-with-carry a sample) and takes the two bytes under each sample as one
// word into a vector; the weights come from four fractions a vector. Per sample, in 16-bit halves of one
// 32-bit lane: the bytes (b0, b1) times the weights (63 - w, w) give (63 - w) * b0 and w * b1 exactly
// (at most 63 * 128), and one multiply-add each with (gain, 0) and (0, gain) gives the two products of the
// gained bytes, each then shifted on its own. Gives how many samples it mixed (a multiple of eight), with at
// and f moved past them; a gain beyond 16 bits leaves every sample to the scalar loop.
template <bool store>
static inline int interpolate_blocks(int32_t* acc, const int8_t*& at, uint32_t& f, uint32_t sf, int run,
                                     int32_t gain) {
  if (run < 8 || gain < 0 || gain > 32767) return 0;
  const __m128i first_gain = _mm_set1_epi32(gain);
  const __m128i second_gain = _mm_set1_epi32(gain << 16);
  const __m128i weight_top = _mm_set1_epi32(63);
  const __m128i step8 = _mm_set1_epi32(static_cast<int>(8 * sf));
  __m128i f0 = _mm_setr_epi32(static_cast<int>(f + sf), static_cast<int>(f + 2 * sf), static_cast<int>(f + 3 * sf),
                              static_cast<int>(f + 4 * sf));
  __m128i f1 = _mm_add_epi32(f0, _mm_set1_epi32(static_cast<int>(4 * sf)));
  const int8_t* p = at;
  uint32_t fr = f;
  auto pair = [&] {
    fr += sf;
    p += fr < sf ? 1 : 0;
    uint16_t w;
    std::memcpy(&w, p, sizeof w);
    return static_cast<int>(w);
  };
  auto four = [&](__m128i bytes, __m128i fracs, int32_t* out) {
    const __m128i w = _mm_srli_epi32(fracs, weight_shift);
    const __m128i weights = _mm_or_si128(_mm_slli_epi32(w, 16), _mm_xor_si128(w, weight_top));
    const __m128i weighted = _mm_mullo_epi16(bytes, weights);
    const __m128i b = _mm_srai_epi32(_mm_madd_epi16(weighted, first_gain), 6);
    const __m128i a = _mm_srai_epi32(_mm_madd_epi16(weighted, second_gain), 6);
    __m128i v = _mm_add_epi32(a, b);
    __m128i* o = reinterpret_cast<__m128i*>(out);
    if constexpr (!store) v = _mm_add_epi32(v, _mm_loadu_si128(o));
    _mm_storeu_si128(o, v);
  };
  int i = 0;
  for (; i + 8 <= run; i += 8) {
    __m128i v = _mm_cvtsi32_si128(pair());
    v = _mm_insert_epi16(v, pair(), 1);
    v = _mm_insert_epi16(v, pair(), 2);
    v = _mm_insert_epi16(v, pair(), 3);
    v = _mm_insert_epi16(v, pair(), 4);
    v = _mm_insert_epi16(v, pair(), 5);
    v = _mm_insert_epi16(v, pair(), 6);
    v = _mm_insert_epi16(v, pair(), 7);
    // Each byte into a 16-bit half of its own, sign and all: (b0, b1) of sample k in 32-bit lane k.
    four(_mm_srai_epi16(_mm_unpacklo_epi8(v, v), 8), f0, acc + i);
    four(_mm_srai_epi16(_mm_unpackhi_epi8(v, v), 8), f1, acc + i + 4);
    f0 = _mm_add_epi32(f0, step8);
    f1 = _mm_add_epi32(f1, step8);
  }
  at = p;
  f = fr;
  return i;
}
#endif

// `run` samples that meet no bound, from p onwards; gives the position after them. Steps below one byte
// (every usual period) keep the fraction in a 32-bit word and move a data pointer by its carry alone,
// which is one add and one add-with-carry a sample on either a 64-bit or a 32-bit machine.
template <bool interpolate, bool stereo, bool store>
static inline uint64_t mix_stretch(int32_t* acc, const int8_t* data, uint64_t p, uint64_t s, int run, int32_t g0,
                                   int32_t g1) {
  constexpr int width = stereo ? 2 : 1;
  int i = 0;
  if (whole_of(s) == 0) {
    const uint32_t sf = fraction_of(s);
    const int8_t* at = data + whole_of(p);
    uint32_t f = fraction_of(p);
    // Without vectors the carry is a test of its own: an add that sets the carry flag and a conditional
    // increment on ARM.
    if constexpr (interpolate && !stereo) {
      if (run <= 0) return p;
      // The two gained bytes under the position are taken once a byte, when the position moves onto it:
      // a sample then costs its weight's two multiplies. The bytes at the position are those its last
      // sample read.
      int32_t x = g0 * at[1], y = g0 * at[0], y63 = 63 * y;
      auto sample = [&](int32_t* out) {
        f += sf;
        if (f < sf) {
          ++at;
          y = x;
          x = g0 * at[1];
          y63 = 63 * y;
        }
        const int32_t w = static_cast<int32_t>(f >> weight_shift);
        put<store>(out, ((w * x) >> 6) + ((y63 - w * y) >> 6));
      };
#if defined(__SSE2__)
      i = interpolate_blocks<store>(acc, at, f, sf, run, g0);
      acc += i;
      if (i > 0) {
        x = g0 * at[1];
        y = g0 * at[0];
        y63 = 63 * y;
      }
#endif
      for (; i + 4 <= run; i += 4) {
        sample(acc);
        sample(acc + 1);
        sample(acc + 2);
        sample(acc + 3);
        acc += 4;
      }
      for (; i < run; ++i) sample(acc++);
      return join(static_cast<uint32_t>(at - data), f);
    }
#if defined(__SSE2__)
#define advance() (f += sf, at += f < sf ? 1 : 0)
#else
#define advance() (f += sf, f < sf ? (void)++at : (void)0)
#endif
    for (; i + 4 <= run; i += 4) {
      advance();
      add_sample<interpolate, stereo, store>(acc, at, f, g0, g1);
      advance();
      add_sample<interpolate, stereo, store>(acc + width, at, f, g0, g1);
      advance();
      add_sample<interpolate, stereo, store>(acc + 2 * width, at, f, g0, g1);
      advance();
      add_sample<interpolate, stereo, store>(acc + 3 * width, at, f, g0, g1);
      acc += 4 * width;
    }
    for (; i < run; ++i) {
      advance();
      add_sample<interpolate, stereo, store>(acc, at, f, g0, g1);
      acc += width;
    }
#undef advance
    return join(static_cast<uint32_t>(at - data), f);
  }
  // Whole steps and more: none of the sums p + k * s wraps inside the run.
  for (; i < run; ++i) {
    p += s;
    add_sample<interpolate, stereo, store>(acc, data + whole_of(p), fraction_of(p), g0, g1);
    acc += width;
  }
  return p;
}

// The plain mono mixer can write what a channel adds as changes from one sample to the next instead of
// the values themselves: at steps below one byte a channel then costs one write per byte it passes rather
// than one per output sample, and the sums are rebuilt once for all channels during conversion.
// changes[j] gets (value at j) - (value at j - 1); `last` holds the value at the sample before.
static inline void write_change(int32_t* changes, int j, int32_t v, int32_t& last) {
  changes[j] += v - last;
  last = v;
}

// UINT32_MAX / sf: how many advances of the fraction step sf fit before it carries. A 32-bit machine without
// a divide instruction runs a library loop for it, so the answers for the last few steps are kept (a channel's
// step lasts for a whole note, and a machine with a divide instruction just divides).
static uint32_t known_steps[16], known_wraps[16];
static inline uint32_t bytes_per_wrap(uint32_t sf) {
  const uint32_t slot = (sf * 0x9E3779B1u) >> 28;
  if (known_steps[slot] != sf) {
    known_steps[slot] = sf;
    known_wraps[slot] = UINT32_MAX / sf;
  }
  return known_wraps[slot];
}

// x / sf given q = UINT32_MAX / sf, by a multiplication: q is at least 2^32 / sf - 1, so x * q / 2^32 falls
// short of x / sf by less than 1 and the quotient it gives is the true one or one less, which the remainder
// tells.
static inline uint32_t divide_by_step(uint32_t x, uint32_t sf, uint32_t q) {
  uint32_t d = static_cast<uint32_t>((static_cast<uint64_t>(x) * q) >> 32);
  if (x - d * sf >= sf) ++d;
  return d;
}

#if defined(__SSE2__)
// gain * (next[k] - next[k - 1]) for k = 0..15 into out, from two overlapping loads of 16 bytes: each byte
// into a 16-bit lane of its own, the differences there (at most 255) and their products with
// the gain (below 2^15) as 32-bit words from the low and high halves of the 16-bit products.
static inline void byte_differences16(const int8_t* next, __m128i gain16, int32_t* out) {
  // Flipping the top bit makes each byte its value plus 128, which widens with zeros; the 128s cancel.
  const __m128i top = _mm_set1_epi8(static_cast<char>(0x80));
  const __m128i zero = _mm_setzero_si128();
  const __m128i cur = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(next)), top);
  const __m128i prev = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(next - 1)), top);
  const __m128i d0 = _mm_sub_epi16(_mm_unpacklo_epi8(cur, zero), _mm_unpacklo_epi8(prev, zero));
  const __m128i d1 = _mm_sub_epi16(_mm_unpackhi_epi8(cur, zero), _mm_unpackhi_epi8(prev, zero));
  const __m128i l0 = _mm_mullo_epi16(d0, gain16), h0 = _mm_mulhi_epi16(d0, gain16);
  const __m128i l1 = _mm_mullo_epi16(d1, gain16), h1 = _mm_mulhi_epi16(d1, gain16);
  __m128i* o = reinterpret_cast<__m128i*>(out);
  _mm_store_si128(o, _mm_unpacklo_epi16(l0, h0));
  _mm_store_si128(o + 1, _mm_unpackhi_epi16(l0, h0));
  _mm_store_si128(o + 2, _mm_unpacklo_epi16(l1, h1));
  _mm_store_si128(o + 3, _mm_unpackhi_epi16(l1, h1));
}
#endif

// The gained differences of n bytes next[0 .. n - 1] that follow one another in the data, the first of them
// following a byte of value before: out[k] = gain * (next[k] - next[k - 1]), out[0] from before. Sixteen at a
// time with vectors while 16 bytes remain; next[-1] must be readable (a byte of the sample's data, which
// differs from before where a loop wrapped).
static inline void gained_differences(const int8_t* next, int n, int32_t before, int32_t gain, int32_t* out) {
  int k = 0;
#if defined(__SSE2__)
  if (gain >= 0 && gain <= 32767) {
    const __m128i gain16 = _mm_set1_epi16(static_cast<int16_t>(gain));
    for (; k + 16 <= n; k += 16) byte_differences16(next + k, gain16, out + k);
  }
#endif
  for (; k < n; ++k) out[k] = gain * (next[k] - next[k - 1]);
  if (n > 0) out[0] = gain * (next[0] - before);
}

// Puts n changes d[0 .. n - 1] of bytes that follow one another in the channel: changes[j] is where the first
// one goes and f the fraction of the sample that reaches it (below the step sf); from there the next byte
// comes q or q + 1 samples later, as the carry of f + q * sf tells. A load, an add and the carry test a byte.
// Leaves j and f past the last byte.
template <bool fresh>
static inline void put_changes(int32_t* changes, ptrdiff_t& j, uint32_t& f, const int32_t* d, int n, uint32_t sf,
                               uint32_t q_advance, int hop) {
  ptrdiff_t at = j;
  uint32_t fr = f;
  const ptrdiff_t hop_less = hop, hop_more = static_cast<ptrdiff_t>(hop) + 1;
  auto put_one = [&](int32_t v) {
    if constexpr (fresh)
      changes[at] = v;
    else
      changes[at] += v;
    const uint32_t t = fr + q_advance;
    if (t < fr) {
      at += hop_less;
      fr = t;
    } else {
      at += hop_more;
      fr = t + sf;
    }
  };
  const int32_t* const end = d + n;
  for (const int32_t* const end8 = d + (n & ~7); d != end8; d += 8) {
    put_one(d[0]);
    put_one(d[1]);
    put_one(d[2]);
    put_one(d[3]);
    put_one(d[4]);
    put_one(d[5]);
    put_one(d[6]);
    put_one(d[7]);
  }
  for (; d != end; ++d) put_one(*d);
  j = at;
  f = fr;
}

#if defined(__SSE2__)
// The changes of n bytes next[0 .. n - 1] that follow one another in the data, the first of them following a
// byte of value before, mix_diff_words bytes at a time (see gained_differences and put_changes).
template <bool fresh>
static inline void scatter_changes(int32_t* changes, ptrdiff_t& j, uint32_t& f, const int8_t* next, int n,
                                   int32_t before, int32_t gain, uint32_t sf, uint32_t q_advance, int hop) {
  int32_t* const diffs = mix_diffs32;
  while (n > 0) {
    const int m = n < mix_diff_words ? n : mix_diff_words;
    gained_differences(next, m, before, gain, diffs);
    put_changes<fresh>(changes, j, f, diffs, m, sf, q_advance, hop);
    before = next[m - 1];
    next += m;
    n -= m;
  }
}
#else
// Without vectors the differences are taken in the loop that puts them, which keeps the byte before in a
// register, takes two bytes a round and splits the carry test into its two outcomes.
template <bool fresh>
static inline void scatter_changes(int32_t* changes, ptrdiff_t& j, uint32_t& f, const int8_t* next, int n,
                                   int32_t before, int32_t gain, uint32_t sf, uint32_t q_advance, int hop) {
  ptrdiff_t at = j;
  uint32_t fr = f;
  const int hop_more = hop + 1;
  auto change = [&](int32_t byte, int32_t prior) {
    if constexpr (fresh)
      changes[at] = gain * (byte - prior);
    else
      changes[at] += gain * (byte - prior);
    const uint32_t t = fr + q_advance;
    if (t < fr) {
      at += hop;
      fr = t;
    } else {
      at += hop_more;
      fr = t + sf;
    }
  };
  for (; n >= 2; n -= 2) {
    const int32_t first = *next++;
    change(first, before);
    before = *next++;
    change(before, first);
  }
  if (n > 0) change(*next, before);
  j = at;
  f = fr;
}
#endif

// `run` samples that meet no bound, from p onwards, written as changes into changes[0 .. run - 1]; gives the
// position after them. `fresh`: no other channel has written changes in this call, so every entry that this
// one reaches still holds 0 (a channel writes each entry once, in rising order) and a store does for an add.
template <bool fresh>
static inline uint64_t change_stretch(int32_t* changes, const int8_t* data, uint64_t p, uint64_t s, int run,
                                      int32_t gain, int32_t& last) {
  int j = 0;
  const int end = run;
  if (whole_of(s) != 0) {
    for (; j < end; ++j) {
      p += s;
      write_change(changes, j, gain * data[whole_of(p)], last);
    }
    return p;
  }
  const uint64_t after = p + static_cast<uint64_t>(run) * s;
  const uint32_t sf = fraction_of(s);
  const int8_t* at = data + whole_of(p);
  uint32_t f = fraction_of(p);
  // Samples still on the current byte: those whose advance does not carry out of the fraction.
  const uint32_t known_q = scalar_loops ? bytes_per_wrap(sf) : 0;
  const uint32_t stay = scalar_loops ? divide_by_step(UINT32_MAX - f, sf, known_q) : (UINT32_MAX - f) / sf;
  if (stay >= static_cast<uint32_t>(run)) {
    if (run > 0) write_change(changes, j, gain * *at, last);
    return after;
  }
  if (stay > 0) write_change(changes, j, gain * *at, last);
  j += static_cast<int>(stay);
  f += (stay + 1) * sf;  // the carrying advance: f is now below sf
  ++at;
  // Once the fraction is below sf, a byte is read by the sample that reached it and by q or q - 1 more:
  // q more when f + q * sf still does not carry. Which of the two comes next repeats in a short pattern.
  const uint32_t q = scalar_loops ? known_q : UINT32_MAX / sf;
  const uint32_t q_advance = q * sf;
  const int hop = static_cast<int>(std::min(q, 1u << 20));  // beyond any count, so capping changes nothing
  auto next_byte = [&] {
    const uint32_t t = f + q_advance;
    const bool carried = t < f;
    j += hop + (carried ? 0 : 1);
    f = carried ? t : t + sf;
    ++at;
  };
  if (j < end) {
    write_change(changes, j, gain * *at, last);
    next_byte();
  }
  // Every later run follows a run on the byte before, so its change is the gain times the bytes' difference.
  // The run reaches whole_of(after) - whole_of(p) bytes after the first one, and one of them has just been
  // written.
  if (j < end) {
    const int bytes = static_cast<int>(whole_of(after) - whole_of(p)) - 1;
    ptrdiff_t k = j;
    scatter_changes<fresh>(changes, k, f, at, bytes, at[-1], gain, sf, q_advance, hop);
    at += bytes;
  }
  last = gain * at[-1];
  return after;
}

// A looping channel's whole call as changes, at a step below one byte, from a position at or before loopend.
// Such a step moves the position by one byte at most, so it meets the bound only by reaching loopend + 1,
// which becomes loopstart + 1 with the fraction kept: the bytes then follow one another in the loop with the
// same timing as without it, and the call is one stretch whose bytes wrap. Gives the position after the run
// (its byte inside the loop). Needs loopstart < loopend < 2^31, so that the unwrapped end does not wrap.
template <bool fresh>
static uint64_t change_looped(int32_t* changes, const int8_t* data, uint64_t p, uint32_t sf, int run, int32_t gain,
                              int32_t& last, uint32_t loopstart, uint32_t loopend) {
  const uint64_t after = p + static_cast<uint64_t>(run) * sf;
  uint32_t cur = whole_of(p);  // the byte the last sample read
  uint32_t f = fraction_of(p);
  auto following = [&](uint32_t i) { return i == loopend ? loopstart + 1 : i + 1; };
  // Without a divide instruction both quotients come by multiplication, as in change_stretch.
  const uint32_t known_q = scalar_loops ? bytes_per_wrap(sf) : 0;
  // Advances that keep the current byte.
  const uint32_t stay = scalar_loops ? divide_by_step(UINT32_MAX - f, sf, known_q) : (UINT32_MAX - f) / sf;
  if (stay >= static_cast<uint32_t>(run)) {
    write_change(changes, 0, gain * data[cur], last);
    return join(cur, fraction_of(after));
  }
  if (stay > 0) write_change(changes, 0, gain * data[cur], last);
  ptrdiff_t j = stay;
  f += (stay + 1) * sf;  // the carrying advance: f is now below sf
  cur = following(cur);
  write_change(changes, j, gain * data[cur], last);
  // From a fraction below sf the next byte comes after q or q + 1 samples, as in change_stretch.
  const uint32_t q = scalar_loops ? known_q : UINT32_MAX / sf;
  const uint32_t q_advance = q * sf;
  const int hop = static_cast<int>(std::min(q, 1u << 20));
  {
    const uint32_t t = f + q_advance;
    if (t < f) {
      j += hop;
      f = t;
    } else {
      j += hop + 1;
      f = t + sf;
    }
  }
  uint32_t left = whole_of(after) - whole_of(p) - 1;  // the bytes still to reach, after the one just written
  int32_t before = data[cur];
  // Every pass through a short loop has the same changes: they are taken once, when the first whole pass
  // begins, and repeated as far as this call reaches (up to the buffer), so that one put covers many passes.
  const uint32_t body = loopend - loopstart;
  uint32_t known = 0;  // changes of passes in mix_loop_diffs32
  bool whole = true;   // and they are whole passes
  while (left > 0) {
    const uint32_t first = following(cur);
    if (cur == loopend && body <= mix_loop_changes) {  // whole passes, from the wrap on
      if (known == 0) {
        gained_differences(data + first, static_cast<int>(body), data[loopend], gain, mix_loop_diffs32);
        // Whole passes copied from the passes before: as many as the call reaches or the buffer holds, or
        // without a divide instruction, doubled while both allow it.
        known = body;
        if constexpr (scalar_loops) {
          for (; known < left && 2 * known <= mix_loop_changes; known *= 2)
            std::memcpy(mix_loop_diffs32 + known, mix_loop_diffs32, known * sizeof *mix_loop_diffs32);
        } else {
          const uint32_t want = std::min(left, mix_loop_changes / body * body);
          for (uint32_t more; known < want; known += more) {
            more = std::min(known, want - known);
            std::memcpy(mix_loop_diffs32 + known, mix_loop_diffs32, more * sizeof *mix_loop_diffs32);
          }
          whole = known % body == 0;
        }
      }
      const uint32_t seg = std::min(left, known);
      put_changes<fresh>(changes, j, f, mix_loop_diffs32, static_cast<int>(seg), sf, q_advance, hop);
      // Whole passes end on loopend; only a call's last put can stop inside a pass.
      cur = seg == known && whole ? loopend : first + (seg - 1) % body;
      left -= seg;
    } else {
      const uint32_t seg = std::min(left, loopend - first + 1);
      scatter_changes<fresh>(changes, j, f, data + first, static_cast<int>(seg), before, gain, sf, q_advance, hop);
      cur = first + seg - 1;
      left -= seg;
    }
    before = data[cur];
  }
  last = gain * before;
  return join(cur, fraction_of(after));
}

// How a mixer puts its values into the buffer: added to the sums, stored as the first channel's sums, or
// written as changes (plain mono only), or as the first channel's changes.
enum class put_mode { add, store, change, first_change };

// One mixer. Between bound events the loop runs without tests: before each stretch it works out how many
// advances keep the position inside the loop (or the one-shot), runs that many, and then takes the one
// sample that crosses through the exact bound rule.
template <bool interpolate, bool stereo, bool park_at_length, put_mode mode = put_mode::add>
static void mix_one_channel(mix_channel_record* ch, int32_t* acc, int count, int32_t g0, int32_t g1) {
  if (count <= 0) return;
  const int8_t* const data = ch->data;
  const uint32_t loopstart = ch->loopstart;
  const uint32_t loopend = ch->loopend;
  const uint32_t length = ch->length;
  const bool looping = ch->looping != 0;
  const uint32_t park = park_at_length ? length : 0;
  uint64_t p = join(ch->pos, ch->frac);
  uint64_t s = join(static_cast<uint32_t>(ch->stepint), ch->stepfrac);
  constexpr int width = stereo ? 2 : 1;
  constexpr bool store = mode == put_mode::store;
  constexpr bool changes = mode == put_mode::change || mode == put_mode::first_change;
  static_assert(!changes || (!interpolate && !stereo), "changes are written by the plain mono mixer only");
  int32_t last = 0;  // changes: the value of the sample before

  int remaining = count;
  if constexpr (changes) {
    if (looping && whole_of(s) == 0 && s != 0 && whole_of(p) <= loopend && loopstart < loopend &&
        loopend < 0x80000000u) {
      p = change_looped<mode == put_mode::first_change>(acc, data, p, fraction_of(s), count, g0, last, loopstart,
                                                        loopend);
      remaining = 0;
    }
  }
  while (remaining > 0) {
    if (s != 0) {
      // Advances 1..n stay in range while p + n * s stays below the first position out of range. (A loop
      // ending at 2^32 - 1 would give a limit of 2^64, read here as 0: it takes the exact rule every sample.)
      const uint64_t limit = looping ? join(loopend, 0) + join(1, 0) : join(length, 0);
      // Most calls end before the bound: a multiplication shows that without the 64-bit division, which a
      // 32-bit machine does in a library loop (x86 has it as one instruction). Steps below 2^16 bytes keep
      // the product within 64 bits.
      uint64_t n = 0;
      if (p < limit) {
        const uint64_t room = limit - 1 - p;
        if (scalar_loops && s < (uint64_t{1} << 48) && room >= static_cast<uint64_t>(remaining) * s)
          n = static_cast<uint64_t>(remaining);
        else
          n = room / s;
      }
      const int run = n < static_cast<uint64_t>(remaining) ? static_cast<int>(n) : remaining;
      if constexpr (changes)
        p = change_stretch<mode == put_mode::first_change>(acc, data, p, s, run, g0, last);
      else
        p = mix_stretch<interpolate, stereo, store>(acc, data, p, s, run, g0, g1);
      acc += run * width;
      remaining -= run;
      if (remaining == 0) break;
    }

    // The sample that meets the bound (or the first one of a channel standing still), by the rule itself.
    p += s;
    const uint32_t pos = whole_of(p);
    if (looping) {
      // However far the position passed loopend is dropped and the fraction stays: at steps below one byte
      // it passes by one at most, so the loop is exactly loopend - loopstart bytes long.
      if (pos > loopend) p = join(loopstart + 1, fraction_of(p));
    } else if (pos >= length) {
      s = 0;
      p = join(park, fraction_of(p));
    }
    const int32_t v0 = contribution<interpolate>(data + whole_of(p), fraction_of(p), g0);
    const int32_t v1 = stereo ? contribution<interpolate>(data + whole_of(p), fraction_of(p), g1) : 0;
    if constexpr (changes) {
      write_change(acc, 0, v0, last);
    } else {
      put<store>(acc, v0);
      if constexpr (stereo) put<store>(acc + 1, v1);
    }
    acc += width;
    --remaining;

    if (changes && s == 0) break;  // standing still: the value no longer changes
    if (s == 0) {
      // Standing still: the sample just taken has already applied the bound rule, and applying it again
      // changes nothing, so every remaining sample adds the same values.
      for (int i = 0; i < remaining; ++i) {
        put<store>(acc, v0);
        if constexpr (stereo) put<store>(acc + 1, v1);
        acc += width;
      }
      remaining = 0;
    }
  }

  ch->pos = whole_of(p);
  ch->frac = fraction_of(p);
  ch->stepint = static_cast<int32_t>(whole_of(s));
  ch->stepfrac = fraction_of(s);
}

// The plain form, for machines without the vector forms below and for the last few samples.
template <typename Sample, int32_t low, int32_t high, int shift, int32_t offset>
static inline void convert_tail(const int32_t* acc, Sample* out, int from, int n) {
  for (int i = from; i < n; ++i) out[i] = static_cast<Sample>(std::min(std::max(acc[i] >> shift, low), high) + offset);
}

#if !defined(__SSE2__)
// Without vectors, four 16-bit samples go out as two word stores. v + 32768 lies in 0..65535 exactly when v
// needs no clamping, so one test covers the four; the low half of v is then that value with its top bit
// flipped, and two of them make a word (first sample in the low half on a little-endian machine).
constexpr bool words_of_samples = std::endian::native == std::endian::little;
using sample_pair = uint32_t __attribute__((may_alias));

static inline uint32_t biased_16(int32_t v) { return static_cast<uint32_t>(std::min(std::max(v, -32768), 32767)) + 0x8000u; }

static inline uint32_t pair_16(uint32_t u_first, uint32_t u_second) { return (u_first | (u_second << 16)) ^ 0x80008000u; }

__attribute__((noinline)) static void put4_16_clamped(int16_t* out, int32_t v0, int32_t v1, int32_t v2, int32_t v3) {
  sample_pair* w = reinterpret_cast<sample_pair*>(out);
  w[0] = pair_16(biased_16(v0), biased_16(v1));
  w[1] = pair_16(biased_16(v2), biased_16(v3));
}

// Four samples into the word-aligned out; the clamping form only when one of them needs it.
static inline void put4_16(int16_t* out, int32_t v0, int32_t v1, int32_t v2, int32_t v3) {
  const uint32_t u0 = static_cast<uint32_t>(v0) + 0x8000u, u1 = static_cast<uint32_t>(v1) + 0x8000u;
  const uint32_t u2 = static_cast<uint32_t>(v2) + 0x8000u, u3 = static_cast<uint32_t>(v3) + 0x8000u;
  if ((u0 | u1 | u2 | u3) >> 16) {
    put4_16_clamped(out, v0, v1, v2, v3);
    return;
  }
  sample_pair* w = reinterpret_cast<sample_pair*>(out);
  w[0] = pair_16(u0, u1);
  w[1] = pair_16(u2, u3);
}

// Samples that bring the output to a word boundary: 0 or 1 (16-bit samples are aligned).
static inline int to_word_boundary(const int16_t* out, int n) {
  return (reinterpret_cast<uintptr_t>(out) & 2) && n > 0 ? 1 : 0;
}
#endif

// Signed 16-bit: a saturating pack from 32 to 16 bits is exactly the clamp to -32768..32767.
static void convert_16(const int32_t* acc, int16_t* out, int n) {
  int i = 0;
#if !defined(__SSE2__)
  if constexpr (words_of_samples) {
    i = to_word_boundary(out, n);
    if (i) out[0] = static_cast<int16_t>(std::min(std::max(acc[0], -32768), 32767));
    for (; i + 4 <= n; i += 4) put4_16(out + i, acc[i], acc[i + 1], acc[i + 2], acc[i + 3]);
  }
#endif
#if defined(__SSE2__)
  for (; i + 8 <= n; i += 8) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(acc + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(acc + i + 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(a, b));
  }
#endif
  convert_tail<int16_t, -32768, 32767, 0, 0>(acc, out, i, n);
}

// Unsigned 8-bit: packing 32 to 16 and then 16 to 8 bits, both saturating, clamps to -128..127 (the first
// range holds the second); adding 128 to a byte is flipping its top bit.
static void convert_8(const int32_t* acc, uint8_t* out, int n) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i top = _mm_set1_epi8(static_cast<char>(0x80));
  for (; i + 16 <= n; i += 16) {
    const __m128i* in = reinterpret_cast<const __m128i*>(acc + i);
    const __m128i a = _mm_srai_epi32(_mm_loadu_si128(in), eight_bit_shift);
    const __m128i b = _mm_srai_epi32(_mm_loadu_si128(in + 1), eight_bit_shift);
    const __m128i c = _mm_srai_epi32(_mm_loadu_si128(in + 2), eight_bit_shift);
    const __m128i d = _mm_srai_epi32(_mm_loadu_si128(in + 3), eight_bit_shift);
    const __m128i bytes = _mm_packs_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_xor_si128(bytes, top));
  }
#endif
  convert_tail<uint8_t, -128, 127, eight_bit_shift, 128>(acc, out, i, n);
}

// The sums rebuilt from the changes (plus the sums of the channels mixed directly, when there are any) and
// converted in the same pass, which also clears the changes for the next call. The plain form first, for
// machines without the vector form and for the last few samples.
template <bool with_sums, typename Sample, int32_t low, int32_t high, int shift, int32_t offset>
static inline void rebuild_tail(int32_t* changes, const int32_t* sums, Sample* out, int from, int n, int32_t sum) {
  for (int i = from; i < n; ++i) {
    sum += changes[i];
    changes[i] = 0;
    const int32_t v = with_sums ? sum + sums[i] : sum;
    out[i] = static_cast<Sample>(std::min(std::max(v >> shift, low), high) + offset);
  }
}

#if defined(__SSE2__)
// Running sums of four changes at a time: two shifted adds give the sums within the four, and `carry`
// holds the sum before them in every lane.
template <bool with_sums>
static inline __m128i running_sums(int32_t* changes, const int32_t* sums, __m128i& carry) {
  __m128i* at = reinterpret_cast<__m128i*>(changes);
  __m128i x = _mm_loadu_si128(at);
  _mm_storeu_si128(at, _mm_setzero_si128());
  x = _mm_add_epi32(x, _mm_slli_si128(x, 4));
  x = _mm_add_epi32(x, _mm_slli_si128(x, 8));
  x = _mm_add_epi32(x, carry);
  carry = _mm_shuffle_epi32(x, 0xFF);
  if constexpr (with_sums) x = _mm_add_epi32(x, _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums)));
  return x;
}
#endif

#if !defined(__SSE2__)
// The running sums four at a time into word stores; the changes are cleared afterwards in one pass, which the
// C library's block fill does at a fraction of an instruction a word.
template <bool with_sums>
__attribute__((noinline)) static void rebuild_16_words(int32_t* changes, const int32_t* sums, int16_t* out, int n) {
  if (n <= 0) return;
  const int32_t* c = changes;
  const int32_t* const end = changes + n;
  int32_t sum = 0;
  if (reinterpret_cast<uintptr_t>(out) & 2) {
    sum = *c++;
    *out++ = static_cast<int16_t>(std::min(std::max(with_sums ? sum + *sums++ : sum, -32768), 32767));
  }
  for (int quads = static_cast<int>(end - c) >> 2; quads > 0; --quads, c += 4, out += 4) {
    const int32_t s0 = sum + c[0];
    const int32_t s1 = s0 + c[1];
    const int32_t s2 = s1 + c[2];
    const int32_t s3 = s2 + c[3];
    sum = s3;
    if constexpr (with_sums) {
      put4_16(out, s0 + sums[0], s1 + sums[1], s2 + sums[2], s3 + sums[3]);
      sums += 4;
    } else {
      put4_16(out, s0, s1, s2, s3);
    }
  }
  for (; c < end; ++c, ++out) {
    sum += *c;
    *out = static_cast<int16_t>(std::min(std::max(with_sums ? sum + *sums++ : sum, -32768), 32767));
  }
  std::memset(changes, 0, static_cast<size_t>(n) * sizeof *changes);
}
#endif

template <bool with_sums>
static void rebuild_16(int32_t* changes, const int32_t* sums, int16_t* out, int n) {
  int i = 0;
  int32_t sum = 0;
#if !defined(__SSE2__)
  if constexpr (words_of_samples) {
    rebuild_16_words<with_sums>(changes, sums, out, n);
    return;
  }
#endif
#if defined(__SSE2__)
  __m128i carry = _mm_setzero_si128();
  // Sixteen a round: the loop's own counting is shared by twice the samples.
  for (; i + 16 <= n; i += 16) {
    const __m128i a = running_sums<with_sums>(changes + i, sums + i, carry);
    const __m128i b = running_sums<with_sums>(changes + i + 4, sums + i + 4, carry);
    const __m128i c = running_sums<with_sums>(changes + i + 8, sums + i + 8, carry);
    const __m128i d = running_sums<with_sums>(changes + i + 12, sums + i + 12, carry);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(a, b));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_packs_epi32(c, d));
  }
  for (; i + 8 <= n; i += 8) {
    const __m128i a = running_sums<with_sums>(changes + i, sums + i, carry);
    const __m128i b = running_sums<with_sums>(changes + i + 4, sums + i + 4, carry);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(a, b));
  }
  sum = _mm_cvtsi128_si32(carry);
#endif
  rebuild_tail<with_sums, int16_t, -32768, 32767, 0, 0>(changes, sums, out, i, n, sum);
}

template <bool with_sums>
static void rebuild_8(int32_t* changes, const int32_t* sums, uint8_t* out, int n) {
  int i = 0;
  int32_t sum = 0;
#if defined(__SSE2__)
  const __m128i top = _mm_set1_epi8(static_cast<char>(0x80));
  __m128i carry = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    const __m128i a = _mm_srai_epi32(running_sums<with_sums>(changes + i, sums + i, carry), eight_bit_shift);
    const __m128i b = _mm_srai_epi32(running_sums<with_sums>(changes + i + 4, sums + i + 4, carry), eight_bit_shift);
    const __m128i c = _mm_srai_epi32(running_sums<with_sums>(changes + i + 8, sums + i + 8, carry), eight_bit_shift);
    const __m128i d = _mm_srai_epi32(running_sums<with_sums>(changes + i + 12, sums + i + 12, carry), eight_bit_shift);
    const __m128i bytes = _mm_packs_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_xor_si128(bytes, top));
  }
  sum = _mm_cvtsi128_si32(carry);
#endif
  rebuild_tail<with_sums, uint8_t, -128, 127, eight_bit_shift, 128>(changes, sums, out, i, n, sum);
}

// 8064 = 63 x 128: master volume 63 (the driver's 1.0) and channel volume 64 give 127, so one channel at full
// scale about fills the 16-bit range. Unsigned, as the product of three volumes is meant to be.
static int32_t gain_of(uint32_t main_volume, int volume, int weight) {
  return static_cast<int32_t>(main_volume * static_cast<uint32_t>(volume) * static_cast<uint32_t>(weight) / 8064u);
}

static void take_over_active_channels() {
  for (int i = 0; i < mix_activechannels; ++i) mix_copychannel(&mix_realchannels[i], &mix_channels[i]);
}

// ---- internal steps ----

void mix_copychannel(mix_channel_record* real, mix_channel_record* settings) {
  const uint32_t pos = real->pos;
  const uint32_t frac = real->frac;
  const int32_t stepint = real->stepint;
  const uint32_t stepfrac = real->stepfrac;
  *real = *settings;
  if (settings->retrig == 0) {
    real->pos = pos;
    real->frac = frac;
  } else {
    settings->retrig = 0;
  }
  if (settings->newperiod == 0) {
    real->stepint = stepint;
    real->stepfrac = stepfrac;
  } else {
    settings->newperiod = 0;
  }
}

void long_addition(uint32_t& pos, uint32_t& frac, int32_t& stepint, uint32_t& stepfrac) {
  const uint32_t old = frac;
  frac += stepfrac;
  pos += static_cast<uint32_t>(stepint) + (frac < old ? 1u : 0u);
}

// The four mixers park a finished one-shot in different places, index 0 or its length, so a later period
// alone replays it from the start or stops it at once. Which one a module hears is part of its sound under
// that mixer, so each keeps its own.
void sd_c_mixmono(mix_channel_record* ch, int32_t* acc, int count, int32_t gain) {
  mix_one_channel<false, false, false>(ch, acc, count, gain, 0);
}
void sd_c_imixmono(mix_channel_record* ch, int32_t* acc, int count, int32_t gain) {
  mix_one_channel<true, false, true>(ch, acc, count, gain, 0);
}
void sd_c_mixstereo(mix_channel_record* ch, int32_t* acc, int count, int32_t left, int32_t right) {
  mix_one_channel<false, true, true>(ch, acc, count, left, right);
}
void sd_c_imixstereo(mix_channel_record* ch, int32_t* acc, int count, int32_t left, int32_t right) {
  mix_one_channel<true, true, false>(ch, acc, count, left, right);
}

void sd_c_mono32tom16i(const int32_t* acc, int16_t* out, int count) { convert_16(acc, out, count); }
void sd_c_mono32tom8u(const int32_t* acc, uint8_t* out, int count) { convert_8(acc, out, count); }
void sd_c_stereo32tos16i(const int32_t* acc, int16_t* out, int count) { convert_16(acc, out, 2 * count); }
void sd_c_stereo32tos8u(const int32_t* acc, uint8_t* out, int count) { convert_8(acc, out, 2 * count); }

// ---- channel operations ----

int mix_getsample(int index, int8_t* data, int length, int loopstart, int loopend, int looping) {
  mix_sample_record& s = mix_samples[index];
  s.data = data;
  s.length = static_cast<uint32_t>(length);
  s.loopstart = static_cast<uint32_t>(loopstart);
  s.loopend = static_cast<uint32_t>(loopend);
  s.looping = looping;
  return 1;
}

void mix_selectchannel(int channel) { curchan = &mix_channels[channel]; }

void mix_setsample(int index) {
  const mix_sample_record& s = mix_samples[index];
  curchan->data = s.data;
  curchan->length = s.length;
  curchan->loopstart = s.loopstart;
  curchan->loopend = s.loopend;
  curchan->looping = s.looping;
}

void mix_setvolume(int volume) { curchan->volume = volume; }

void mix_setpanning(int panning) { curchan->panning = panning; }

// A position past the loop never comes back to it, so the channel plays on as a one-shot; an offset at or past
// the end has nothing to play and moves nothing.
void mix_setoffset(uint32_t offset) {
  if (offset > curchan->loopend) curchan->looping = 0;
  if (offset < curchan->length) {
    curchan->pos = offset;
    curchan->frac = 0;
    curchan->retrig = 1;
  }
}

void mix_setamigaperiod(int period) {
  double f = 0.0;
  if (period != 0) {
    curchan->stepint = (amiga_clock / period) / sd_mix_rate;
    double whole = 0.0;
    f = std::modf(static_cast<double>(amiga_clock) / (static_cast<double>(period) * static_cast<double>(sd_mix_rate)), &whole);
  } else {
    curchan->stepint = 0;
  }
  // |f| < 1, so the scaled fraction lies strictly within +-2^24 and converts safely.
  const int32_t scaled = static_cast<int32_t>(f * static_cast<double>(1 << fraction_bits));
  curchan->stepfrac = static_cast<uint32_t>(scaled) << (32 - fraction_bits);
  curchan->newperiod = 1;
}

void mix_setmainvolume(int volume) {
  mix_mainvolume.store(volume >= main_volume_ceiling ? main_volume_ceiling : volume, std::memory_order_relaxed);
}

void mix_setactivechannels(int count) { mix_activechannels = count; }

// ---- module operations ----

void sd_mix_init(int rate) {
  sd_mix_rate = rate;
  for (int i = 0; i < mix_max_channels; ++i) {
    sd_mix_initchannel(&mix_channels[i]);
    sd_mix_initchannel(&mix_realchannels[i]);
  }
  for (int i = 0; i < mix_max_samples; ++i) sd_mix_initsample(&mix_samples[i]);
}

void sd_mix_setfunctions() {
  sd_getsample = mix_getsample;
  sd_selectchannel = mix_selectchannel;
  sd_setsample = mix_setsample;
  sd_setvolume = mix_setvolume;
  sd_setpanning = mix_setpanning;
  sd_setoffset = mix_setoffset;
  sd_setamigaperiod = mix_setamigaperiod;
  sd_setmainvolume = mix_setmainvolume;
  sd_setactivechannels = mix_setactivechannels;
}

void sd_mix_mono(void* out, int count, int sixteen) {
  take_over_active_channels();
  const uint32_t main_volume = static_cast<uint32_t>(mix_mainvolume.load(std::memory_order_relaxed));
  if (!sd_mix_interpolation) {
    bool first = true;     // no channel has yet stored its values into mix_buffer32
    bool changed = false;  // some channel has written changes
    for (int i = 0; i < mix_activechannels; ++i) {
      mix_channel_record* ch = &mix_realchannels[i];
      // An idle channel does not advance: with its volume back it resumes where it stood.
      if (ch->length == 0 || ch->volume == 0) continue;
      const int32_t gain = gain_of(main_volume, ch->volume, 255);
      // Changes pay for themselves once a byte lasts a few samples; a faster channel adds every sample.
      if (ch->stepint == 0 && ch->stepfrac < changes_below_step) {
        if (changed)
          mix_one_channel<false, false, false, put_mode::change>(ch, mix_changes32, count, gain, 0);
        else
          mix_one_channel<false, false, false, put_mode::first_change>(ch, mix_changes32, count, gain, 0);
        changed = true;
      } else if (first) {
        mix_one_channel<false, false, false, put_mode::store>(ch, mix_buffer32, count, gain, 0);
        first = false;
      } else {
        sd_c_mixmono(ch, mix_buffer32, count, gain);
      }
    }
    if (!changed) {
      // The changes are all zero: the sums are the directly mixed channels' alone, or silence.
      if (first) std::fill_n(mix_buffer32, count > 0 ? count : 0, 0);
      if (sixteen)
        sd_c_mono32tom16i(mix_buffer32, static_cast<int16_t*>(out), count);
      else
        sd_c_mono32tom8u(mix_buffer32, static_cast<uint8_t*>(out), count);
    } else if (sixteen) {
      if (first)
        rebuild_16<false>(mix_changes32, mix_buffer32, static_cast<int16_t*>(out), count);
      else
        rebuild_16<true>(mix_changes32, mix_buffer32, static_cast<int16_t*>(out), count);
    } else {
      if (first)
        rebuild_8<false>(mix_changes32, mix_buffer32, static_cast<uint8_t*>(out), count);
      else
        rebuild_8<true>(mix_changes32, mix_buffer32, static_cast<uint8_t*>(out), count);
    }
    return;
  }
  bool first = true;
  for (int i = 0; i < mix_activechannels; ++i) {
    mix_channel_record* ch = &mix_realchannels[i];
    if (ch->length == 0 || ch->volume == 0) continue;
    const int32_t gain = gain_of(main_volume, ch->volume, 255);
    if (first)
      mix_one_channel<true, false, true, put_mode::store>(ch, mix_buffer32, count, gain, 0);
    else
      sd_c_imixmono(ch, mix_buffer32, count, gain);
    first = false;
  }
  // With no channel mixed nothing has stored into the accumulators.
  if (first) std::fill_n(mix_buffer32, count > 0 ? count : 0, 0);
  if (sixteen)
    sd_c_mono32tom16i(mix_buffer32, static_cast<int16_t*>(out), count);
  else
    sd_c_mono32tom8u(mix_buffer32, static_cast<uint8_t*>(out), count);
}

void sd_mix_stereo(void* out, int count, int sixteen) {
  take_over_active_channels();
  const uint32_t main_volume = static_cast<uint32_t>(mix_mainvolume.load(std::memory_order_relaxed));
  bool first = true;
  for (int i = 0; i < mix_activechannels; ++i) {
    mix_channel_record* ch = &mix_realchannels[i];
    if (ch->length == 0 || ch->volume == 0) continue;
    const int32_t left = gain_of(main_volume, ch->volume, 255 - ch->panning);
    const int32_t right = gain_of(main_volume, ch->volume, ch->panning);
    if (sd_mix_interpolation) {
      if (first)
        mix_one_channel<true, true, false, put_mode::store>(ch, mix_buffer32, count, left, right);
      else
        sd_c_imixstereo(ch, mix_buffer32, count, left, right);
    } else {
      if (first)
        mix_one_channel<false, true, true, put_mode::store>(ch, mix_buffer32, count, left, right);
      else
        sd_c_mixstereo(ch, mix_buffer32, count, left, right);
    }
    first = false;
  }
  if (first) std::fill_n(mix_buffer32, count > 0 ? 2 * count : 0, 0);
  if (sixteen)
    sd_c_stereo32tos16i(mix_buffer32, static_cast<int16_t*>(out), count);
  else
    sd_c_stereo32tos8u(mix_buffer32, static_cast<uint8_t*>(out), count);
}

// Bitmap-font text writer: glyphs straight from the font image into a chunky buffer.
#include "writeri.h"

#include <array>
#include <cstring>
#include <vector>

#include "file_bytes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

static constexpr int font_width = 320;
static constexpr int variant_bytes = 128 * font_width;  // one variant: 4 rows of 32-row cells
static constexpr int glyph_width = 28;
static constexpr int glyph_height = 32;
static constexpr int advance = 22;
static constexpr int screen_width = 320;
static constexpr int screen_rows = 200;
static constexpr uint8_t ink = 0;
static constexpr uint8_t transparent = 255;

constexpr char chars[39] = "abcdefghijklmnopqrstuvwxyz1234567890!'";  // constexpr: the table below is built from it at compile time

// Glyph number of every byte, -1 for none: the first match in chars, as a search from its start finds it.
static constexpr std::array<int8_t, 256> glyph_numbers = [] {
  std::array<int8_t, 256> table{};
  table.fill(-1);
  for (int i = 37; i >= 0; i--) table[static_cast<unsigned char>(chars[i])] = static_cast<int8_t>(i);
  return table;
}();

alignas(4) uint8_t fnt[122880];  // aligned: the glyph rows are read in words on the handheld
const char* writeri_errorstr = "";

// One glyph pixel f over the buffer's pixel t: ink takes the colour, transparent keeps t, and shadow moves t
// into the shade half of the palette.
static inline uint8_t glyph_over(uint8_t f, uint8_t t, uint8_t colour) {
  return f == ink ? colour : f == transparent ? t : static_cast<uint8_t>(t | 0x80);
}

// The same for the 8 pixels of a word at once, where unaligned words cost no more than aligned ones (x86).
#if defined(__x86_64__)
static constexpr uint64_t low7 = ~uint64_t{0} / 0xFF * 0x7F, ones = ~uint64_t{0} / 0xFF;
// 0xFF in each byte of x that is 0, 0 in the others.
static inline uint64_t zero_bytes(uint64_t x) {
  uint64_t high = ~(((x & low7) + low7) | x | low7);  // the top bit of each zero byte
  return (high >> 7) * 0xFF;
}
static inline void glyph_over8(const uint8_t* src, uint8_t* dst, uint64_t colours) {
  uint64_t f, t;
  std::memcpy(&f, src, 8);
  std::memcpy(&t, dst, 8);
  const uint64_t inked = zero_bytes(f ^ (ink * ones)), clear = zero_bytes(f ^ (transparent * ones));
  const uint64_t out = (inked & colours) | (clear & t) | (~(inked | clear) & (t | 0x80 * ones));
  std::memcpy(dst, &out, 8);
}
#endif

#if defined(__SSE2__)
// The same for 16 pixels at once. Laying a glyph pixel over the same place twice gives what once does (the
// shade bit is set again, the colour and the kept pixel are kept), so a whole row of 28 is two sixteens
// that overlap.
static inline void glyph_over16(const uint8_t* src, uint8_t* dst, __m128i colours) {
  const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
  const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
  const __m128i inked = _mm_cmpeq_epi8(f, _mm_set1_epi8(static_cast<char>(ink)));
  const __m128i clear = _mm_cmpeq_epi8(f, _mm_set1_epi8(static_cast<char>(transparent)));
  const __m128i shade = _mm_or_si128(t, _mm_set1_epi8(static_cast<char>(0x80)));
  const __m128i over = _mm_xor_si128(shade, _mm_and_si128(inked, _mm_xor_si128(shade, colours)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_xor_si128(over, _mm_and_si128(clear, _mm_xor_si128(over, t))));
}
static_assert(glyph_width > 16 && glyph_width <= 32);
#endif

// Glyph rows r0..r1-1, columns c0..c1-1, onto the box whose top-left byte is box.
static inline void draw_glyph(const uint8_t* glyph, uint8_t* box, int r0, int r1, int c0, int c1, uint8_t colour) {
#if defined(__x86_64__)
  const uint64_t colours = colour * ones;
#endif
  for (int r = r0; r < r1; r++) {
    const uint8_t* src = glyph + r * font_width;
    uint8_t* dst = box + r * screen_width;
    int c = c0;
#if defined(__x86_64__)
    for (; c + 8 <= c1; c += 8) glyph_over8(src + c, dst + c, colours);
#else
    // Where words must be aligned (the handheld) the glyph is read a word at a time from its first word
    // boundary: half its words are wholly transparent, which keeps four pixels in two instructions, and a
    // sixth wholly ink. The buffer's side may lie anywhere, so its bytes go one at a time.
    for (; c < c1 && (reinterpret_cast<uintptr_t>(src + c) & 3) != 0; c++) dst[c] = glyph_over(src[c], dst[c], colour);
    for (; c + 4 <= c1; c += 4) {
      uint32_t f;
      std::memcpy(&f, __builtin_assume_aligned(src + c, 4), 4);
      if (f == ~uint32_t{0}) continue;
      if (f == ink * 0x01010101u) {
        dst[c] = dst[c + 1] = dst[c + 2] = dst[c + 3] = colour;
        continue;
      }
      for (int k = c; k < c + 4; k++) dst[k] = glyph_over(src[k], dst[k], colour);
    }
#endif
    for (; c < c1; c++) dst[c] = glyph_over(src[c], dst[c], colour);
  }
}

int writeri_init_bytes(const uint8_t* bytes, size_t size) {
  writeri_errorstr = "";
  // A shorter image fills only the start of fnt; bytes past its end are not part of the image.
  if (bytes && size) std::memcpy(fnt, bytes, size < sizeof fnt ? size : sizeof fnt);
  return 0;
}

int writeri_init(const char* path) {
  std::vector<uint8_t> bytes;
  if (!read_file_bytes(path, bytes, &writeri_errorstr, sizeof fnt, file_overflow::cut)) return -1;
  return writeri_init_bytes(bytes.data(), bytes.size());
}

void writeri_char(uint8_t* buffer, int x, int y, char ch, int variant, uint8_t colour) {
  int i = glyph_numbers[static_cast<unsigned char>(ch)];
  if (i < 0 || variant < 0 || variant > 2) return;
  const uint8_t* glyph = fnt + variant_bytes * variant + 32 * font_width * (i / 10) + 32 * (i % 10);
  // The scenes keep their text on screen; the clip only keeps a stray box inside the visible rows.
  if (x <= -glyph_width || x >= screen_width || y <= -glyph_height || y >= screen_rows) return;
  int c0 = x < 0 ? -x : 0;
  int c1 = x > screen_width - glyph_width ? screen_width - x : glyph_width;
  int r0 = y < 0 ? -y : 0;
  int r1 = y > screen_rows - glyph_height ? screen_rows - y : glyph_height;
  uint8_t* box = buffer + y * screen_width + x;
  if (c0 == 0 && r0 == 0 && c1 == glyph_width && r1 == glyph_height) {
    // The usual whole box, fixed bounds.
#if defined(__SSE2__)
    const __m128i colours = _mm_set1_epi8(static_cast<char>(colour));
    for (int r = 0; r < glyph_height; r++) {
      glyph_over16(glyph + r * font_width, box + r * screen_width, colours);
      glyph_over16(glyph + r * font_width + glyph_width - 16, box + r * screen_width + glyph_width - 16, colours);
    }
#else
    draw_glyph(glyph, box, 0, glyph_height, 0, glyph_width, colour);
#endif
  } else {
    draw_glyph(glyph, box, r0, r1, c0, c1, colour);
  }
}

void writeri(uint8_t* buffer, int x, int y, const char* text, int centre, int32_t time, uint8_t colour) {
  int64_t len = static_cast<int64_t>(std::strlen(text));
  int64_t left = x;
  int64_t top = y;
  if (centre) {
    left -= 11 * len + 4;
    top -= 16;
  }
  // Boxes wholly off screen are skipped before the int conversion, so a far-off line cannot wrap back on.
  if (top <= -glyph_height || top >= screen_rows) return;
  int64_t step = time / 140;
  for (int64_t k = 0; k < len; k++) {
    int64_t bx = left + advance * k;
    if (bx >= screen_width) break;
    if (bx <= -glyph_width) continue;
    int variant = static_cast<int>((step + k) % 3);
    if (variant < 0) variant += 3;  // times before zero keep the wave going backwards
    writeri_char(buffer, static_cast<int>(bx), static_cast<int>(top), text[k], variant, colour);
  }
}

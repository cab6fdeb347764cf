// Presentation: a chunky buffer through plookup onto the 320x240 screen, and that screen onto a larger window.
#include "present.h"
#include "gfx.h"
#include "shell_state.h"
#include "present_rows.h"
#include <bit>
#include <cstdint>
#include <cstring>

namespace {
SDL_Surface* window_surface;  // where the screen is enlarged to; null when scr is the window itself
int scale = 1, window_x = 0, window_y = 0;

// Whether halfword loads take only an unscaled offset (ARM), which decides the presentation's inner loop.
#if defined(__arm__)
constexpr bool halfword_loads_unscaled = true;
#else
constexpr bool halfword_loads_unscaled = false;
#endif

// On a little-endian 64-bit machine four pixels go out in one store, each looked up already in its place:
// table k holds the plookup entries shifted to the k-th halfword of the word. They are made again whenever
// plookup no longer holds what they were made from, which a 512-byte comparison a frame tells.
constexpr bool four_pixel_words = sizeof(uintptr_t) == 8 && std::endian::native == std::endian::little;
struct four_pixel_tables {
  bool made = false;
  uint16_t made_from[256];
  uint64_t at[4][256];
};
four_pixel_tables quads;

const four_pixel_tables& current_quads() {
  if (!quads.made || std::memcmp(quads.made_from, plookup, sizeof plookup) != 0) {
    std::memcpy(quads.made_from, plookup, sizeof plookup);
    for (int k = 0; k < 4; k++)
      for (int i = 0; i < 256; i++) quads.at[k][i] = uint64_t{plookup[i]} << (16 * k);
    quads.made = true;
  }
  return quads;
}

// The plookup entry whose byte offset is the low 9 bits of `doubled` with the lowest bit cleared.
inline uint32_t entry(const uint16_t* lut, uint32_t doubled) {
  return *reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(lut) + (doubled & 0x1FE));
}

// Copies scr into the window, each pixel repeated `scale` times across and down, its top-left corner at
// (window_x, window_y); the rest of the window stays as it was cleared.
void enlarge_to_window() {
  SDL_LockSurface(window_surface);
  const int n = scale, bytes = scr->format->BytesPerPixel;
  const int pitch = window_surface->pitch;
  uint8_t* top = static_cast<uint8_t*>(window_surface->pixels) + window_y * pitch + window_x * bytes;
  for (int y = 0; y < screen_h; y++) {
    const uint8_t* in = static_cast<const uint8_t*>(scr->pixels) + y * scr->pitch;
    uint8_t* first = top + y * n * pitch;
    if (bytes == 2) {
      const auto* p = reinterpret_cast<const uint16_t*>(in);
      auto* out = reinterpret_cast<uint16_t*>(first);
      for (int x = 0; x < screen_w; x++)
        for (int k = 0; k < n; k++) *out++ = p[x];
    } else {
      const auto* p = reinterpret_cast<const uint32_t*>(in);
      auto* out = reinterpret_cast<uint32_t*>(first);
      for (int x = 0; x < screen_w; x++)
        for (int k = 0; k < n; k++) *out++ = p[x];
    }
    for (int k = 1; k < n; k++) std::memcpy(first + k * pitch, first, static_cast<size_t>(screen_w * n * bytes));
  }
  SDL_UnlockSurface(window_surface);
}
}  // namespace

void present_row_words_portable(const uint8_t* in, uint32_t* out, const uint16_t* lut, int n) {
  constexpr bool little = std::endian::native == std::endian::little;
  // Each index comes out of its word already doubled, as the byte offset of its entry, in one masked shift:
  // ARM's halfword loads cannot scale an index, which would cost an add more.
  const auto* four = reinterpret_cast<const uint32_t*>(in);
  const auto* four_end = four + n / 4;
  do {
    uint32_t w = *four++;
    uint32_t p0 = entry(lut, w << 1), p1 = entry(lut, w >> 7), p2 = entry(lut, w >> 15), p3 = entry(lut, w >> 23);
    if (little) {
      out[0] = p0 | p1 << 16;
      out[1] = p2 | p3 << 16;
    } else {
      out[0] = p3 << 16 | p2;  // on a big-endian machine the word's first byte is its top one
      out[1] = p1 << 16 | p0;
    }
    out += 2;
  } while (four != four_end);
}

#if JR_PRESENT_ARM_ROWS
// Sixteen pixels a round: two-word loads of indices and four-word stores of pixels, each index taken out
// of its word doubled by one masked shift and looked up by one halfword load, two pixels joined by one
// shifted or: 2.875 instructions a pixel. The registers are named because a block transfer moves its
// registers in the order of their numbers. Only ARMv4T instructions.
void present_row_words(const uint8_t* in, uint32_t* out, const uint16_t* lut, int n) {
  register const uint8_t* src asm("r0") = in;
  register uint32_t* dst asm("r1") = out;
  register const uint8_t* end asm("r2") = in + n;
  register const uint16_t* table asm("r3") = lut;
  register uint32_t mask asm("r12") = 0x1FE;
#define JR_EIGHT_PIXELS                   \
  "ldmia  r0!, {r4, r5}\n\t"              \
  "and    r10, r12, r4, lsl #1\n\t"       \
  "and    lr, r12, r4, lsr #7\n\t"        \
  "ldrh   r6, [r3, r10]\n\t"              \
  "ldrh   lr, [r3, lr]\n\t"               \
  "and    r10, r12, r4, lsr #15\n\t"      \
  "and    r4, r12, r4, lsr #23\n\t"       \
  "ldrh   r7, [r3, r10]\n\t"              \
  "ldrh   r4, [r3, r4]\n\t"               \
  "orr    r6, r6, lr, lsl #16\n\t"        \
  "orr    r7, r7, r4, lsl #16\n\t"        \
  "and    r10, r12, r5, lsl #1\n\t"       \
  "and    lr, r12, r5, lsr #7\n\t"        \
  "ldrh   r8, [r3, r10]\n\t"              \
  "ldrh   lr, [r3, lr]\n\t"               \
  "and    r10, r12, r5, lsr #15\n\t"      \
  "and    r5, r12, r5, lsr #23\n\t"       \
  "ldrh   r9, [r3, r10]\n\t"              \
  "ldrh   r5, [r3, r5]\n\t"               \
  "orr    r8, r8, lr, lsl #16\n\t"        \
  "orr    r9, r9, r5, lsl #16\n\t"        \
  "stmia  r1!, {r6, r7, r8, r9}\n\t"
  asm volatile(
      "1:\n\t"
      JR_EIGHT_PIXELS
      JR_EIGHT_PIXELS
      "cmp    r0, r2\n\t"
      "bne    1b\n\t"
      : "+r"(src), "+r"(dst)
      : "r"(end), "r"(table), "r"(mask)
      : "r4", "r5", "r6", "r7", "r8", "r9", "r10", "lr", "cc", "memory");
#undef JR_EIGHT_PIXELS
}
#else
void present_row_words(const uint8_t* in, uint32_t* out, const uint16_t* lut, int n) {
  present_row_words_portable(in, out, lut, n);
}
#endif

void present_set_window(SDL_Surface* window, int n, int x, int y) {
  window_surface = window;
  scale = n;
  window_x = x;
  window_y = y;
}

void shell_present(const uint8_t* chunky) {
  constexpr bool little = std::endian::native == std::endian::little;
  SDL_LockSurface(scr);
  auto* row = static_cast<uint8_t*>(scr->pixels) + screen_top * scr->pitch;
  if (scr->format->BytesPerPixel == 4) {
    // A screen that came back 32 bits deep (the browser's) takes the full pixels.
    const uint32_t* lut = plookup_wide;
    for (int y = 0; y < chunky_h; y++, row += scr->pitch) {
      const uint8_t* in = chunky + y * chunky_w;
      const uint8_t* end = in + chunky_w;
      auto* out = reinterpret_cast<uint32_t*>(row);
      do { *out++ = lut[*in++]; } while (in != end);
    }
  } else {
    const uint16_t* lut = plookup;
    const uint64_t(*at)[256] = four_pixel_words ? current_quads().at : nullptr;
    for (int y = 0; y < chunky_h; y++, row += scr->pitch) {
      const uint8_t* in = chunky + y * chunky_w;
      const uint8_t* end = in + chunky_w;
      if (reinterpret_cast<uintptr_t>(row) & 3) {
        auto* out = reinterpret_cast<uint16_t*>(row);
        do { *out++ = lut[*in++]; } while (in != end);
        continue;
      }
      if constexpr (four_pixel_words) {
        // Each index a byte load of its own (no shifts to take it out of a word), four pixels a store.
        uint8_t* out = row;
        static_assert(chunky_w % 16 == 0);
        do {
          const uint64_t q0 = at[0][in[0]] | at[1][in[1]] | at[2][in[2]] | at[3][in[3]];
          const uint64_t q1 = at[0][in[4]] | at[1][in[5]] | at[2][in[6]] | at[3][in[7]];
          const uint64_t q2 = at[0][in[8]] | at[1][in[9]] | at[2][in[10]] | at[3][in[11]];
          const uint64_t q3 = at[0][in[12]] | at[1][in[13]] | at[2][in[14]] | at[3][in[15]];
          std::memcpy(out, &q0, 8);
          std::memcpy(out + 8, &q1, 8);
          std::memcpy(out + 16, &q2, 8);
          std::memcpy(out + 24, &q3, 8);
          in += 16;
          out += 32;
        } while (in != end);
        continue;
      }
      auto* out = reinterpret_cast<uint32_t*>(row);
      if (!halfword_loads_unscaled || (reinterpret_cast<uintptr_t>(in) & 3)) {
        // Two pixels a word store, packed in the order in which the halves of a word lie in memory.
        do {
          uint32_t first = lut[in[0]], second = lut[in[1]];
          *out++ = little ? first | second << 16 : first << 16 | second;
          in += 2;
        } while (in != end);
        continue;
      }
      // Four indices a word load (ARM: the block-transfer loop).
      present_row_words(in, out, lut, chunky_w);
    }
  }
  SDL_UnlockSurface(scr);
  if (window_surface) {
    enlarge_to_window();
    SDL_Flip(window_surface);
  } else {
    SDL_Flip(scr);
  }
}


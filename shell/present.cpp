// Presentation: a chunky buffer through plookup onto the 320x240 screen, and that screen onto a larger window.
#include "present.h"
#include "gfx.h"
#include "shell_state.h"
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
      // ARM: four indices a word load, each taken out already doubled, as the byte offset of its entry, in
      // one masked shift; its halfword loads cannot scale an index, which would cost an add more. (On x86
      // the pairs above count fewer instructions.)
      const auto* four = reinterpret_cast<const uint32_t*>(in);
      const auto* four_end = reinterpret_cast<const uint32_t*>(end);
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
  }
  SDL_UnlockSurface(scr);
  if (window_surface) {
    enlarge_to_window();
    SDL_Flip(window_surface);
  } else {
    SDL_Flip(scr);
  }
}


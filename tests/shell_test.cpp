// The shell: window rule, presentation through plookup, palette helpers, transu, and the frame loop's events.
#include <gtest/gtest.h>
#include <SDL.h>
#include <cstdint>
#include <cstring>
#include <vector>
#include "shell_state.h"
#include "shell_screen.h"
#include "shell_loop.h"
#include "present.h"
#include "gfx.h"
#include "host.h"
#include "present_rows.h"

namespace {

// One argument list, program name first, with the answer shell_wants_window must give for it.
struct window_case {
  std::vector<const char*> argv;
  int window;
};

TEST(ShellWindowRule, FirstArgumentExactlyDashWOrNameEndingInW) {
  const window_case cases[] = {
      {{"jiverocket"}, 0},
      {{"jiverocket", "-w"}, 1},
      {{"jiverocket", "-wx"}, 0},
      {{"jiverocket", "-W"}, 0},
      {{"jiverocket", "x"}, 0},
      {{"jiverocket", "x", "-w"}, 0},   // only the first argument counts
      {{"jiverocketw"}, 1},
      {{"./demow", "-W"}, 1},           // the name wins whatever the arguments
      {{"w"}, 1},
      {{""}, 0},
  };
  // The list is copied into a char* array that ends in nullptr, the shape main receives; the count
  // comes from c.argv and so leaves the terminator out.
  for (const window_case& c : cases) {
    std::vector<char*> argv;
    for (const char* a : c.argv) argv.push_back(const_cast<char*>(a));
    argv.push_back(nullptr);
    EXPECT_EQ(shell_wants_window(static_cast<int>(c.argv.size()), argv.data()), c.window)
        << c.argv[0] << (c.argv.size() > 1 ? std::string(" ") + c.argv[1] : "");
  }
}

// The window of scale n takes 320n + 20 by 240n + 50 with its title bar and frame; 1 is the least, 8 the most.
TEST(ShellFitScale, LargestWholeScaleWhoseFramedWindowFits) {
  const struct { int w, h, scale; } cases[] = {
      {1280, 800, 3},  {1280, 769, 2},  {1280, 770, 3},  {979, 800, 2},  {980, 800, 3},  {1920, 1080, 4},
      {1920, 1032, 4}, {3840, 2160, 8}, {9999, 9999, 8}, {320, 240, 1}, {0, 0, 1},      {-5, 800, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(shell_fit_scale(c.w, c.h), c.scale) << c.w << "x" << c.h;
}

// Opens a screen before a test and shuts SDL down after it. plookup, buf and puh are globals that
// outlive the fixture, so tests that fill plookup zero it again at their end.
class ShellScreen : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(shell_open_screen(1), 0); }
  void TearDown() override { SDL_Quit(); }

  // The pitch counts bytes, so the row offset is added before the cast to 16-bit pixels. Use it on
  // 16-bit surfaces only.
  static uint16_t pixel(SDL_Surface* s, int x, int y) {
    return reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch)[x];
  }
  static uint8_t rgb_r(uint16_t p) { return static_cast<uint8_t>(p >> 11); }
};

TEST_F(ShellScreen, OpensA320x240x16ScreenClearedToBlack) {
  ASSERT_NE(scr, nullptr);
  EXPECT_EQ(scr->w, 320);
  EXPECT_EQ(scr->h, 240);
  EXPECT_EQ(scr->format->BitsPerPixel, 16);
  for (int y = 0; y < 240; y++)
    for (int x = 0; x < 320; x++) ASSERT_EQ(pixel(scr, x, y), 0) << x << "," << y;
}

// Fills a buffer so that every (x, y) of the visible picture has its own index pattern.
void fill_pattern(uint8_t* chunky, int salt) {
  // Neighbours differ, (1, 0) from (0, 0) by 7 and (0, 1) by 13, so a picture shifted by a row or
  // column shows up. Salts 0 and 99 give two buffers that differ in every byte.
  for (int y = 0; y < chunky_h; y++)
    for (int x = 0; x < chunky_w; x++) chunky[y * chunky_w + x] = static_cast<uint8_t>((x * 7 + y * 13 + salt) & 255);
}

// Looks at the first 320 columns of a 16-bit surface. A failed ASSERT leaves this helper, not the
// test that called it.
void check_presented(SDL_Surface* s, const uint8_t* chunky) {
  for (int y = 0; y < 240; y++) {
    const uint16_t* row = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < 320; x++) {
      // Screen (5, 30) must show buffer byte 10 * 320 + 5 = 3205; the 20 rows above and below the
      // picture must be black.
      uint16_t want = (y < 20 || y >= 220) ? 0 : plookup[chunky[(y - 20) * 320 + x]];
      ASSERT_EQ(row[x], want) << "screen " << x << "," << y;
    }
  }
}

TEST_F(ShellScreen, PresentMapsBufferRowYToScreenRowYPlus20ThroughPlookup) {
  // The values run from 0x1000 to 0x1000 + 255 * 61 = 19651, all different and none 0, so a
  // picture pixel can't pass for the black border.
  for (int i = 0; i < 256; i++) plookup[i] = static_cast<uint16_t>(0x1000 + i * 61);
  fill_pattern(buf, 0);
  fill_pattern(puh, 99);
  // Kept to prove at the end that none of the three presents wrote to buf.
  std::vector<uint8_t> buf_before(buf, buf + chunky_size);
  shell_present(buf);
  check_presented(scr, buf);
  shell_present(puh);  // a scene that points dest at puh shows puh and leaves buf alone
  check_presented(scr, puh);
  // A buffer that does not start on a word boundary takes the bytes one at a time, to the same pixels.
  std::vector<uint8_t> odd(chunky_size + 1);
  // The extra byte leaves room for a whole picture starting one byte in.
  fill_pattern(odd.data() + 1, 42);
  shell_present(odd.data() + 1);
  check_presented(scr, odd.data() + 1);
  EXPECT_EQ(0, std::memcmp(buf_before.data(), buf, chunky_size));
  std::memset(plookup, 0, sizeof plookup);
}

// The row converter the presentation runs (ARM's block-transfer loop there) against the plain C++ one: every
// index in every position of a word, rows of 16 and of a whole screen width, the bytes after the row untouched.
TEST(ShellPresentRows, TheMachinesRowLoopGivesThePortablePixels) {
  uint16_t lut[256];
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (uint16_t& e : lut) e = static_cast<uint16_t>(next() >> 16);
  for (int n : {16, 32, 320}) {
    std::vector<uint32_t> in_words(n / 4);
    auto* in = reinterpret_cast<uint8_t*>(in_words.data());
    for (int i = 0; i < n; i++) in[i] = static_cast<uint8_t>(i < 256 ? (i * 7 + 3) & 255 : next() >> 24);
    std::vector<uint32_t> fast(n / 2 + 1, 0xDEADBEEF), plain(n / 2 + 1, 0xDEADBEEF);
    present_row_words(in, fast.data(), lut, n);
    present_row_words_portable(in, plain.data(), lut, n);
    EXPECT_EQ(fast, plain) << n << " pixels";
    EXPECT_EQ(fast[n / 2], 0xDEADBEEF) << "a word after the row";
    const auto* px = reinterpret_cast<const uint16_t*>(plain.data());
    for (int i = 0; i < n; i++) ASSERT_EQ(px[i], lut[in[i]]) << i;
  }
}

TEST_F(ShellScreen, PresentHonoursAWiderPitch) {
  SDL_Surface* wide = SDL_CreateRGBSurface(SDL_SWSURFACE, 400, 240, 16, 0xF800, 0x07E0, 0x001F, 0);
  ASSERT_NE(wide, nullptr);
  ASSERT_EQ(wide->pitch, 800);
  std::memset(wide->pixels, 0, wide->pitch * wide->h);
  SDL_Surface* screen = scr;
  scr = wide;
  // Index i becomes a pixel with i in both bytes: 5 gives 0x0505, 255 gives 0xFFFF.
  for (int i = 0; i < 256; i++) plookup[i] = static_cast<uint16_t>(i * 257);
  fill_pattern(buf, 5);
  shell_present(buf);
  // The fixture's screen goes back before the checks, so a failing ASSERT can't leave scr on the
  // test's own surface.
  scr = screen;
  check_presented(wide, buf);
  for (int y = 0; y < 240; y++)
    for (int x = 320; x < 400; x++) ASSERT_EQ(pixel(wide, x, y), 0) << "beyond the picture at " << x << "," << y;
  SDL_FreeSurface(wide);
  std::memset(plookup, 0, sizeof plookup);
}

// Packs by dropping the low 3, 2 and 3 bits: (255, 128, 64) becomes 31, 32 and 8, or 0xFC08.
uint16_t rgb565(int r, int g, int b) { return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); }

TEST_F(ShellScreen, SetkolorFillsBothPaletteHalves) {
  ASSERT_EQ(scr->format->Rmask, 0xF800u);  // the dummy driver gives RGB565
  cgm_picture pic{};
  pic.colors[1] = 0xFF8040;  // (255, 128, 64)
  pic.colors[2] = 0x000000;
  pic.colors[100] = 0x102030;
  // Markers just past the end of each half, for a count of 100: 100 + 1 and 128 + 100 + 1.
  plookup[101] = 0x1234;
  plookup[229] = 0x4321;

  // Colour i goes to entry i, and its average with the given shade to entry 128 + i. With black,
  // (255, 128, 64) halves to (127, 64, 32), rounded down.
  setkolor(&pic, 0, 0, 0, 100);
  EXPECT_EQ(plookup[1], rgb565(255, 128, 64));
  EXPECT_EQ(plookup[129], rgb565(127, 64, 32));
  EXPECT_EQ(plookup[100], rgb565(0x10, 0x20, 0x30));
  EXPECT_EQ(plookup[228], rgb565(8, 16, 24));
  EXPECT_EQ(plookup[101], 0x1234);  // beyond the count: untouched
  EXPECT_EQ(plookup[229], 0x4321);

  // The same colour averaged with white: (255 + 255) >> 1 = 255, (128 + 255) >> 1 = 191, (64 +
  // 255) >> 1 = 159.
  setkolor(&pic, 255, 255, 255, 2);
  EXPECT_EQ(plookup[130], rgb565(127, 127, 127));  // black halfway to white
  EXPECT_EQ(plookup[129], rgb565(255, 191, 159));

  const uint16_t before = plookup[3];
  setkolor(&pic, 0, 0, 0, 0);
  setkolor(&pic, 0, 0, 0, -5);
  EXPECT_EQ(plookup[3], before);
  std::memset(plookup, 0, sizeof plookup);
}

TEST_F(ShellScreen, GfxSetpaletteSetsCountTriplesFromFirst) {
  const uint8_t rgb[] = {255, 0, 0, 0, 255, 0, 0, 0, 255};
  gfx_setpalette(10, 3, rgb);
  EXPECT_EQ(plookup[10], rgb565(255, 0, 0));
  EXPECT_EQ(plookup[11], rgb565(0, 255, 0));
  EXPECT_EQ(plookup[12], rgb565(0, 0, 255));
  EXPECT_EQ(plookup[13], 0);
  gfx_setpalette(20, 0, rgb);
  EXPECT_EQ(plookup[20], 0);
  // 0x1FF, 0x100 and 0x2FF reduce to 255, 0 and 255.
  gfx_setcolor(30, 0x1FF, 0x100, 0x2FF);  // only the low 8 bits count
  EXPECT_EQ(plookup[30], rgb565(255, 0, 255));
  std::memset(plookup, 0, sizeof plookup);
}

TEST_F(ShellScreen, GfxSetcolorIgnoresIndicesOutsideTheTable) {
  uint16_t before[256];
  std::memcpy(before, plookup, sizeof before);
  for (int index : {-1, 256, 1000, INT32_MIN, INT32_MAX}) gfx_setcolor(index, 255, 255, 255);
  EXPECT_EQ(0, std::memcmp(before, plookup, sizeof before));
  cgm_picture pic{};
  for (uint32_t& c : pic.colors) c = 0xFFFFFF;
  // Colour 127 has its partner in 255, the last entry; colours 128 to 199 would have theirs in 256
  // to 327, which must be dropped.
  setkolor(&pic, 0, 0, 0, 199);  // shade partners past 255 are outside the table
  EXPECT_EQ(plookup[127], rgb565(255, 255, 255));
  EXPECT_EQ(plookup[255], rgb565(127, 127, 127));
  std::memset(plookup, 0, sizeof plookup);
}

// The expected pixels keep all 24 colour bits. Packed to 565, 0x123456 would be 0x11AA, so the
// 16-bit table alone could not produce them.
TEST_F(ShellScreen, PresentOnA32BitScreenUsesTheWholePixels) {
  SDL_Surface* deep = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0);
  ASSERT_NE(deep, nullptr);
  std::memset(deep->pixels, 0, deep->pitch * deep->h);
  SDL_Surface* screen = scr;
  scr = deep;
  gfx_setcolor(7, 0x12, 0x34, 0x56);
  gfx_setcolor(8, 0xFF, 0xFE, 0xFD);
  std::memset(buf, 7, chunky_size);
  // Buffer row 5 alone gets index 8 and must appear on screen row 25. Rows 19 and 220 are the
  // border next to the picture's first and last rows.
  std::memset(buf + 5 * chunky_w, 8, chunky_w);
  shell_present(buf);
  scr = screen;
  auto at = [&](int x, int y) {
    return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(deep->pixels) + y * deep->pitch)[x];
  };
  EXPECT_EQ(at(0, 19), 0u);
  EXPECT_EQ(at(0, 20), 0x123456u);
  EXPECT_EQ(at(319, 25), 0xFFFEFDu);
  EXPECT_EQ(at(319, 219), 0x123456u);
  EXPECT_EQ(at(319, 220), 0u);
  SDL_FreeSurface(deep);
  std::memset(plookup, 0, sizeof plookup);
  std::memset(plookup_wide, 0, sizeof plookup_wide);
}

// The expected values follow sx = px + 640 + (x * skale >> 14) and sy = py + 400 - (y * skale >>
// 14), so y grows upwards. (640, 400) is the centre of the 320x200 picture in quarter pixels. In
// the 40000 row the product 2621440000 wraps to -1673527296, which shifts to -102144.
TEST(ShellTransu, PlacesModelPointsInQuarterPixels) {
  struct {
    int32_t px, py, skale, x, y, sx, sy;
  } cases[] = {
      {0, 0, 16384, 0, 0, 640, 400},
      {0, 0, 77, 0, 0, 640, 400},
      {0, 0, 16384, 4, 4, 644, 396},
      {0, 0, 1, -1, 0, 639, 400},        // the shift goes towards minus infinity
      {0, 0, 1, 0, -1, 640, 401},
      {-240, 80, 40, 65536, 65536, -240 + 640 + 160, 80 + 400 - 160},
      {0, 0, 65536, 65536, 0, 640, 400},  // 2^16 * 2^16 wraps to 0 in 32 bits
      {0, 0, 40000, 65536, 0, 640 + static_cast<int32_t>((static_cast<int64_t>(65536) * 40000 - (int64_t{1} << 32)) >> 14), 400},
      // offsets at the ends of the range wrap as the products do, rather than overflowing
      {INT32_MAX, INT32_MIN, 16384, 0, 0, INT32_MIN + 639, INT32_MIN + 400},
      {INT32_MAX - 640, INT32_MIN, 16384, 4, -4, INT32_MIN + 3, INT32_MIN + 404},
  };
  for (const auto& c : cases) {
    // transu takes its offset and scale from these globals, so they must be set before the call.
    px = c.px;
    py = c.py;
    skale = c.skale;
    int32_t sx = 0, sy = 0;
    transu(c.x, c.y, &sx, &sy);
    EXPECT_EQ(sx, c.sx) << c.x << "," << c.y << " skale " << c.skale;
    EXPECT_EQ(sy, c.sy) << c.x << "," << c.y << " skale " << c.skale;
  }
}

}  // namespace

// On a desktop driver (the dummy one here) a touch, Esc and the close request end the demo; other keys,
// releases and motion do not. F and Alt+Enter toggle full screen and go on.
TEST_F(ShellScreen, EventsThatEndTheDemoOnADesktop) {
  auto key = [](Uint8 type, SDLKey sym, SDLMod mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
  };
  auto plain = [](Uint8 type) {
    SDL_Event e{};
    e.type = type;
    return e;
  };
  const struct {
    const char* name;
    SDL_Event event;
    int ends;
  } cases[] = {
      {"touch", plain(SDL_MOUSEBUTTONDOWN), 1},  {"close request", plain(SDL_QUIT), 1},
      {"Esc", key(SDL_KEYDOWN, SDLK_ESCAPE), 1},   {"Esc released", key(SDL_KEYUP, SDLK_ESCAPE), 0},
      {"a", key(SDL_KEYDOWN, SDLK_a), 0},          {"Enter", key(SDL_KEYDOWN, SDLK_RETURN), 0},
      {"F", key(SDL_KEYDOWN, SDLK_f), 0},          {"Alt+Enter", key(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT), 0},
      {"motion", plain(SDL_MOUSEMOTION), 0},       {"button released", plain(SDL_MOUSEBUTTONUP), 0},
  };
  ASSERT_EQ(shell_desktop(), 1);
  for (const auto& c : cases) EXPECT_EQ(shell_handle_event(c.event), c.ends) << c.name;
}

// A toggle keeps drawing into one 320x240 surface, shown in the new window; the palette stays valid.
TEST_F(ShellScreen, ATogglePresentsTheSamePictureInTheNewWindow) {
  for (int i = 0; i < 256; i++) plookup[i] = static_cast<uint16_t>(i * 257);
  std::vector<uint8_t> chunky(chunky_size);
  fill_pattern(chunky.data(), 3);
  ASSERT_EQ(shell_toggle_full_screen(), 0);
  ASSERT_EQ(shell_toggle_full_screen(), 0);
  shell_present(chunky.data());
  SDL_Surface* window = SDL_GetVideoSurface();
  ASSERT_NE(window, scr) << "the demo draws into a surface of its own after a toggle";
  check_presented(scr, chunky.data());
  ASSERT_GE(window->w, 320);
  const int n = window->w / 320, x0 = (window->w - 320 * n) / 2, y0 = (window->h - 240 * n) / 2;
  for (int y = 0; y < 240 * n; y += 7)
    for (int x = 0; x < 320 * n; x += 5) ASSERT_EQ(pixel(window, x0 + x, y0 + y), pixel(scr, x / n, y / n)) << x << "," << y;
}

// The whole start-up with the demo's own data (dummy video and audio), then the frame loop's event rule.
#include <gtest/gtest.h>
#include <malloc.h>
#include <SDL.h>
#include <cstdio>
#include <cstring>
#include <string>
#include "shell_state.h"
#include "shell_screen.h"
#include "shell_startup.h"
#include "shell_loop.h"
#include "cool_mzx.h"
#include "cool_mzx_internal.h"
#include "pt.h"
#include "pt_internal.h"

namespace {

void push(Uint8 type) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_KEYDOWN) e.key.keysym.sym = SDLK_a;
  if (type == SDL_MOUSEBUTTONDOWN) e.button.button = SDL_BUTTON_LEFT;
  ASSERT_EQ(SDL_PushEvent(&e), 0);
}

bool picture_area_has_colour() {
  for (int y = 20; y < 220; y++) {
    auto* row = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(scr->pixels) + y * scr->pitch);
    for (int x = 0; x < 320; x++)
      if (row[x]) return true;
  }
  return false;
}

TEST(ShellRun, StartsOnRowZeroAndATouchEndsTheLoop) {
  char name[] = "jiverocket";
  char* argv[] = {name, nullptr};
  ASSERT_EQ(shell_startup(1, argv), 0);
  const Uint32 returned = SDL_GetTicks();
  int32_t m = mzx_position();
  // The wait ends on row 0, or just after: how many rows the audio side has played by now depends on how
  // soon this thread got the processor back (and a late timer plays every tick that fell due at once), so
  // the bound is counted from the clock: a tick every 1/47 s since the music started, plus a 2048-sample
  // buffer the device may have mixed ahead (under 3 ticks), plus the row the original test allowed.
  const int32_t ticks_since_start = static_cast<int32_t>((SDL_GetTicks() - static_cast<Uint32>(tix)) * 47 / 1000) + 3;
  EXPECT_GE(m, 0);
  EXPECT_LE(m, 1 + ticks_since_start / pt_vbtempo) << ticks_since_start << " ticks, speed " << pt_vbtempo;
  EXPECT_EQ(shell_frame(), 0);
  const Uint32 drawn = SDL_GetTicks();
  // The start ticks are taken when the wait ends, not before the loading: the first frame's tid is no more
  // than the frame itself took plus a generous allowance for the few steps between the wait and the return.
  EXPECT_LE(static_cast<Uint32>(tid), drawn - returned + 1000);

  push(SDL_KEYDOWN);
  push(SDL_MOUSEMOTION);
  EXPECT_EQ(shell_frame(), 0) << "other keys and a motion are read and dropped";

  std::memset(static_cast<uint8_t*>(scr->pixels) + 20 * scr->pitch, 0, 200 * scr->pitch);
  push(SDL_MOUSEBUTTONDOWN);
  EXPECT_EQ(shell_frame(), 1) << "a touch ends the loop";
  EXPECT_TRUE(picture_area_has_colour()) << "the frame of the touch is still presented";
  SDL_Quit();
}

// An audio device that opens but never calls back (here: one left paused) gives way to the silent device
// after the bound, and the music still reaches its first row. The same bound then holds for the silent
// device's first tick, which comes when the timer's thread gets the processor: on a loaded machine that may
// take long, so the bound is generous (the paused device makes the test wait it out once).
TEST(ShellRun, ADeviceThatNeverCallsBackGivesWayToTheSilentDevice) {
#ifdef JR_ONE_THREAD
  GTEST_SKIP() << "needs SDL's audio thread, which the console build's SDL (no threads) cannot start";
#endif
  ASSERT_EQ(shell_load(), 0);
  ASSERT_EQ(shell_open_screen(1), 0);
  std::ungetc('\n', stdin);
  std::ungetc('2', stdin);
  ASSERT_EQ(mzx_init(), 1);
  ASSERT_EQ(shell_load_music(), 0);  // mzx_start is never called: the SDL device stays paused
  EXPECT_EQ(shell_wait_first_row(200), 0);
  EXPECT_EQ(mzx_position(), -37);

  testing::internal::CaptureStderr();
  EXPECT_EQ(shell_settle_first_row(10000), 0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(laite, 0) << "the silent device took over";
  EXPECT_GE(mzx_position(), 0);
  EXPECT_EQ(err, "jiverocket: no sound: the audio device never asked for sound; playing on without it\n");
  mzx_close();
  SDL_Quit();
}

// The module read again, as a restart in the browser reads it, takes the place of the one before: the
// process does not keep another megabyte for every restart.
TEST(ShellRun, AModuleReadAgainGivesBackTheBlockBefore) {
#ifndef __GLIBC__
  GTEST_SKIP() << "mallinfo2, which counts the blocks, is glibc's own (the console build has musl)";
#else
  ASSERT_EQ(shell_load(), 0);
  std::ungetc('\n', stdin);
  std::ungetc('0', stdin);  // the silent device, never started: nothing plays while the module is taken
  ASSERT_EQ(mzx_init(), 1);
  ASSERT_EQ(shell_load_music(), 0);
  const size_t after_first = mallinfo2().hblkhd;  // bytes in blocks of their own (the 1 MB module blocks)
  for (int i = 0; i < 3; i++) ASSERT_EQ(shell_load_music(), 0);
  EXPECT_LT(mallinfo2().hblkhd, after_first + 500000) << "three more reads kept their blocks";
  EXPECT_EQ(pt_channels, 4) << "the module read last is taken";
  mzx_close();
#endif
}

}  // namespace

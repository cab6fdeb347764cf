// The moment heard: samples still ahead of the speaker turned into the time since the first row and the
// music position played at the sample being heard, never before the first row and never going back.
#include <gtest/gtest.h>
#include "cool_mzx.h"
#include "shell_heard.h"
#include "shell_loop.h"
#include "pt_test_module.h"

namespace {

TEST(ShellHeard, AheadOfTheSpeakerIsNotYetShown) {
  test_module m("M.K.", 4, 3, 3, 127, {{.words = 8}});
  mzx_open_offline(44100, 47);
  ASSERT_EQ(mzx_get(m.image(), m.size), 1);
  static uint8_t out[2 * 2048];
  for (int k = 0; k < 10; k++) mzx_render(out, 2048);  // 20,480 samples: rows 0..3 played
  shell_begin(0);
  const struct {
    uint32_t ahead;
    uint32_t heard;  // the sample the frame shows
  } cases[] = {
      {30000, 0},          // more queued than handed out: the first row, at 0 ms
      {20480, 0},          //
      {20480 - 938 * 6, 938 * 6},
      {9000, 20480 - 9000},
      {12000, 20480 - 9000},  // a larger queue than the last frame's: the picture holds, never goes back
      {0, 20480},
  };
  for (const auto& c : cases) {
    int32_t now = -1, position = -1;
    shell_heard_moment(c.ahead, &now, &position);
    EXPECT_EQ(now, static_cast<int32_t>(uint64_t{c.heard} * 1000 / 44100)) << "ahead " << c.ahead;
    EXPECT_EQ(position, mzx_position_at(c.heard)) << "ahead " << c.ahead;
  }
  int32_t now, position;
  shell_heard_moment(20480 - 938 * 6, &now, &position);
  EXPECT_EQ(position, mzx_position_at(20480)) << "held at the newest sample shown";
  shell_begin(0);
  shell_heard_moment(20480 - 938 * 6, &now, &position);
  EXPECT_EQ(position, 1) << "a new start forgets the moment last shown: the seventh tick begins row 1";
}

}  // namespace

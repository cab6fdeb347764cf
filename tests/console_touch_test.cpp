// The console's touch screens: records of both kinds turned into touches, whatever pieces they arrive in,
// and a record written into a FIFO reaching SDL's queue as one mouse-button-down.
#include <gtest/gtest.h>
#include <SDL.h>
#include <sys/stat.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <fcntl.h>
#include <unistd.h>
#include "console_touch.h"

namespace {

using bytes = std::vector<uint8_t>;

void put16(bytes& b, unsigned v) { b.push_back(v & 0xff); b.push_back(v >> 8 & 0xff); }
void put32(bytes& b, uint32_t v) { put16(b, v & 0xffff); put16(b, v >> 16); }

// The F200's record: pressure, x, y, pad, then seconds and microseconds.
bytes wm(unsigned pressure) {
  bytes b;
  put16(b, pressure); put16(b, 1800); put16(b, 2100); put16(b, 0);
  put32(b, 1234); put32(b, 567);
  return b;
}
// The event device's record: seconds, microseconds, type, code, value.
bytes ev(unsigned type, unsigned code, int32_t value) {
  bytes b;
  put32(b, 1234); put32(b, 567);
  put16(b, type); put16(b, code); put32(b, static_cast<uint32_t>(value));
  return b;
}
bytes join(std::initializer_list<bytes> parts) {
  bytes all;
  for (const bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

constexpr unsigned ev_syn = 0, ev_key = 1, ev_abs = 3, btn_touch = 0x14a, btn_left = 0x110;

struct touch_case {
  const char* what;
  touch_kind kind;
  bytes stream;
  int touches;
};

std::vector<touch_case> cases() {
  return {
      {"a pressed record", touch_kind::wm97xx, wm(300), 1},
      {"records repeat while the screen is held", touch_kind::wm97xx, join({wm(300), wm(280), wm(310)}), 1},
      {"released, then pressed again", touch_kind::wm97xx, join({wm(300), wm(0), wm(0), wm(5)}), 2},
      {"no pressure is no touch", touch_kind::wm97xx, join({wm(0), wm(0)}), 0},
      {"BTN_TOUCH 1 with its coordinates", touch_kind::evdev,
       join({ev(ev_abs, 0, 300), ev(ev_abs, 1, 200), ev(ev_key, btn_touch, 1), ev(ev_syn, 0, 0)}), 1},
      {"the release and a repeat are no touch", touch_kind::evdev,
       join({ev(ev_key, btn_touch, 0), ev(ev_key, btn_touch, 2)}), 0},
      {"another key or a value on another axis", touch_kind::evdev,
       join({ev(ev_key, btn_left, 1), ev(ev_abs, btn_touch, 1)}), 0},
      {"two touches", touch_kind::evdev,
       join({ev(ev_key, btn_touch, 1), ev(ev_key, btn_touch, 0), ev(ev_key, btn_touch, 1)}), 2},
  };
}

TEST(ConsoleTouch, RecordsBecomeTouchesInAnyPieces) {
  for (const touch_case& c : cases()) {
    for (int piece : {16, 1, 5, 7, 64}) {
      touch_reader r;
      r.kind = c.kind;
      int touches = 0;
      for (size_t at = 0; at < c.stream.size(); at += static_cast<size_t>(piece)) {
        const int n = static_cast<int>(std::min(c.stream.size() - at, static_cast<size_t>(piece)));
        touches += touch_feed(&r, c.stream.data() + at, n);
      }
      EXPECT_EQ(touches, c.touches) << c.what << ", read " << piece << " bytes at a time";
      EXPECT_EQ(r.have, 0) << c.what << ": only whole records";
    }
  }
  // Half a record waits for its other half.
  touch_reader r;
  const bytes rec = wm(300);
  EXPECT_EQ(touch_feed(&r, rec.data(), 10), 0);
  EXPECT_EQ(touch_feed(&r, rec.data() + 10, 6), 1);
}

struct fifo_dir {
  std::string dir, fifo;
  fifo_dir() {
    char name[] = "/tmp/console_touch_test.XXXXXX";
    dir = mkdtemp(name);
    fifo = dir + "/touch";
    EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  }
  ~fifo_dir() {
    unlink(fifo.c_str());
    rmdir(dir.c_str());
  }
};

int mouse_downs() {
  int n = 0;
  SDL_Event e;
  while (SDL_PollEvent(&e) > 0)
    if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT) n++;
  return n;
}

TEST(ConsoleTouch, ARecordInAFifoIsOneMouseButtonDown) {
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
  ASSERT_TRUE(SDL_SetVideoMode(320, 240, 16, 0));
  for (const char* kind : {"wm97xx", "evdev"}) {
    fifo_dir f;
    ASSERT_EQ(console_touch_open((std::string(kind) + ":" + f.fifo).c_str()), 0) << kind;
    EXPECT_EQ(console_touch_poll(), 0) << "nobody has opened the FIFO yet: nothing, and no wait";
    const int w = open(f.fifo.c_str(), O_WRONLY);
    ASSERT_GE(w, 0);
    EXPECT_EQ(console_touch_poll(), 0) << "a writer with nothing written: no wait either";
    const bytes rec = std::string(kind) == "wm97xx" ? join({wm(200), wm(210)}) : ev(ev_key, btn_touch, 1);
    ASSERT_EQ(write(w, rec.data(), rec.size()), static_cast<ssize_t>(rec.size()));
    close(w);
    EXPECT_EQ(console_touch_poll(), 1) << kind;
    EXPECT_EQ(mouse_downs(), 1) << kind;
    EXPECT_EQ(console_touch_poll(), 0) << kind << ": the writer has gone";
    console_touch_close();
  }
  SDL_Quit();
}

TEST(ConsoleTouch, ANamedDeviceMustBeUsable) {
  const struct {
    const char* choice;
    const char* message;
  } bad[] = {
      {"touch:/dev/null", "JR_TOUCH: must be wm97xx:PATH or evdev:PATH"},
      {"evdev:", "JR_TOUCH: names no device after the colon"},
      {"wm97xx:/nonexistent/wm97xx", "/nonexistent/wm97xx: No such file or directory"},
  };
  for (const auto& b : bad) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(console_touch_open(b.choice), 1) << b.choice;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(b.message), std::string::npos) << err;
    EXPECT_EQ(console_touch_poll(), 0);
  }
}

}  // namespace

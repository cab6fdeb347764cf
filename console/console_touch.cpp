// The consoles' touch screens: records read without blocking, each touch one SDL mouse-button-down.
#include "console_touch.h"
#include "shell_fail.h"
#include <SDL.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {
constexpr const char* wm97xx_device = "/dev/touchscreen/wm97xx";
constexpr int event_devices = 32;        // /dev/input/event0..31 are looked at for a touch screen
constexpr int records_per_poll = 64;     // a flood of records is read over several frames
constexpr uint16_t ev_key = 1, btn_touch = 0x14a;  // the event device's key event and its touch code

int fd = -1;
touch_reader reader;

uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
int32_t s32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// Whether one whole record begins a touch.
bool record_touches(touch_reader* r, const uint8_t* rec) {
  if (r->kind == touch_kind::evdev)  // seconds and microseconds first, then type, code and value
    return u16(rec + 8) == ev_key && u16(rec + 10) == btn_touch && s32(rec + 12) == 1;
  const bool down = u16(rec) > 0;  // pressure, then x, y, a pad word and the time
  const bool begins = down && !r->pressed;
  r->pressed = down;
  return begins;
}

int open_reading(const char* path) { return open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC); }

// An event device that says it reports BTN_TOUCH.
bool reports_touch(int device) {
  uint8_t keys[KEY_MAX / 8 + 1] = {};
  if (ioctl(device, EVIOCGBIT(EV_KEY, sizeof keys), keys) < 0) return false;
  return keys[btn_touch / 8] & (1u << (btn_touch % 8));
}

void use(int device, touch_kind kind) {
  fd = device;
  reader = touch_reader{};
  reader.kind = kind;
}

// The F200's touch screen, else the first event device with BTN_TOUCH (the Wiz, the Caanoo).
void find_device() {
  if (int d = open_reading(wm97xx_device); d >= 0) return use(d, touch_kind::wm97xx);
  for (int i = 0; i < event_devices; i++) {
    char path[32];
    std::snprintf(path, sizeof path, "/dev/input/event%d", i);
    const int d = open_reading(path);
    if (d < 0) continue;
    if (reports_touch(d)) return use(d, touch_kind::evdev);
    close(d);
  }
}
}  // namespace

int touch_feed(touch_reader* r, const uint8_t* bytes, int count) {
  int touches = 0;
  while (count > 0) {
    const int take = std::min(count, touch_record_bytes - r->have);
    std::memcpy(r->part + r->have, bytes, static_cast<size_t>(take));
    r->have += take;
    bytes += take;
    count -= take;
    if (r->have < touch_record_bytes) break;
    r->have = 0;
    if (record_touches(r, r->part)) touches++;
  }
  return touches;
}

int console_touch_open(const char* choice) {
  console_touch_close();
  if (!choice || !*choice) {
    find_device();
    return 0;
  }
  const std::string s = choice;
  touch_kind kind;
  std::string path;
  if (s.rfind("wm97xx:", 0) == 0) {
    kind = touch_kind::wm97xx;
    path = s.substr(7);
  } else if (s.rfind("evdev:", 0) == 0) {
    kind = touch_kind::evdev;
    path = s.substr(6);
  } else {
    return shell_fail("JR_TOUCH", "must be wm97xx:PATH or evdev:PATH");
  }
  if (path.empty()) return shell_fail("JR_TOUCH", "names no device after the colon");
  const int d = open_reading(path.c_str());
  if (d < 0) return shell_fail(path.c_str(), std::strerror(errno));
  use(d, kind);
  return 0;
}

int console_touch_poll() {
  if (fd < 0) return 0;
  int touches = 0;
  uint8_t bytes[records_per_poll * touch_record_bytes];
  // A driver that ignores O_NONBLOCK is asked first whether anything waits; one without a poll of its own
  // answers yes, and the flag must serve.
  pollfd p = {fd, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) return 0;
  ssize_t n;
  do {
    n = read(fd, bytes, sizeof bytes);
  } while (n < 0 && errno == EINTR);
  if (n > 0) touches = touch_feed(&reader, bytes, static_cast<int>(n));
  for (int i = 0; i < touches; i++) {
    SDL_Event event = {};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = SDL_PRESSED;
    // The records' coordinates are the touch controller's own, not pixels; the demo needs only the press.
    SDL_PushEvent(&event);
  }
  return touches;
}

void console_touch_close() {
  if (fd >= 0) close(fd);
  fd = -1;
  reader = touch_reader{};
}

// The consoles' touch screens, which SDL 1.2 does not know: read without blocking, each touch pushed into
// SDL's event queue as one mouse-button-down, which the frame loop already takes as the end of the demo.
//
//   if (console_touch_open(std::getenv("JR_TOUCH"))) return 1;   // after SDL's video is up
//   each frame, before the events are polled: console_touch_poll();
#pragma once
#include <cstdint>

// The two kinds of record, both 16 bytes little-endian: the F200's /dev/touchscreen/wm97xx (u16 pressure,
// x, y, pad; u32 seconds, microseconds; pressure above 0 is a touch) and an event device of the Wiz and
// Caanoo (u32 seconds, microseconds; u16 type, code; s32 value; EV_KEY BTN_TOUCH 1 is a touch).
enum class touch_kind { wm97xx, evdev };
constexpr int touch_record_bytes = 16;

// Whole records put together from reads of any size, and whether the screen is held down.
struct touch_reader {
  touch_kind kind = touch_kind::wm97xx;
  uint8_t part[touch_record_bytes] = {};
  int have = 0;          // bytes of the next record read so far
  bool pressed = false;  // wm97xx: the last record had pressure (its records repeat while the screen is held)
};

// Feeds `count` bytes of the device's stream; gives the touches that began in the records completed.
// A touch on the wm97xx is a record with pressure after one without (or after the start).
int touch_feed(touch_reader* reader, const uint8_t* bytes, int count);
// Opens the touch screen: `choice` "wm97xx:PATH" or "evdev:PATH" names one (a FIFO will do); null or empty
// looks for /dev/touchscreen/wm97xx, then an event device that reports BTN_TOUCH (none found: no touch,
// silently, as on the F100). 0 ok; 1 after printing why the named one cannot be used.
int console_touch_open(const char* choice);
// Reads what the device holds without blocking and pushes one SDL_MOUSEBUTTONDOWN for each touch; gives
// their number. Nothing when no device is open.
int console_touch_poll();
// Closes the device.
void console_touch_close();

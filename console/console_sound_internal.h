// What only the console sound's tests reach: the two calls through which the sound device is driven, so a
// test can stand in for an OSS device (its queue, its delay, its formats) with a virtual clock.
#pragma once
#include <cstddef>
#include <sys/types.h>

struct console_sound_calls {
  int (*ioctl)(int fd, unsigned long request, void* argument);
  ssize_t (*write)(int fd, const void* bytes, size_t count);
};
// From the next console_sound_open on, the device is driven through `calls` (null: the system's own).
void console_sound_use_calls(const console_sound_calls* calls);

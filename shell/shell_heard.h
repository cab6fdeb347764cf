// The heard clock: the moment the listener hears, from the samples handed out and those still ahead of the
// speaker, never before the first row and never going back.
#pragma once
#include <cstdint>

// The moment the listener hears while `ahead` samples of what the callback handed out are still to reach
// the speaker: its time since the first row and its music position (never earlier than the first row, never
// before the moment last given). For a front end that knows how much it has queued (the browser, the desktop).
void shell_heard_moment(uint32_t ahead, int32_t* now, int32_t* position);
// A new run: the moment last given is forgotten, and whether the desktop's frames show the heard moment is
// decided once (a desktop with sound does; the console's frame buffer and the silent device do not).
void shell_heard_restart();
// When the desktop's frames show the heard moment: *now and *position set to it (SDL's buffer as the last
// callback filled it, drained since, plus --latency) and 1; otherwise 0 with both left as they are.
int shell_heard_desktop(int32_t* now, int32_t* position);

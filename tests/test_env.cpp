// Linked into every test program: SDL without a display or sound card unless the caller chose drivers, and
// ThreadSanitizer told about the one race that lives inside SDL itself.
#include <cstdlib>

namespace {
struct headless_sdl {
  headless_sdl() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
  }
} headless;
}  // namespace

#if defined(__SANITIZE_THREAD__)
// SDL 1.2 starts its timer thread before it creates the timer's mutex, so the thread's first lock seems to
// race with the mutex's creation; the report is about SDL, not about this program.
extern "C" const char* __tsan_default_suppressions() { return "race:SDL_mutexP\n"; }
#endif

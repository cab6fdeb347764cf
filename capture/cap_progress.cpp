// The progress bar: redrawn in place with a carriage return, cleared at the end.
#include "cap_progress.h"
#include <cstdio>
#include <ctime>
#include <unistd.h>

static bool active;
static double started, last_shown;

static double now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

static void clock_text(char* out, size_t size, double seconds) {  // m:ss
  long s = static_cast<long>(seconds + 0.5);
  std::snprintf(out, size, "%ld:%02ld", s / 60, s % 60);
}

void cap_progress_begin() {
  active = isatty(STDERR_FILENO);
  started = now();
  last_shown = -1;
}

void cap_progress_show(double done) {
  if (!active) return;
  double t = now();
  if (last_shown >= 0 && t - last_shown < 0.1) return;
  last_shown = t;
  if (done < 0) done = 0;
  if (done > 1) done = 1;
  constexpr int width = 30;
  char bar[width + 1];
  int filled = static_cast<int>(done * width);
  for (int i = 0; i < width; i++) bar[i] = i < filled ? '#' : '.';
  bar[width] = '\0';
  char elapsed[32], left[32] = "?";
  clock_text(elapsed, sizeof elapsed, t - started);
  if (done > 0.01) clock_text(left, sizeof left, (t - started) * (1 - done) / done);
  std::fprintf(stderr, "\r[%s] %3d%%  %s elapsed, %s left ", bar, static_cast<int>(done * 100), elapsed, left);
  std::fflush(stderr);
}

void cap_progress_end() {
  if (active && last_shown >= 0) std::fputs("\r\033[K", stderr);
  last_shown = -1;
}

// A one-line progress bar with elapsed time and an estimate of the time left, on standard error when that
// is a terminal; silent otherwise.
#pragma once

// Starts the clock; the bar shows only when standard error is a terminal.
void cap_progress_begin();
// Shows `done` (0..1) of the work, at most ten times a second.
void cap_progress_show(double done);
// Clears the bar's line so that the next message starts on a clean line.
void cap_progress_end();

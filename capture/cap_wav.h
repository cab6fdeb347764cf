// The capture's sound file: 44,100 Hz mono 16-bit PCM, its header made true whenever the file is closed.
#pragma once
#include <cstdint>
#include <string>

// Creates (or empties) `path` and writes a header for no samples; false with errno set when it cannot.
// A character device or a named pipe is written in place, as a stream: its header gives the largest sizes,
// as streamed WAV files do, since it cannot be rewritten.
bool cap_wav_open(const std::string& path);
// Appends native 16-bit samples as little-endian words; false with errno set on a write error.
bool cap_wav_append(const int16_t* samples, int count);
// Rewrites the header for the samples appended and closes the file; false with errno set when that fails
// (the file is then not true: remove it). Every way out of a run that created the file comes here, so an
// interrupted WAV still plays what it holds.
bool cap_wav_close();
// Closes the file and deletes it when this run created it (a temporary, or one that cannot be made true);
// a file that was there before is left with a header for what reached it, a device or pipe as it is.
void cap_wav_remove();
// 1 while a file is open.
int cap_wav_is_open();

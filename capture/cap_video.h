// The capture's MP4 export: frames go to an ffmpeg child on a pipe as they are drawn; when the sound is
// complete a second ffmpeg adds it, ffprobe checks the result, and the file appears under its name only when
// all of that has succeeded.
#pragma once
#include <csignal>
#include <cstdint>
#include <string>

constexpr int cap_video_max_scale = 9;  // 2880x2160, a 4K upload

// Reserves temporary names beside `file` (an absolute name; proves its folder is writable) before any work
// starts. Returns "" or what is wrong.
std::string cap_video_prepare(const std::string& file);
// The temporary WAV beside the MP4, for a run that does not keep its sound.
std::string cap_video_temp_wav();
// Starts the encoder for 320x240 frames at `fps`, each pixel a `scale` x `scale` block (1..9); "" or what is
// wrong (ffmpeg missing, cannot start). While `*stop` is 0 a frame waits for the encoder; once it is not, a
// waiting frame gives up.
std::string cap_video_start(int fps, int scale, const volatile sig_atomic_t* stop);
// Sends one RGB565 screen (240 rows of 320 pixels, `pitch` bytes apart), enlarged; "" or what is wrong.
std::string cap_video_frame(const uint8_t* pixels, int pitch);
// Ends the encoder, muxes `wav` (an absolute name) into the MP4, checks it and renames it into place; "" or
// what is wrong. When `*stop` becomes non-zero meanwhile, the children are stopped and "interrupted" returned.
std::string cap_video_finish(const std::string& wav);
// Stops any child (and whatever it started) and removes every temporary file; the MP4's own name is never
// touched.
void cap_video_abort();

// The capture's MP4 export: frames go to an ffmpeg child on a pipe as they are drawn; when the sound is
// complete a second ffmpeg adds it, and the file appears under its name only when both have succeeded.
#pragma once
#include <csignal>
#include <cstdint>
#include <string>

// Reserves temporary names beside `file` (which proves its folder is writable) before any work starts.
// Returns "" or what is wrong.
std::string cap_video_prepare(const std::string& file);
// The temporary WAV beside the MP4, for a run that does not keep its sound.
std::string cap_video_temp_wav();
// Starts the encoder for 320x240 frames at `fps`; "" or what is wrong (ffmpeg missing, cannot start).
std::string cap_video_start(int fps);
// Sends one RGB565 screen (240 rows of 320 pixels, `pitch` bytes apart), enlarged to 640x480; "" or what
// is wrong. A signal that interrupts the write makes it fail with EINTR's text.
std::string cap_video_frame(const uint8_t* pixels, int pitch);
// Ends the encoder, muxes `wav` into the MP4 and renames it into place; "" or what is wrong. When `*stop`
// becomes non-zero meanwhile, the children are stopped and "interrupted" is returned.
std::string cap_video_finish(const std::string& wav, const volatile sig_atomic_t* stop);
// Stops any child and removes every temporary file; the MP4's own name is never touched.
void cap_video_abort();

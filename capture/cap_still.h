// Single pictures of the capture: 320x240 RGB888 frames as PPM or PNG files named after the frame number.
#pragma once
#include <cstdint>
#include <string>

// Writes `rgb` (w x h, three bytes a pixel, rows top down) as DIR/frame_NNNNN.ppm or .png; "" or what is
// wrong. On failure the partly written file is removed; a name held by anything but a regular file (a
// device, a named pipe) is refused untouched.
std::string cap_still_ppm(const std::string& dir, uint64_t frame, const uint8_t* rgb, int w, int h);
std::string cap_still_png(const std::string& dir, uint64_t frame, const uint8_t* rgb, int w, int h);
// The file name the two write, for messages.
std::string cap_still_name(const std::string& dir, uint64_t frame, const char* extension);

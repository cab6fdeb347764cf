// Single pictures of the capture: 320x240 RGB888 frames as PPM or PNG files named after the frame number.
#pragma once
#include <cstdint>
#include <string>

// Writes `rgb` (w x h, three bytes a pixel, rows top down) as DIR/frame_NNNNN.ppm or .png. On failure the
// partly written file is removed and false returned with errno set.
bool cap_still_ppm(const std::string& dir, uint64_t frame, const uint8_t* rgb, int w, int h);
bool cap_still_png(const std::string& dir, uint64_t frame, const uint8_t* rgb, int w, int h);
// The file name the two write, for messages.
std::string cap_still_name(const std::string& dir, uint64_t frame, const char* extension);

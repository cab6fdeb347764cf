// Line drawings: strokes of quarter-pixel points that draw themselves segment by segment.
#pragma once
#include <cstdint>

struct line_drawing {
  int32_t nstrokes;
  int16_t* strokes[1000];  // stroke i: lengths[i] pairs of (x, y) in quarter pixels
  int32_t lengths[1000];
};

// Loads a drawing file; null when it cannot be opened. Never freed.
line_drawing* drawing_load(const char* path);
// Draws segments from..to (numbered across all strokes) two dots thick.
void drawing(uint8_t* buffer, const line_drawing* d, int32_t from, int32_t to, int colour);

// Line drawings: strokes of quarter-pixel points that draw themselves segment by segment.
#pragma once
#include <cstddef>
#include <cstdint>

struct line_drawing {
  int32_t nstrokes;
  int16_t* strokes[1000];  // stroke i: lengths[i] pairs of (x, y) in quarter pixels
  int32_t lengths[1000];
};

// Why the last drawing_load returned null, one line to print after the file's name; "" after a load that
// succeeded: errno's text when the file cannot be opened or read ("No such file or directory", "Is a
// directory"), or what else keeps it from being read (read_file_bytes, file_bytes.h: a pipe or a device,
// more than 16 MB, too large for memory). The reader itself refuses no text.
extern const char* drawing_errorstr;

// Loads a drawing from `size` bytes of text (not kept after the call); never null, never freed. Reading
// stops at the -1 marker, at the end of the bytes, at 1000 strokes or at another negative count, keeping
// the strokes read; a stroke cut by the end keeps its whole points. Words that are no numbers are passed over.
line_drawing* drawing_load_bytes(const uint8_t* bytes, size_t size);
// Reads the file whole and loads it with drawing_load_bytes; null when it cannot be opened or read.
line_drawing* drawing_load(const char* path);
// Gives back a drawing and its strokes (null is ignored). The demo keeps its drawings for the whole run;
// tools, tests and fuzz targets that load many give them back here.
void drawing_free(line_drawing* d);
// Draws segments from..to (numbered across all strokes) two dots thick.
void drawing(uint8_t* buffer, const line_drawing* d, int32_t from, int32_t to, int colour);
// cgm_line, except that equal endpoints give `width` dots side by side at x0 - 2 * width + 4 * j, y0.
void ceegm_line(uint8_t* buffer, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width, int colour);
// One pixel, exactly as cgm_dot.
void ceegm_dot(uint8_t* buffer, int32_t x, int32_t y, int colour);

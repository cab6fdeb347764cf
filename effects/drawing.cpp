// Line drawings: the stroke-list reader and the segment-range drawer on the rasteriser's line stepping.
#include "drawing.h"

#include <vector>

#include "cgm_soft.h"
#include "file_bytes.h"

constexpr int32_t max_strokes = 1000;
constexpr int32_t y_lift = 104;  // a file y of 208 lands on row 0
constexpr int32_t line_width = 2;

const char* drawing_errorstr = "";

// The drawing's text and the read cursor.
struct drawing_text {
  const uint8_t* bytes;
  size_t size;
  size_t at = 0;
};

static bool is_space(uint8_t ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f'; }
static bool is_digit(uint8_t ch) { return ch >= '0' && ch <= '9'; }

// The next decimal integer ("%d"), held within 32 bits; words that are no numbers are passed over.
// False at the end of the file.
static bool next_int(drawing_text& t, int32_t* out) {
  const uint8_t* b = t.bytes;
  for (;;) {
    while (t.at < t.size && is_space(b[t.at])) t.at++;
    if (t.at >= t.size) return false;
    size_t start = t.at;
    bool negative = false;
    if (b[t.at] == '-' || b[t.at] == '+') negative = b[t.at++] == '-';
    if (t.at < t.size && is_digit(b[t.at])) {
      int64_t v = 0;
      while (t.at < t.size && is_digit(b[t.at])) {
        if (v <= INT32_MAX) v = v * 10 + (b[t.at] - '0');
        t.at++;
      }
      if (negative) v = -v;
      *out = static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
      return true;
    }
    t.at = start;
    while (t.at < t.size && !is_space(b[t.at])) t.at++;
  }
}

line_drawing* drawing_load_bytes(const uint8_t* bytes, size_t size) {
  drawing_errorstr = "";
  drawing_text t{bytes, bytes ? size : 0};

  line_drawing* d = new line_drawing{};
  int32_t count;
  // -1 ends the list; any other negative count is taken as its end too.
  while (d->nstrokes < max_strokes && next_int(t, &count) && count >= 0) {
    // A point takes at least four bytes ("1 2 "), so the rest of the file bounds the allocation.
    int64_t room = static_cast<int64_t>(t.size - t.at + 1) / 4;
    int32_t points = count <= room ? count : static_cast<int32_t>(room);
    int16_t* stroke = new int16_t[2 * static_cast<size_t>(points) + 1];
    int32_t read = 0;
    int32_t x, y;
    while (read < points && next_int(t, &x) && next_int(t, &y)) {
      stroke[2 * read] = static_cast<int16_t>(x >> 1);
      stroke[2 * read + 1] = static_cast<int16_t>((y >> 1) - y_lift);
      read++;
    }
    d->strokes[d->nstrokes] = stroke;
    d->lengths[d->nstrokes] = read;
    d->nstrokes++;
    if (read < count) break;  // the text ended inside the stroke
  }
  return d;
}

line_drawing* drawing_load(const char* path) {
  std::vector<uint8_t> bytes;
  if (!read_file_bytes(path, bytes, &drawing_errorstr)) return nullptr;
  return drawing_load_bytes(bytes.data(), bytes.size());
}

void drawing_free(line_drawing* d) {
  if (!d) return;
  for (int32_t i = 0; i < d->nstrokes; i++) delete[] d->strokes[i];
  delete d;
}

void ceegm_dot(uint8_t* buffer, int32_t x, int32_t y, int colour) { cgm_dot(buffer, x, y, colour); }

void ceegm_line(uint8_t* buffer, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width, int colour) {
  if (x0 == x1 && y0 == y1) {
    // The one difference from cgm_line: a zero-length segment still gets its row of `width` dots.
    if (width > 0) cgm_dot_row(buffer, static_cast<int64_t>(x0) - 2 * static_cast<int64_t>(width), y0, width, colour);
    return;
  }
  cgm_line_steps(buffer, x0, y0, x1, y1, width, colour);
}

void drawing(uint8_t* buffer, const line_drawing* d, int32_t from, int32_t to, int colour) {
  int64_t i = 0;
  for (int32_t s = 0; s < d->nstrokes; s++) {
    const int16_t* p = d->strokes[s];
    for (int32_t k = 1; k < d->lengths[s]; k++, i++) {
      if (i < from) continue;
      if (i > to) return;
      ceegm_line(buffer, p[2 * k - 2], p[2 * k - 1], p[2 * k], p[2 * k + 1], line_width, colour);
    }
  }
}

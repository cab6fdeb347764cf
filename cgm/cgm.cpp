// CGM clear-text loader and ear-clipping triangulation of its filled polygons.
#include "cgm.h"

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <utility>
#include <vector>

// The reader's limits. Point lists grow as needed; the colour tables and the token buffer do not.
constexpr int32_t clut_size = 100;
constexpr int32_t max_slots = 199;
constexpr int32_t token_size = 100;               // tokens keep up to 99 characters
constexpr int64_t coordinate_limit = (1 << 30) - 1;  // keeps leftof's sums inside 64 bits
constexpr int32_t box_start = 10000;
constexpr int32_t lowest_start = 1000000;

uint32_t clut[clut_size];

static std::vector<int32_t> vrt;  // points of the element being read, x then y
static char token[token_size];
static char token_last;  // the token's own last character, even when the token was longer than the buffer

// The whole file and the read cursor.
static std::vector<char> text;
static size_t cursor;

// Current attributes and the bounding box of the load in progress.
static uint32_t fill_slot, line_slot;
static int32_t current_width;
static bool interior_solid, edges_visible;
static int32_t min_x, min_y, max_x, max_y;

static bool is_space(int ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f'; }
static bool is_digit(int ch) { return ch >= '0' && ch <= '9'; }
static int peek() { return cursor < text.size() ? static_cast<unsigned char>(text[cursor]) : EOF; }
static int next_char() { return cursor < text.size() ? static_cast<unsigned char>(text[cursor++]) : EOF; }
static void skip_space() {
  while (cursor < text.size() && is_space(static_cast<unsigned char>(text[cursor]))) cursor++;
}

// Reads the next whitespace-delimited token into `token`; a longer one keeps its first 99 characters and
// the rest is passed over. False at the end of the file.
static bool read_token() {
  skip_space();
  if (cursor >= text.size()) return false;
  size_t n = 0;
  while (cursor < text.size() && !is_space(static_cast<unsigned char>(text[cursor]))) {
    if (n < token_size - 1) token[n++] = text[cursor];
    cursor++;
  }
  token[n] = 0;
  token_last = text[cursor - 1];
  return true;
}

static bool token_ends_list() { return token_last == ';'; }

// Accumulates decimal digits, held within the 32-bit range.
static int32_t held(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// The decimal integer at the start of the token, 0 when there is none.
static int32_t token_value() {
  const char* s = token;
  bool negative = false;
  if (*s == '-' || *s == '+') negative = *s++ == '-';
  int64_t v = 0;
  while (is_digit(static_cast<unsigned char>(*s))) {
    if (v <= INT32_MAX) v = v * 10 + (*s - '0');
    s++;
  }
  return held(negative ? -v : v);
}

enum class number { read, not_number, end };

// A "%d" read: whitespace, a sign, digits. Text that is no number is left where it is.
static number read_int(int32_t* out) {
  skip_space();
  if (cursor >= text.size()) return number::end;
  size_t start = cursor;
  bool negative = false;
  if (peek() == '-' || peek() == '+') negative = next_char() == '-';
  if (!is_digit(peek())) {
    cursor = start;
    return number::not_number;
  }
  int64_t v = 0;
  while (is_digit(peek())) {
    int ch = next_char();
    if (v <= INT32_MAX) v = v * 10 + (ch - '0');
  }
  *out = held(negative ? -v : v);
  return number::read;
}

// A number in a run of tokens: text that is no number is passed over as one token.
static number read_int_or_pass(int32_t* out) {
  number r = read_int(out);
  if (r == number::not_number) read_token();
  return r;
}

static uint32_t rgb(int32_t r, int32_t g, int32_t b) {
  return (static_cast<uint32_t>(r) << 16) + (static_cast<uint32_t>(g) << 8) + static_cast<uint32_t>(b);
}

static void widen_box(int32_t x, int32_t y) {
  if (x < min_x) min_x = x;
  if (x > max_x) max_x = x;
  if (y < min_y) min_y = y;
  if (y > max_y) max_y = y;
}

static int32_t held_coordinate(int32_t v) {
  if (v > coordinate_limit) return static_cast<int32_t>(coordinate_limit);
  if (v < -coordinate_limit) return static_cast<int32_t>(-coordinate_limit);
  return v;
}

// Reads "(x,y)" points into vrt up to the ";" right after a ")". False when the file ended first.
// A point whose x or y is not a number is dropped; the search for the next "(" goes on from there.
static bool read_points() {
  vrt.clear();
  int ch = next_char();
  for (;;) {
    while (ch != '(') {
      if (ch == EOF) return false;
      ch = next_char();
    }
    int32_t x = 0, y = 0;
    number rx = read_int(&x);
    if (rx == number::end) return false;
    if (rx == number::read) {
      next_char();  // the ","
      number ry = read_int(&y);
      if (ry == number::end) return false;
      if (ry == number::read) {
        next_char();  // the ")"
        x = held_coordinate(x);
        y = held_coordinate(y);
        vrt.push_back(x);
        vrt.push_back(y);
        widen_box(x, y);
      }
    }
    ch = next_char();
    if (ch == ';') return true;
  }
}

static int32_t* copy_points(const int32_t* p, int32_t values) {
  int32_t* out = new int32_t[values > 0 ? values : 1];
  if (values > 0) std::memcpy(out, p, sizeof(int32_t) * static_cast<size_t>(values));
  return out;
}

// One "polygon", "line" or "rect" from the points in vrt, appended at *tail.
static void add_primitive(cgm_prim**& tail, const char* kind) {
  bool is_rect = std::strcmp(kind, "rect") == 0;
  if (is_rect && vrt.size() >= 4) {
    int32_t px = vrt[0], py = vrt[1], qx = vrt[2], qy = vrt[3];
    vrt = {px, py, px, qy, qx, qy, qx, py, px, py};
  }
  int32_t n = static_cast<int32_t>(vrt.size() / 2);

  cgm_prim* p = new cgm_prim{};
  p->nvert = n;
  p->vert = copy_points(vrt.data(), 2 * n);
  p->width = current_width;
  p->fill_color = fill_slot;
  p->line_color = line_slot;
  if (std::strcmp(kind, "line") == 0) {
    p->flags = 1;
  } else {
    p->flags = (edges_visible && current_width != 0 ? 1u : 0u) | (interior_solid ? 2u : 0u);
  }

  int32_t working = n;
  if (n >= 1 && vrt[0] == vrt[2 * n - 2] && vrt[1] == vrt[2 * n - 1]) working--;
  if (p->flags & 2) cgm_triangulate(p, vrt.data(), working);

  *tail = p;
  tail = &p->next;
}

// Model units: centred on the bounding box, 65536 at half its larger side. Computed in 64 bits, so the
// shift by 16 cannot overflow; a box of one point (scale 0) is taken at scale 1.
static void normalise(cgm_picture* picture) {
  int64_t cx = (static_cast<int64_t>(min_x) + max_x) / 2;
  int64_t cy = (static_cast<int64_t>(min_y) + max_y) / 2;
  int64_t w = static_cast<int64_t>(max_x) - min_x, h = static_cast<int64_t>(max_y) - min_y;
  int64_t s = (w > h ? w : h) / 2;
  if (s == 0) s = 1;
  auto convert = [&](int32_t* v, int64_t points) {
    for (int64_t i = 0; i < points; i++) {
      v[2 * i] = held((static_cast<int64_t>(v[2 * i]) - cx) * 65536 / s);
      v[2 * i + 1] = held((static_cast<int64_t>(v[2 * i + 1]) - cy) * 65536 / s);
    }
  };
  for (cgm_prim* p = picture->prims; p; p = p->next) {
    convert(p->vert, p->nvert);
    if ((p->flags & 2) && p->ntri > 0) convert(p->tri, 3 * static_cast<int64_t>(p->ntri));
  }
}

// The first colour table: triples up to the one whose blue token ends in ";". A triple with a red or
// green that is no number is dropped (its token passed over); such a token ending in ";" ends the table.
static bool read_first_table(cgm_picture* picture, int32_t* slots) {
  if (!read_token()) return false;  // the start index, not used
  int32_t k = 0;
  for (;;) {
    int32_t r = 0, g = 0;
    bool ok = true;
    for (int32_t* v : {&r, &g}) {
      number n = read_int(v);
      if (n == number::end) return false;
      if (n == number::not_number) {
        read_token();
        if (token_ends_list()) return true;
        ok = false;
        break;
      }
    }
    if (!ok) continue;
    if (!read_token()) return false;
    int32_t b = token_value();
    k++;
    if (k <= max_slots) {
      picture->colors[k] = rgb(r, g, b);
      *slots = k;
    }
    if (k < clut_size) clut[k] = static_cast<uint32_t>(k);
    if (token_ends_list()) return true;
  }
}

// A later "colrtable": the first colour after the index, matched against the filled slots or added.
// A full table maps the index to slot 0; an index outside 0..99 records no mapping.
static void add_colour(cgm_picture* picture, int32_t* slots) {
  int32_t v[4];
  for (int32_t& x : v)
    if (read_int_or_pass(&x) != number::read) return;
  uint32_t c = rgb(v[1], v[2], v[3]);
  uint32_t slot = 0;
  for (int32_t i = *slots; i >= 1; i--)
    if (picture->colors[i] == c) {
      slot = static_cast<uint32_t>(i);
      break;
    }
  if (slot == 0 && *slots < max_slots) {
    picture->colors[++*slots] = c;
    slot = static_cast<uint32_t>(*slots);
  }
  if (v[0] >= 0 && v[0] < clut_size) clut[v[0]] = slot;
}

static void colour_from_file(uint32_t* attribute) {
  int32_t v = token_value();
  if (v >= 0 && v < clut_size) *attribute = clut[v];
}

static void read_body(cgm_picture* picture, int32_t* slots) {
  cgm_prim** tail = &picture->prims;
  while (read_token()) {
    if (!std::strcmp(token, "fillcolr")) {
      if (!read_token()) return;
      colour_from_file(&fill_slot);
    } else if (!std::strcmp(token, "colrtable")) {
      add_colour(picture, slots);
    } else if (!std::strcmp(token, "backcolr")) {
      int32_t v[3];
      bool ok = true;
      for (int32_t& x : v) ok = ok && read_int_or_pass(&x) == number::read;
      if (ok) picture->background = rgb(v[0], v[1], v[2]);
    } else if (!std::strcmp(token, "linecolr")) {
      if (!read_token()) return;
      colour_from_file(&line_slot);
    } else if (!std::strcmp(token, "linewidth") || !std::strcmp(token, "edgewidth")) {
      if (!read_token()) return;
      current_width = token_value() / 15;
    } else if (!std::strcmp(token, "intstyle")) {
      if (!read_token()) return;
      if (token[0] == 'E') interior_solid = false;
      if (token[0] == 'S') interior_solid = true;
    } else if (!std::strcmp(token, "edgevis")) {
      if (!read_token()) return;
      if (token[1] == 'N') edges_visible = true;
      if (token[1] == 'F') edges_visible = false;
    } else if (!std::strcmp(token, "polygon") || !std::strcmp(token, "line") || !std::strcmp(token, "rect")) {
      char kind[token_size];
      std::strcpy(kind, token);
      bool complete = read_points();
      if (complete || !vrt.empty()) add_primitive(tail, kind);
      if (!complete) return;
    }
  }
}

static bool read_file(const char* path) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  text.clear();
  char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.insert(text.end(), chunk, chunk + n);
  std::fclose(f);
  cursor = 0;
  return true;
}

cgm_picture* cgm_load(const char* path) {
  if (!read_file(path)) return nullptr;
  if (!read_token() || std::strcmp(token, "BEGMF") != 0) return nullptr;

  fill_slot = line_slot = 1;
  current_width = 1;
  interior_solid = edges_visible = true;
  min_x = min_y = box_start;
  max_x = max_y = -box_start;

  cgm_picture* picture = new cgm_picture{};
  int32_t slots = 0;
  bool found = false;
  while (!found && read_token()) found = std::strcmp(token, "colrtable") == 0;
  if (found && read_first_table(picture, &slots)) read_body(picture, &slots);

  normalise(picture);
  picture->ncolors = slots;
  text.clear();
  text.shrink_to_fit();
  return picture;
}

int32_t leftof(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t tx, int32_t ty) {
  int64_t p = static_cast<int64_t>(tx) - ax, q = static_cast<int64_t>(ay) - by;
  int64_t r = static_cast<int64_t>(bx) - ax, s = static_cast<int64_t>(ty) - ay;
  // Differences below 2^31 (always so for the loader's points) keep both products and their sum in 64 bits.
  constexpr int64_t exact = int64_t{1} << 31;
  if (p > -exact && p < exact && q > -exact && q < exact && r > -exact && r < exact && s > -exact && s < exact)
    return p * q + r * s > 0 ? 1 : 0;
  return static_cast<double>(p) * static_cast<double>(q) + static_cast<double>(r) * static_cast<double>(s) > 0 ? 1
                                                                                                              : 0;
}

void cgm_triangulate(cgm_prim* primitive, int32_t* points, int32_t n) {
  primitive->ntri = 0;
  primitive->tri = nullptr;
  if (n < 3) return;
  primitive->tri = new int32_t[6 * static_cast<size_t>(n - 2)];
  primitive->ntri = n - 2;
  auto X = [&](int32_t i) { return points[2 * i]; };
  auto Y = [&](int32_t i) { return points[2 * i + 1]; };

  // Orientation from the lowest corner: reverse a list that runs clockwise.
  int32_t lowest = lowest_start, l = 0;
  for (int32_t i = 0; i < n; i++)
    if (Y(i) < lowest) {
      lowest = Y(i);
      l = i;
    }
  int32_t next = (l + 1) % n, prev = (l + n - 1) % n;
  int64_t turn = (static_cast<int64_t>(X(prev)) - X(l)) * (static_cast<int64_t>(Y(l)) - Y(next)) +
                 (static_cast<int64_t>(X(next)) - X(l)) * (static_cast<int64_t>(Y(prev)) - Y(l));
  if (turn < 0)
    for (int32_t i = 0; i < n / 2; i++) {
      std::swap(points[2 * i], points[2 * (n - 1 - i)]);
      std::swap(points[2 * i + 1], points[2 * (n - 1 - i) + 1]);
    }

  int32_t* out = primitive->tri;
  int32_t a = 0;
  bool cut = false;
  while (n > 2) {
    int32_t k = (a + 1) % n, h = (a + 2) % n;
    if (leftof(X(a), Y(a), X(k), Y(k), X(h), Y(h))) {
      // A blocking point lies strictly inside the counter-clockwise triangle, so inside its bounding box:
      // points outside the box are passed over without the three tests (the outcome is the same).
      int32_t lo_x = std::min({X(a), X(k), X(h)}), hi_x = std::max({X(a), X(k), X(h)});
      int32_t lo_y = std::min({Y(a), Y(k), Y(h)}), hi_y = std::max({Y(a), Y(k), Y(h)});
      bool blocked = false;
      for (int32_t i = 0; i < n && !blocked; i++) {
        if (i == a || i == k || i == h) continue;
        if (X(i) < lo_x || X(i) > hi_x || Y(i) < lo_y || Y(i) > hi_y) continue;
        blocked = leftof(X(a), Y(a), X(k), Y(k), X(i), Y(i)) && leftof(X(k), Y(k), X(h), Y(h), X(i), Y(i)) &&
                  leftof(X(h), Y(h), X(a), Y(a), X(i), Y(i));
      }
      if (!blocked) {
        const int32_t corner[6] = {X(a), Y(a), X(k), Y(k), X(h), Y(h)};
        std::memcpy(out, corner, sizeof corner);
        out += 6;
        std::memmove(points + 2 * k, points + 2 * k + 2, sizeof(int32_t) * 2 * static_cast<size_t>(n - 1 - k));
        n--;
        cut = true;
      }
    }
    a++;
    if (a >= n) {
      if (!cut) {
        primitive->ntri = 0;
        return;
      }
      cut = false;
      a = 0;
    }
  }
}

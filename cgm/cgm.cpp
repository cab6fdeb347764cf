// CGM clear-text loader and ear-clipping triangulation of its filled polygons.
#include "cgm.h"

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "cgm_mesh.h"
#include "file_bytes.h"

// The reader's limits. Point lists grow as needed; the colour tables and the token buffer do not.
constexpr int32_t clut_size = 100;
constexpr int32_t max_slots = 199;
constexpr int32_t token_size = 100;               // tokens keep up to 99 characters
constexpr int64_t coordinate_limit = (1 << 30) - 1;  // keeps leftof's sums inside 64 bits
constexpr int32_t box_start = 10000;
constexpr int32_t lowest_start = 1000000;

uint32_t clut[clut_size];
const char* cgm_errorstr = "";
static char error_text[120];

static std::vector<int32_t> vrt;  // points of the element being read, x then y
static char token[token_size];
static size_t token_at;  // where the token begins
static char token_last;  // the token's own last character, even when the token was longer than the buffer

// The bytes of the picture and the read cursor.
static std::string_view text;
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
  token_at = cursor;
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

// Set when an element has more points than cgm_max_points; the load then ends and returns null.
static bool too_many_points;
static size_t refused_at;  // where the element that broke the point limit begins

// Reads "(x,y)" points into vrt up to the ";" right after a ")". False when the file ended first, or when
// the element passes cgm_max_points (too_many_points is then set).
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
        if (vrt.size() >= 2 * static_cast<size_t>(cgm_max_points)) {
          too_many_points = true;
          return false;
        }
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

// The box of a primitive's triangle corners, in the model units they end up in.
static void box_triangles(cgm_prim* p) {
  p->box_x0 = p->box_x1 = p->tri[0];
  p->box_y0 = p->box_y1 = p->tri[1];
  for (int32_t i = 1; i < 3 * p->ntri; i++) {
    p->box_x0 = std::min(p->box_x0, p->tri[2 * i]);
    p->box_x1 = std::max(p->box_x1, p->tri[2 * i]);
    p->box_y0 = std::min(p->box_y0, p->tri[2 * i + 1]);
    p->box_y1 = std::max(p->box_y1, p->tri[2 * i + 1]);
  }
  // Boxes within 2^17 of 0 (every picture's, in model units) let the rasteriser place them in 32 bits.
  constexpr int32_t near = 1 << 17;
  p->has_box = p->box_x0 > -near && p->box_x1 < near && p->box_y0 > -near && p->box_y1 < near;
}

// Model units: centred on the bounding box, 65536 at half its larger side. Computed in 64 bits, so the
// shift by 16 cannot overflow; a box of one point (scale 0) is taken at scale 1.
static void normalise(cgm_picture* picture) {
  int64_t cx = (static_cast<int64_t>(min_x) + max_x) / 2;
  int64_t cy = (static_cast<int64_t>(min_y) + max_y) / 2;
  int64_t w = static_cast<int64_t>(max_x) - min_x, h = static_cast<int64_t>(max_y) - min_y;
  int64_t s = (w > h ? w : h) / 2;
  if (s == 0) s = 1;
  // Every point lies in the box, so |v - centre| stays within s + 2. For the boxes of real pictures the
  // quotients d * 65536 / s of d = 0 .. s + 2 are tabled by adding 65536 / s and carrying the remainders,
  // which the handheld does without a single 64-bit division; other offsets are divided.
  std::vector<int32_t> table;
  if (s > 0 && s <= 65536) {  // a picture without points has a negative size and no table
    table.resize(static_cast<size_t>(s) + 3);
    const int32_t step = static_cast<int32_t>(65536 / s), rest = static_cast<int32_t>(65536 % s);
    int32_t q = 0, r = 0;
    for (size_t d = 1; d < table.size(); d++) {
      q += step;
      r += rest;
      if (r >= s) {
        q++;
        r -= static_cast<int32_t>(s);
      }
      table[d] = q;
    }
  }
  auto scaled = [&](int64_t d) {
    int64_t m = d < 0 ? -d : d;
    if (m < static_cast<int64_t>(table.size())) return d < 0 ? -table[static_cast<size_t>(m)] : table[static_cast<size_t>(m)];
    return held(d * 65536 / s);
  };
  auto convert = [&](int32_t* v, int64_t points) {
    for (int64_t i = 0; i < points; i++) {
      v[2 * i] = scaled(static_cast<int64_t>(v[2 * i]) - cx);
      v[2 * i + 1] = scaled(static_cast<int64_t>(v[2 * i + 1]) - cy);
    }
  };
  for (cgm_prim* p = picture->prims; p; p = p->next) {
    convert(p->vert, p->nvert);
    if ((p->flags & 2) && p->ntri > 0) {
      convert(p->tri, 3 * static_cast<int64_t>(p->ntri));
      box_triangles(p);
      p->mesh = cgm_mesh_make(p);
    }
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
      size_t element_at = token_at;
      bool complete = read_points();
      if (too_many_points) {
        refused_at = element_at;
        return;
      }
      if (complete || !vrt.empty()) add_primitive(tail, kind);
      if (!complete) return;
    }
  }
}

// Up to 16 bytes of the word at token_at, anything but printable ASCII shown as '?', for a refusal's reason.
static void quote_word(char* out, size_t room) {
  size_t n = 0;
  for (size_t i = token_at; i < text.size() && n < 16 && n + 1 < room; i++) {
    unsigned char ch = static_cast<unsigned char>(text[i]);
    if (is_space(ch)) break;
    out[n++] = ch >= 0x20 && ch < 0x7f ? static_cast<char>(ch) : '?';
  }
  out[n] = 0;
}

cgm_picture* cgm_load_bytes(const uint8_t* bytes, size_t size) {
  text = std::string_view(reinterpret_cast<const char*>(bytes), bytes ? size : 0);
  cursor = 0;
  bool any = read_token();
  if (!any || std::strcmp(token, "BEGMF") != 0) {
    if (!any) {
      cgm_errorstr = "is not a CGM clear-text picture (no BEGMF first): it holds no words";
    } else {
      char word[20];
      quote_word(word, sizeof word);
      std::snprintf(error_text, sizeof error_text,
                    "is not a CGM clear-text picture (no BEGMF first): byte %zu begins \"%s\"", token_at, word);
      cgm_errorstr = error_text;
    }
    text = {};
    return nullptr;
  }
  cgm_errorstr = "";
  too_many_points = false;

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
  text = {};
  if (too_many_points) {
    cgm_free(picture);
    std::snprintf(error_text, sizeof error_text, "has an element of more than %d points at byte %zu",
                  static_cast<int>(cgm_max_points), refused_at);
    cgm_errorstr = error_text;
    return nullptr;
  }

  normalise(picture);
  picture->ncolors = slots;
  return picture;
}

cgm_picture* cgm_load(const char* path) {
  std::vector<uint8_t> bytes;
  if (!read_file_bytes(path, bytes, &cgm_errorstr)) return nullptr;
  return cgm_load_bytes(bytes.data(), bytes.size());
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

namespace {

// The remaining points of a polygon in a grid of cells, so that the search for a point inside an ear looks
// only at the cells under the ear's bounding box. Points are named by their place in the original list.
struct point_grid {
  int32_t x0 = 0, y0 = 0;
  int shift_x = 0, shift_y = 0;  // cells are powers of two wide and high: a cell is found by shifts
  int32_t columns = 1, rows = 1;
  std::vector<int32_t> first;  // per cell: start of its names in `names` (columns * rows + 1 entries)
  std::vector<int32_t> names;
  std::vector<uint8_t> gone;   // per point: cut off already

  // Coordinates lie within +-(2^30 - 1), so every offset from the box's corner fits 32 unsigned bits.
  int32_t column_of(int32_t x) const {
    return static_cast<int32_t>(std::min<uint32_t>((static_cast<uint32_t>(x) - static_cast<uint32_t>(x0)) >> shift_x,
                                                   static_cast<uint32_t>(columns - 1)));
  }
  int32_t row_of(int32_t y) const {
    return static_cast<int32_t>(std::min<uint32_t>((static_cast<uint32_t>(y) - static_cast<uint32_t>(y0)) >> shift_y,
                                                   static_cast<uint32_t>(rows - 1)));
  }

  void build(const int32_t* points, int32_t n) {
    int32_t lo_x = points[0], hi_x = points[0], lo_y = points[1], hi_y = points[1];
    for (int32_t i = 1; i < n; i++) {
      lo_x = std::min(lo_x, points[2 * i]);
      hi_x = std::max(hi_x, points[2 * i]);
      lo_y = std::min(lo_y, points[2 * i + 1]);
      hi_y = std::max(hi_y, points[2 * i + 1]);
    }
    // About one point a cell: about as many columns as rows, over the points' bounding box.
    int32_t across = 1;
    while (across * across < n) across++;
    auto shift_for = [&](uint32_t extent) {
      int shift = 0;
      while ((extent >> shift) >= static_cast<uint32_t>(across)) shift++;
      return shift;
    };
    uint32_t width = static_cast<uint32_t>(hi_x) - static_cast<uint32_t>(lo_x);
    uint32_t height = static_cast<uint32_t>(hi_y) - static_cast<uint32_t>(lo_y);
    shift_x = shift_for(width);
    shift_y = shift_for(height);
    x0 = lo_x;
    y0 = lo_y;
    columns = static_cast<int32_t>((width >> shift_x) + 1);
    rows = static_cast<int32_t>((height >> shift_y) + 1);
    first.assign(static_cast<size_t>(columns) * rows + 1, 0);
    for (int32_t i = 0; i < n; i++) first[cell_of(points, i) + 1]++;
    for (size_t c = 1; c < first.size(); c++) first[c] += first[c - 1];
    names.assign(static_cast<size_t>(n), 0);
    std::vector<int32_t> fill(first.begin(), first.end() - 1);
    for (int32_t i = 0; i < n; i++) names[static_cast<size_t>(fill[cell_of(points, i)]++)] = i;
    gone.assign(static_cast<size_t>(n), 0);
  }
  size_t cell_of(const int32_t* points, int32_t i) const {
    return static_cast<size_t>(row_of(points[2 * i + 1])) * columns + column_of(points[2 * i]);
  }
};

}  // namespace

// Ear clipping in the order that decides the picture: a pass tries the corners from the start of the list,
// an ear is cut as soon as it is found, a pass that cuts nothing gives up. Whether a corner is an ear depends
// only on its two neighbours and on the points that remain, and cutting only ever removes points, so a
// corner found reflex, or blocked by a point that is still there, keeps that answer while its neighbours
// stay the same: such corners are passed over without a new search.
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

  // The points by name (their place after the reversal), the remaining ones as a ring of names in list
  // order, and per corner (by name) the last answer.
  const std::vector<int32_t> original(points, points + 2 * n);
  std::vector<int32_t> after(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; i++) after[static_cast<size_t>(i)] = i + 1 < n ? i + 1 : 0;
  constexpr int32_t not_known = -1, reflex = -2;
  struct answer {
    int32_t before = -1, after = -1;  // the neighbours it was found with
    int32_t blocker = not_known;      // reflex, or the name of a point inside the ear
  };
  std::vector<answer> known(static_cast<size_t>(n));
  point_grid grid;
  grid.build(points, n);

  // A point, not one of the corners, strictly inside the counter-clockwise triangle a, k, h (names);
  // -1 when there is none.
  auto inside = [&](int32_t a, int32_t k, int32_t h) {
    const int32_t ax = original[2 * a], ay = original[2 * a + 1], kx = original[2 * k], ky = original[2 * k + 1];
    const int32_t hx = original[2 * h], hy = original[2 * h + 1];
    const int32_t lo_x = std::min({ax, kx, hx}), hi_x = std::max({ax, kx, hx});
    const int32_t lo_y = std::min({ay, ky, hy}), hi_y = std::max({ay, ky, hy});
    const int32_t c0 = grid.column_of(lo_x), c1 = grid.column_of(hi_x);
    const int32_t r0 = grid.row_of(lo_y), r1 = grid.row_of(hi_y);
    for (int32_t r = r0; r <= r1; r++)
      for (int32_t c = c0; c <= c1; c++) {
        const size_t cell = static_cast<size_t>(r) * grid.columns + c;
        for (int32_t j = grid.first[cell]; j < grid.first[cell + 1]; j++) {
          const int32_t i = grid.names[static_cast<size_t>(j)];
          if (grid.gone[static_cast<size_t>(i)] || i == a || i == k || i == h) continue;
          const int32_t x = original[2 * i], y = original[2 * i + 1];
          if (x < lo_x || x > hi_x || y < lo_y || y > hi_y) continue;
          if (leftof(ax, ay, kx, ky, x, y) && leftof(kx, ky, hx, hy, x, y) && leftof(hx, hy, ax, ay, x, y)) return i;
        }
      }
    return -1;
  };

  // a counts the places as the list-order search does; na is the name at place a. The ring wraps as
  // (a + 1) mod n and (a + 2) mod n do, and cutting k leaves the point that followed it at place a + 1.
  int32_t* out = primitive->tri;
  int32_t a = 0, head = 0, na = 0;
  bool cut = false;
  auto P = [&](int32_t i) { return original.data() + 2 * i; };
  while (n > 2) {
    int32_t nk = after[static_cast<size_t>(na)], nh = after[static_cast<size_t>(nk)];
    answer& last = known[static_cast<size_t>(nk)];
    bool unchanged = last.before == na && last.after == nh &&
                     (last.blocker == reflex || (last.blocker >= 0 && !grid.gone[static_cast<size_t>(last.blocker)]));
    if (!unchanged) {
      last.before = na;
      last.after = nh;
      const int32_t *pa = P(na), *pk = P(nk), *ph = P(nh);
      last.blocker = leftof(pa[0], pa[1], pk[0], pk[1], ph[0], ph[1]) ? inside(na, nk, nh) : reflex;
      if (last.blocker == not_known) {
        const int32_t corner[6] = {pa[0], pa[1], pk[0], pk[1], ph[0], ph[1]};
        std::memcpy(out, corner, sizeof corner);
        out += 6;
        after[static_cast<size_t>(na)] = nh;
        if (nk == head) head = nh;
        grid.gone[static_cast<size_t>(nk)] = 1;
        n--;
        cut = true;
      }
    }
    a++;
    na = after[static_cast<size_t>(na)];
    if (a >= n) {
      if (!cut) {
        primitive->ntri = 0;
        return;
      }
      cut = false;
      a = 0;
      na = head;
    }
  }
  // The list as the search leaves it: the last two points at its start.
  for (int32_t i = 0, p = head; i < n; i++, p = after[static_cast<size_t>(p)]) {
    points[2 * i] = original[2 * static_cast<size_t>(p)];
    points[2 * i + 1] = original[2 * static_cast<size_t>(p) + 1];
  }
}

void cgm_free(cgm_picture* picture) {
  if (!picture) return;
  for (cgm_prim* p = picture->prims; p;) {
    cgm_prim* next = p->next;
    delete[] p->vert;
    delete[] p->tri;
    cgm_mesh_free(p->mesh);
    delete p;
    p = next;
  }
  delete picture;
}

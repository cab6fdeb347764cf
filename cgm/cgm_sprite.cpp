// Pictures drawn once and placed by whole pixels.
#include "cgm_sprite.h"

#include <cstring>
#include <type_traits>

#include "cgm_soft.h"
#include "fixed.h"

namespace {
constexpr int32_t columns = 320;
constexpr int32_t rows = 200;
// Placed points stay within this many quarter pixels of 0, at the image's making and at every placing: the
// rasteriser then takes its 32-bit ways everywhere, and no sum of the placement wraps.
constexpr int32_t near_limit = (1 << 16) - 64;
constexpr int32_t guard = 4;  // pixels around an image that must stay unwritten when it is made

struct box {
  int32_t x0, y0, x1, y1;
  int32_t widest;  // the widest outline, 0 without one
  bool any;
};

// The quarter-pixel box of every point the rasteriser places at origin (x_origin, y_origin), and the widest
// outline; false when a point lies outside near_limit. The points are placed as the rasteriser places them.
bool placed_box(const cgm_picture* picture, int32_t x_origin, int32_t y_origin, int32_t scale, box* b,
                bool used[256]) {
  *b = {0, 0, 0, 0, 0, false};
  bool near = true;
  auto take = [&](int32_t x, int32_t y) {
    int32_t sx, sy;
    place_point(x, y, x_origin, y_origin, scale, &sx, &sy);
    if (sx <= -near_limit || sx >= near_limit || sy <= -near_limit || sy >= near_limit) near = false;
    if (!b->any || sx < b->x0) b->x0 = sx;
    if (!b->any || sx > b->x1) b->x1 = sx;
    if (!b->any || sy < b->y0) b->y0 = sy;
    if (!b->any || sy > b->y1) b->y1 = sy;
    b->any = true;
  };
  for (const cgm_prim* p = picture->prims; p; p = p->next) {
    if ((p->flags & 2) && p->ntri > 0) {
      used[p->fill_color & 0xFF] = true;
      for (int32_t i = 0; i < 3 * p->ntri; i++) take(p->tri[2 * i], p->tri[2 * i + 1]);
    }
    if ((p->flags & 1) && p->nvert > 1) {
      used[p->line_color & 0xFF] = true;
      if (p->width > b->widest) b->widest = p->width;
      for (int32_t i = 0; i < p->nvert; i++) take(p->vert[2 * i], p->vert[2 * i + 1]);
    }
  }
  return near;
}

// Whether machines load words only at word boundaries (the handheld): there a word that is not aligned is a
// library call, on x86 one instruction, and x86's memcmp runs in vectors.
#if defined(__x86_64__) || defined(__i386__)
constexpr bool aligned_loads_only = false;
#else
constexpr bool aligned_loads_only = true;
#endif

// The first column from x on, before `end`, whose pixel is (over_key false) or is not (over_key true) the key;
// `end` when there is none. A machine word of pixels at a time: where loads must be aligned, from the first
// word boundary on.
int32_t skip(const uint8_t* row, int32_t x, int32_t end, int32_t key, bool over_key) {
  using word = std::conditional_t<aligned_loads_only, uintptr_t, uint64_t>;
  constexpr int32_t size = sizeof(word);
  constexpr word ones = ~word{0} / 0xFF, highs = ones << 7;
  const word keys = static_cast<uint8_t>(key) * ones;
  if constexpr (aligned_loads_only) {
    for (; x < end && (reinterpret_cast<uintptr_t>(row + x) & (size - 1)) != 0; x++)
      if ((row[x] == key) != over_key) return x;
  }
  for (; x + size <= end; x += size) {
    word w;
    if constexpr (aligned_loads_only)
      std::memcpy(&w, __builtin_assume_aligned(row + x, size), size);
    else
      std::memcpy(&w, row + x, size);
    const word d = w ^ keys;  // a zero byte where the pixel is the key
    if (over_key ? d != 0 : ((d - ones) & ~d & highs) != 0) break;
  }
  while (x < end && (row[x] == key) == over_key) x++;
  return x;
}

// Whether columns x .. end - 1 of the row all hold the key, as the same columns of `blank` do. Where loads
// must be aligned, the whole words from the first word boundary on are folded into one or of their
// differences from the key, four words a round, and that is tested once; elsewhere memcmp compares.
bool unwritten(const uint8_t* row, int32_t x, int32_t end, int32_t key, const uint8_t* blank) {
  if constexpr (!aligned_loads_only) {
    return std::memcmp(row + x, blank + x, static_cast<size_t>(end - x)) == 0;
  } else {
    using word = uintptr_t;
    constexpr int32_t size = sizeof(word);
    const word keys = static_cast<uint8_t>(key) * (~word{0} / 0xFF);
    for (; x < end && (reinterpret_cast<uintptr_t>(row + x) & (size - 1)) != 0; x++)
      if (row[x] != key) return false;
    word diff = 0;
    auto take = [&](int32_t at) {
      word w;
      std::memcpy(&w, __builtin_assume_aligned(row + at, size), size);
      diff |= w ^ keys;
    };
    for (; x + 4 * size <= end; x += 4 * size) {
      take(x);
      take(x + size);
      take(x + 2 * size);
      take(x + 3 * size);
    }
    for (; x + size <= end; x += size) take(x);
    for (; x < end; x++)
      if (row[x] != key) return false;
    return diff == 0;
  }
}

void make(cgm_sprite* s) {
  s->usable = false;
  s->pixels.clear();
  s->runs.clear();
  s->row_runs.clear();
  bool used[256] = {};
  box b;
  if (!placed_box(s->picture, s->phase_x, s->phase_y, s->scale, &b, used) || !b.any) return;
  // A colour the picture never writes marks the pixels it leaves alone.
  int32_t key = 0;
  while (key < 256 && used[key]) key++;
  if (key == 256) return;
  // Every pixel the rasteriser sets lies within the points' box widened by the widest outline and a
  // rounding's pixel. The picture is drawn with a guard band of unwritten pixels around that box, which
  // proves it for this picture: a pixel in the band, or beyond it, and there is no image.
  if (b.widest > columns) return;
  const int32_t margin = b.widest + 2;
  const int32_t left = (b.x0 >> 2) - margin, right = (b.x1 >> 2) + margin;
  const int32_t top = (b.y0 >> 2) - margin, bottom = (b.y1 >> 2) + margin;
  const int32_t width = right - left + 1, height = bottom - top + 1;
  if (width + 2 * guard > columns || height + 2 * guard > rows) return;
  std::vector<uint8_t> scratch(static_cast<size_t>(columns * rows), static_cast<uint8_t>(key));
  cgm_render_placed(s->picture, scratch.data(), s->phase_x - 4 * (left - guard), s->phase_y - 4 * (top - guard),
                    s->scale);
  std::vector<uint8_t> blank;  // only memcmp compares with it
  if constexpr (!aligned_loads_only) blank.assign(static_cast<size_t>(columns), static_cast<uint8_t>(key));
  auto clear = [&](int32_t y, int32_t from, int32_t to) {  // columns from .. to - 1 of row y are unwritten
    return unwritten(scratch.data() + y * columns, from, to, key, blank.data());
  };
  for (int32_t y = 0; y < rows; y++) {
    const bool inside = y >= guard && y < guard + height;
    if (inside ? !clear(y, 0, guard) || !clear(y, guard + width, columns) : !clear(y, 0, columns)) return;
  }
  s->left = left;
  s->top = top;
  s->width = width;
  s->height = height;
  s->pixels.resize(static_cast<size_t>(width * height));
  s->row_runs.push_back(0);
  for (int32_t y = 0; y < height; y++) {
    const uint8_t* row = scratch.data() + (guard + y) * columns + guard;
    std::memcpy(s->pixels.data() + y * width, row, static_cast<size_t>(width));
    for (int32_t x = skip(row, 0, width, key, true); x < width; x = skip(row, x, width, key, true)) {
      int32_t first = x;
      x = skip(row, x, width, key, false);
      s->runs.push_back(static_cast<uint16_t>(first));
      s->runs.push_back(static_cast<uint16_t>(x - first));
    }
    s->row_runs.push_back(static_cast<uint32_t>(s->runs.size() / 2));
  }
  s->box_x0 = b.x0;
  s->box_y0 = b.y0;
  s->box_x1 = b.x1;
  s->box_y1 = b.y1;
  s->usable = true;
}

// The image moved by (dx, dy) whole pixels from where the origin (phase_x, phase_y) puts it.
void place(const cgm_sprite* s, uint8_t* buffer, int32_t dx, int32_t dy) {
  const int32_t x0 = s->left + dx, y0 = s->top + dy;
  const int32_t first_row = y0 < 0 ? -y0 : 0, end_row = y0 + s->height > rows ? rows - y0 : s->height;
  for (int32_t r = first_row; r < end_row; r++) {
    uint8_t* out = buffer + (y0 + r) * columns;
    const uint8_t* in = s->pixels.data() + r * s->width;
    for (uint32_t k = s->row_runs[r]; k < s->row_runs[r + 1]; k++) {
      int32_t from = s->runs[2 * k], to = from + s->runs[2 * k + 1];  // image columns from .. to - 1
      if (x0 + from < 0) from = -x0;
      if (x0 + to > columns) to = columns - x0;
      if (from < to) std::memcpy(out + x0 + from, in + from, static_cast<size_t>(to - from));
    }
  }
}
}  // namespace

void cgm_sprite_prepare(cgm_sprite* sprite, const cgm_picture* picture, int32_t x_origin, int32_t y_origin,
                        int32_t scale) {
  const int32_t phase_x = x_origin & 3, phase_y = y_origin & 3;
  if (!sprite->made || sprite->picture != picture || sprite->scale != scale || sprite->phase_x != phase_x ||
      sprite->phase_y != phase_y) {
    sprite->picture = picture;
    sprite->scale = scale;
    sprite->phase_x = phase_x;
    sprite->phase_y = phase_y;
    sprite->made = true;
    make(sprite);
  }
}

void cgm_render_sprite(cgm_sprite* sprite, const cgm_picture* picture, uint8_t* buffer, int32_t x_origin,
                       int32_t y_origin, int32_t scale) {
  cgm_sprite_prepare(sprite, picture, x_origin, y_origin, scale);
  const int32_t phase_x = x_origin & 3, phase_y = y_origin & 3;
  // The move in quarter pixels, and the box it puts the points in: both must stay near, as at the making.
  const int64_t mx = int64_t{x_origin} - phase_x, my = int64_t{y_origin} - phase_y;
  const bool near = sprite->usable && sprite->box_x0 + mx > -near_limit && sprite->box_x1 + mx < near_limit &&
                    sprite->box_y0 + my > -near_limit && sprite->box_y1 + my < near_limit;
  if (!near) {
    cgm_render_placed(picture, buffer, x_origin, y_origin, scale);
    return;
  }
  place(sprite, buffer, static_cast<int32_t>(mx / 4), static_cast<int32_t>(my / 4));
}

void cgm_sprite_forget(cgm_sprite* sprite) {
  *sprite = cgm_sprite{};
}

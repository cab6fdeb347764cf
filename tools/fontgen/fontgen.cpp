// Font image generator: draws the text writer's 38 glyphs in three shimmering variants from an outline font.
//
//   fontgen FONT OUT.raw             writes the 320x384 font image (0 ink, 255 clear, 128 shadow)
//   fontgen --preview RAW OUT.ppm    draws sample lines from a font image with the text writer itself
//   fontgen --help                   the usage; anything else is refused with status 2
//
// FreeType only hands over the outlines in font units (no scaling, no hinting); flattening and scan conversion
// are done here in plain double arithmetic, so the image depends on the font file alone and not on the
// rasteriser of whichever FreeType is installed.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "jr_files.h"
#include "writeri.h"

// The image the writer reads: three variants one above another, each 10 x 4 cells of 32 x 32, 28 x 32 drawn.
constexpr int32_t image_w = 320;
constexpr int32_t image_h = 384;
constexpr int32_t cell_size = 32;
constexpr int32_t cells_per_row = 10;
constexpr int32_t variant_rows = 128;
constexpr int32_t variant_count = 3;
constexpr int32_t box_w = 28;
constexpr int32_t box_h = 32;
// The writer's own character set, in cell order.
constexpr int32_t glyph_count = static_cast<int32_t>(sizeof chars - 1);
constexpr uint8_t value_ink = 0;
constexpr uint8_t value_clear = 255;
constexpr uint8_t value_shadow = 128;

// Scan conversion samples each pixel on an 8 x 8 grid; a pixel is ink when at least half its samples are.
constexpr int32_t samples = 8;
constexpr int32_t mask_w = box_w * samples;
constexpr int32_t mask_h = box_h * samples;
constexpr int32_t ink_threshold = samples * samples / 2;
// Curves become this many straight pieces.
constexpr int32_t curve_steps = 16;

// Letters are drawn as capitals: at 32 rows a lower-case x-height would be too small to read.
constexpr double cap_height = 23.0;    // pixels from the baseline to the top of an H
constexpr double max_ink_width = 20.0; // wider letters (M, W) are narrowed to this
constexpr double centre_x = 12.5;      // the ink's horizontal centre in the box, in pixel edges
constexpr double baseline = 27.0;      // the pixel edge the letters stand on at rest
constexpr double max_height = 23.5;    // how far anything may reach above the baseline
constexpr double max_depth = 1.5;      // and below it (the tail of the Q)

// The variants shimmer: the letter rocks left and right and bobs up while its shadow stays on the ground,
// and the stroke weight breathes.
struct variant_style {
  double dx, dy;       // where the letter is drawn, relative to its place at rest, in pixels
  int32_t grow;        // extra stroke weight, in samples on each side
  int32_t shadow_dx;   // the shadow: the letter at rest moved right and down by this much
  int32_t shadow_dy;
};
static const variant_style styles[variant_count] = {
    {0.0, 0.0, 0, 2, 2},
    {1.0, -1.0, 2, 2, 2},
    {0.5, -1.5, 4, 2, 2},
};

struct point {
  double x, y;
};

// Contours of one glyph in font units, curves already flattened.
struct glyph_outline {
  std::vector<std::vector<point>> contours;
  point pen{0.0, 0.0};
};

static point to_point(const FT_Vector* v) { return {static_cast<double>(v->x), static_cast<double>(v->y)}; }

static int outline_move(const FT_Vector* to, void* user) {
  auto* g = static_cast<glyph_outline*>(user);
  g->pen = to_point(to);
  g->contours.push_back({g->pen});
  return 0;
}

static int outline_line(const FT_Vector* to, void* user) {
  auto* g = static_cast<glyph_outline*>(user);
  g->pen = to_point(to);
  g->contours.back().push_back(g->pen);
  return 0;
}

static int outline_conic(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* g = static_cast<glyph_outline*>(user);
  const point a = g->pen, c = to_point(control), b = to_point(to);
  for (int32_t k = 1; k <= curve_steps; k++) {
    const double t = static_cast<double>(k) / curve_steps, u = 1.0 - t;
    g->contours.back().push_back({u * u * a.x + 2.0 * u * t * c.x + t * t * b.x,
                                  u * u * a.y + 2.0 * u * t * c.y + t * t * b.y});
  }
  g->pen = b;
  return 0;
}

static int outline_cubic(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user) {
  auto* g = static_cast<glyph_outline*>(user);
  const point a = g->pen, c1 = to_point(control1), c2 = to_point(control2), b = to_point(to);
  for (int32_t k = 1; k <= curve_steps; k++) {
    const double t = static_cast<double>(k) / curve_steps, u = 1.0 - t;
    const double wa = u * u * u, w1 = 3.0 * u * u * t, w2 = 3.0 * u * t * t, wb = t * t * t;
    g->contours.back().push_back({wa * a.x + w1 * c1.x + w2 * c2.x + wb * b.x,
                                  wa * a.y + w1 * c1.y + w2 * c2.y + wb * b.y});
  }
  g->pen = b;
  return 0;
}

// Loads the outline of a character in font units; false when the font has no outline for it.
static bool load_outline(FT_Face face, uint32_t code, glyph_outline& out) {
  const FT_UInt index = FT_Get_Char_Index(face, code);
  if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE) != 0) return false;
  if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  const FT_Outline_Funcs funcs = {outline_move, outline_line, outline_conic, outline_cubic, 0, 0};
  out = glyph_outline{};
  return FT_Outline_Decompose(&face->glyph->outline, &funcs, &out) == 0 && !out.contours.empty();
}

struct bounds {
  double x0, y0, x1, y1;
};

static bounds outline_bounds(const glyph_outline& g) {
  bounds b{1e300, 1e300, -1e300, -1e300};
  for (const auto& c : g.contours)
    for (const point& p : c) {
      b.x0 = std::min(b.x0, p.x);
      b.x1 = std::max(b.x1, p.x);
      b.y0 = std::min(b.y0, p.y);
      b.y1 = std::max(b.y1, p.y);
    }
  return b;
}

// The first sample whose centre lies at or right of x (in samples), clamped to 0..limit.
static int32_t first_sample_at(double x, int32_t limit) {
  const double s = std::ceil(x - 0.5);
  if (!(s > 0.0)) return 0;
  if (s >= static_cast<double>(limit)) return limit;
  return static_cast<int32_t>(s);
}

// How a glyph's font units map to pixels of its box: x' = (x - ox) * sx + cx and y' = base - y * up above the
// baseline, base - y * down below it (tails and tall marks are squeezed to stay inside the box).
struct placement {
  double ox, sx, cx, up, down, base;
  point map(const point& p) const { return {(p.x - ox) * sx + cx, base - p.y * (p.y < 0.0 ? down : up)}; }
};

// Fills the sample mask of a glyph box with the placed outline, by the non-zero winding rule at every
// sample centre.
static void scan_convert(const glyph_outline& g, const placement& at, std::vector<uint8_t>& mask) {
  struct edge {
    double x0, y0, x1, y1;
  };
  std::vector<edge> edges;
  for (const auto& c : g.contours) {
    const size_t n = c.size();
    for (size_t i = 0; i < n; i++) {
      const point a = at.map(c[i]);
      const point b = at.map(c[(i + 1) % n]);
      const edge e{a.x * samples, a.y * samples, b.x * samples, b.y * samples};
      if (e.y0 != e.y1) edges.push_back(e);
    }
  }
  struct crossing {
    double x;
    int32_t winding;
  };
  std::vector<crossing> row;
  mask.assign(static_cast<size_t>(mask_w) * mask_h, 0);
  for (int32_t j = 0; j < mask_h; j++) {
    const double y = j + 0.5;
    row.clear();
    for (const edge& e : edges) {
      const bool down = e.y0 < e.y1;
      const double top = down ? e.y0 : e.y1, bottom = down ? e.y1 : e.y0;
      if (y < top || y >= bottom) continue;
      row.push_back({e.x0 + (y - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), down ? 1 : -1});
    }
    std::sort(row.begin(), row.end(), [](const crossing& a, const crossing& b) { return a.x < b.x; });
    int32_t winding = 0;
    for (size_t k = 0; k + 1 < row.size(); k++) {
      winding += row[k].winding;
      if (winding == 0) continue;
      const int32_t from = first_sample_at(row[k].x, mask_w), to = first_sample_at(row[k + 1].x, mask_w);
      for (int32_t i = from; i < to; i++) mask[static_cast<size_t>(j) * mask_w + i] = 1;
    }
  }
}

// Thickens the strokes by a disc of the given radius in samples.
static void grow_mask(std::vector<uint8_t>& mask, int32_t radius) {
  if (radius <= 0) return;
  const std::vector<uint8_t> src = mask;
  for (int32_t j = 0; j < mask_h; j++)
    for (int32_t i = 0; i < mask_w; i++) {
      if (!src[static_cast<size_t>(j) * mask_w + i]) continue;
      for (int32_t dj = -radius; dj <= radius; dj++)
        for (int32_t di = -radius; di <= radius; di++) {
          const int32_t y = j + dj, x = i + di;
          if (di * di + dj * dj > radius * radius || x < 0 || y < 0 || x >= mask_w || y >= mask_h) continue;
          mask[static_cast<size_t>(y) * mask_w + x] = 1;
        }
    }
}

// Reduces a sample mask to one flag per pixel of the box: ink where at least half the samples are.
static std::vector<uint8_t> pixels_of(const std::vector<uint8_t>& mask) {
  std::vector<uint8_t> px(static_cast<size_t>(box_w) * box_h, 0);
  for (int32_t r = 0; r < box_h; r++)
    for (int32_t c = 0; c < box_w; c++) {
      int32_t count = 0;
      for (int32_t j = 0; j < samples; j++)
        for (int32_t i = 0; i < samples; i++)
          count += mask[static_cast<size_t>(r * samples + j) * mask_w + c * samples + i];
      px[static_cast<size_t>(r) * box_w + c] = count >= ink_threshold ? 1 : 0;
    }
  return px;
}

static uint32_t drawn_code(char ch) {
  const auto u = static_cast<unsigned char>(ch);
  return (u >= 'a' && u <= 'z') ? u - 'a' + 'A' : u;
}

// Draws one glyph in one variant into its cell of the image; false (with a message) when it leaves the margin.
static bool draw_glyph(const glyph_outline& g, double scale, int32_t glyph, int32_t variant,
                       std::vector<uint8_t>& image) {
  const bounds b = outline_bounds(g);
  const double width = (b.x1 - b.x0) * scale;
  const double sx = width > max_ink_width ? max_ink_width / (b.x1 - b.x0) : scale;
  const double up = b.y1 * scale > max_height ? max_height / b.y1 : scale;
  const double down = -b.y0 * scale > max_depth ? max_depth / -b.y0 : scale;
  // The left edge of the ink lands on a pixel edge: a round side that peaks at half a pixel leaves a nub.
  const double half = (b.x1 - b.x0) * sx * 0.5;
  const double cx = std::floor(centre_x - half + 0.5) + half;
  const variant_style& st = styles[variant];

  std::vector<uint8_t> mask;
  scan_convert(g, {(b.x0 + b.x1) * 0.5, sx, cx + st.dx, up, down, baseline + st.dy}, mask);
  grow_mask(mask, st.grow);
  const std::vector<uint8_t> letter = pixels_of(mask);
  scan_convert(g, {(b.x0 + b.x1) * 0.5, sx, cx, up, down, baseline}, mask);
  grow_mask(mask, st.grow);
  const std::vector<uint8_t> rest = pixels_of(mask);

  const int32_t top = variant_rows * variant + cell_size * (glyph / cells_per_row);
  const int32_t left = cell_size * (glyph % cells_per_row);
  for (int32_t r = 0; r < box_h; r++)
    for (int32_t c = 0; c < box_w; c++) {
      const int32_t sr = r - st.shadow_dy, sc = c - st.shadow_dx;
      const bool is_ink = letter[static_cast<size_t>(r) * box_w + c] != 0;
      const bool is_shadow = sr >= 0 && sc >= 0 && rest[static_cast<size_t>(sr) * box_w + sc] != 0;
      if (!is_ink && !is_shadow) continue;
      if (r == 0 || c == 0 || r == box_h - 1 || c == box_w - 1) {
        std::fprintf(stderr, "fontgen: glyph '%c' variant %d touches its box edge at row %d column %d\n",
                     chars[glyph], variant, r, c);
        return false;
      }
      image[static_cast<size_t>(top + r) * image_w + left + c] = is_ink ? value_ink : value_shadow;
    }
  return true;
}

// Reads the written image back with the text writer itself and draws every glyph in every variant over a
// plain ground: each pixel must come out as the generator meant it (ink, untouched, shaded), or the writer
// would look for the glyphs somewhere else than where they were put.
static bool writer_reads(const char* path, const std::vector<uint8_t>& image) {
  if (writeri_init(path) != 0) {
    std::fprintf(stderr, "fontgen: %s: the text writer cannot open it\n", path);
    return false;
  }
  constexpr uint8_t ground = 127, colour = 126;
  std::vector<uint8_t> buffer(static_cast<size_t>(image_w) * 256);
  for (int32_t i = 0; i < glyph_count; i++)
    for (int32_t v = 0; v < variant_count; v++) {
      std::fill(buffer.begin(), buffer.end(), ground);
      writeri_char(buffer.data(), 0, 0, chars[i], v, colour);
      const int32_t top = variant_rows * v + cell_size * (i / cells_per_row);
      const int32_t left = cell_size * (i % cells_per_row);
      for (int32_t r = 0; r < box_h; r++)
        for (int32_t c = 0; c < box_w; c++) {
          const uint8_t f = image[static_cast<size_t>(top + r) * image_w + left + c];
          const uint8_t want = f == value_ink ? colour : f == value_clear ? ground : static_cast<uint8_t>(ground | 0x80);
          if (buffer[static_cast<size_t>(r) * image_w + c] != want) {
            std::fprintf(stderr, "fontgen: %s: the writer draws '%c' variant %d wrong at row %d column %d\n", path,
                         chars[i], v, r, c);
            return false;
          }
        }
    }
  return true;
}

static int write_font(const char* font_path, const char* out_path) {
  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library) != 0) {
    std::fprintf(stderr, "fontgen: FreeType does not start\n");
    return 1;
  }
  if (FT_New_Face(library, font_path, 0, &face) != 0) {
    std::fprintf(stderr, "fontgen: %s: not a font FreeType can read\n", font_path);
    return 1;
  }
  glyph_outline h;
  if (!load_outline(face, 'H', h)) {
    std::fprintf(stderr, "fontgen: %s: no outline for H\n", font_path);
    return 1;
  }
  const bounds hb = outline_bounds(h);
  const double scale = cap_height / (hb.y1 - hb.y0);

  std::vector<uint8_t> image(static_cast<size_t>(image_w) * image_h, value_clear);
  for (int32_t i = 0; i < glyph_count; i++) {
    glyph_outline g;
    if (!load_outline(face, drawn_code(chars[i]), g)) {
      std::fprintf(stderr, "fontgen: %s: no outline for '%c'\n", font_path, chars[i]);
      return 1;
    }
    for (int32_t v = 0; v < variant_count; v++)
      if (!draw_glyph(g, scale, i, v, image)) return 1;
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);

  if (!jr_write_bytes(out_path, image.data(), image.size())) {
    std::fprintf(stderr, "fontgen: %s: cannot write\n", out_path);
    return 1;
  }
  return writer_reads(out_path, image) ? 0 : 1;
}

// The preview: a chunky buffer with a palette whose upper half shades the lower, as in the demo.
constexpr int32_t preview_w = 320;
constexpr uint8_t preview_ink = 126;
constexpr uint8_t preview_ground = 127;
constexpr uint8_t preview_other = 120;

static int write_preview(const char* raw_path, const char* out_path) {
  std::vector<uint8_t> font(static_cast<size_t>(image_w) * image_h, value_clear);
  FILE* f = std::fopen(raw_path, "rb");
  if (!f) {
    std::fprintf(stderr, "fontgen: %s: cannot open\n", raw_path);
    return 1;
  }
  const size_t got = std::fread(font.data(), 1, font.size(), f);
  std::fclose(f);
  if (got != font.size()) {
    std::fprintf(stderr, "fontgen: %s: shorter than %d bytes\n", raw_path, image_w * image_h);
    return 1;
  }

  static const char* const lines[] = {"jive rocket", "plonk squad", "foxy lady!", "d15c0! greetz", "it's funk"};
  constexpr int32_t line_h = 40;
  constexpr int32_t line_count = 5;
  constexpr int32_t frames = 3;
  const int32_t h = line_h * line_count * frames;
  std::vector<uint8_t> buffer(static_cast<size_t>(preview_w) * h);
  // The ground: plain index 127 on the left, stripes of picture colours 1..8 on the right.
  for (int32_t y = 0; y < h; y++)
    for (int32_t x = 0; x < preview_w; x++)
      buffer[static_cast<size_t>(y) * preview_w + x] =
          x < 160 ? preview_ground : static_cast<uint8_t>(1 + ((x + y) / 12) % 8);
  // Each line is written by the text writer itself into a chunky buffer of its own (the writer keeps to the
  // 200 visible rows), over the band of ground it covers, and copied back.
  std::memcpy(fnt, font.data(), sizeof fnt);
  std::vector<uint8_t> band(static_cast<size_t>(preview_w) * 256);
  for (int32_t t = 0; t < frames; t++)
    for (int32_t l = 0; l < line_count; l++) {
      uint8_t* rows = buffer.data() + static_cast<size_t>(line_h) * (t * line_count + l) * preview_w;
      const size_t bytes = static_cast<size_t>(line_h) * preview_w;
      std::memcpy(band.data(), rows, bytes);
      writeri(band.data(), 160, line_h / 2, lines[l], 1, 140 * t, l % 2 ? preview_other : preview_ink);
      std::memcpy(rows, band.data(), bytes);
    }

  uint8_t rgb[256][3] = {};
  static const uint8_t stripes[8][3] = {{200, 40, 60},  {240, 140, 20}, {250, 220, 60}, {60, 180, 80},
                                        {40, 150, 200}, {90, 80, 210},  {190, 70, 190}, {230, 230, 230}};
  for (int32_t i = 0; i < 8; i++)
    for (int32_t k = 0; k < 3; k++) rgb[1 + i][k] = stripes[i][k];
  const uint8_t ground[3] = {30, 110, 140}, text[3] = {255, 240, 120}, other[3] = {250, 250, 250};
  for (int32_t k = 0; k < 3; k++) {
    rgb[preview_ground][k] = ground[k];
    rgb[preview_ink][k] = text[k];
    rgb[preview_other][k] = other[k];
  }
  for (int32_t i = 1; i < 128; i++)
    for (int32_t k = 0; k < 3; k++) rgb[i + 128][k] = static_cast<uint8_t>(rgb[i][k] >> 1);

  std::vector<uint8_t> pixels;
  pixels.reserve(buffer.size() * 3);
  for (uint8_t v : buffer) pixels.insert(pixels.end(), rgb[v], rgb[v] + 3);
  if (!jr_write_ppm(out_path, pixels.data(), preview_w, h)) {
    std::fprintf(stderr, "fontgen: %s: cannot write\n", out_path);
    return 1;
  }
  return 0;
}

int main(int argc, char** argv) {
  CLI::App app{"Draws the text writer's font image from an outline font, or sample lines from a font image."};
  std::string font, out;
  std::vector<std::string> preview;
  app.add_option("FONT", font, "the outline font");
  app.add_option("OUT.raw", out, "the 320x384 font image to write");
  app.add_option("--preview", preview, "sample lines from a font image, as the text writer draws them")
      ->expected(2)
      ->type_name("RAW OUT.ppm");
  try {
    app.parse(argc, argv);
    if (preview.empty() && out.empty()) throw CLI::ValidationError("FONT OUT.raw", "both are needed, or --preview RAW OUT.ppm");
    if (!preview.empty() && !font.empty()) throw CLI::ExtrasError({font});
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return e.get_exit_code() == 0 ? 0 : 2;
  }
  if (!preview.empty()) return write_preview(preview[0].c_str(), preview[1].c_str());
  return write_font(font.c_str(), out.c_str());
}

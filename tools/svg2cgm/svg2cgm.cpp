// Converts SVG clip art into the demo's CGM clear-text pictures and line drawings, and draws the star shapes.
//
//   svg2cgm picture IN.svg OUT.cgm [options]   filled polygons and outlines, a colour table of at most 99
//   svg2cgm drawing IN.svg OUT.txt [options]   the outlines as strokes of evenly spaced points
//   svg2cgm stars OUT1.cgm OUT2.cgm            the two star shapes of the star field
//   svg2cgm shapes IN.svg                      lists the shapes, to choose the numbers the options take
//   svg2cgm [SUBCOMMAND] --help                the options; a value that is not whole or in range is refused
//
// Picture options:
//   --budget N             triangles at most (the simplification coarsens until the picture fits)
//   --colours N            colour slots at most (99 by default)
//   --box CX CY W H        where the art sits in the square frame: centre and size as fractions, y from the top
//   --reserve R,G,B        a fixed colour for the next of the first slots (repeatable)
//   --skip I,J,...         shape numbers of the main file left out (see "shapes")
//   --add FILE CX CY H DEG more art over the main art: centred at CX,CY of the main art's box, H of its
//                          height, turned DEG degrees; --under places it below instead
//   --add-only I,J,...     the shapes kept of the file added last
//   --rotate DEG           turns the whole
//   --recolour RRGGBB=RRGGBB  swaps one colour for another
//   --backdrop RRGGBB      a convex hull under the main art, where the page showed through between shapes
//   --fill-holes RRGGBB    holes become polygons of that colour over their shape instead of being bridged
//   --dark OUT.cgm         a second file with the same colour table and outlines, every fill dark and edged
//                          in its own colour, or in --dark-edge RRGGBB
//   --stroke-dots N        outline width in dots (0 drops the outlines)
//   --min-opacity A        shapes fainter than A are left out (0.5 by default)
//   --preview OUT.ppm      a 256x256 look at the result
// Drawing options: --segments N, --box CX CY W H (of the visible area), --skip, --add, --add-only,
//   --min-length L (shorter strokes are left out), --curls IN OUT SIZE (curls of SIZE file units inside shape
//   IN and outside shape OUT), --preview OUT.ppm (the finished drawing on the screen).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cgm.h"
#include "geometry.h"
#include "jr_files.h"
#include "svg.h"

namespace {

constexpr int32_t kFrame = 10000;  // picture coordinates run 0..kFrame on both axes

struct box {
  double cx = 0.5, cy = 0.5, w = 0.9, h = 0.9;
};

struct prim {
  bool fill;      // a filled polygon (no edges) or else a polyline
  int colour;     // index into the working colour list
  ring pts;
  int width = 1;  // polyline width in dots
};

struct options {
  int budget = 2000;
  int colours = 99;
  box b;
  std::vector<uint32_t> reserve;
  std::string dark, preview;
  int stroke_dots = 1;
  std::vector<int> skip;
  int segments = 3000;
  double min_length = 0;
  double min_opacity = 0.5;
  double rotate = 0;
  struct extra {
    std::string path;
    double cx, cy, h, rot;
    bool under;
    std::vector<int> only;  // when not empty, the shape numbers kept
  };
  std::vector<extra> extras;
  std::map<uint32_t, uint32_t> recolour;
  bool backdrop = false;
  uint32_t backdrop_colour = 0;
  int curls_in = -1, curls_out = -1;
  double curl_size = 0;
  bool dark_edge_set = false;
  uint32_t dark_edge = 0;
  bool fill_holes = false;
  uint32_t hole_colour = 0;
};

// Option values are read whole: a number with anything after it, or none at all, is refused with a message.
[[noreturn]] void bad_value(const std::string& what, const std::string& text) {
  throw CLI::ConversionError(what + ": \"" + text + "\" is not valid there");
}

double number_of(const std::string& what, const std::string& text) {
  double v = 0;
  if (!CLI::detail::lexical_cast(text, v) || !std::isfinite(v))
    throw CLI::ConversionError(what + ": \"" + text + "\" is not a number");
  return v;
}

int whole_of(const std::string& what, const std::string& text, int lo, int hi) {
  int v = 0;
  if (!CLI::detail::lexical_cast(text, v) || v < lo || v > hi)
    throw CLI::ConversionError(what + ": \"" + text + "\" is not a whole number from " + std::to_string(lo) + " to " +
                               std::to_string(hi));
  return v;
}

double number_in(const std::string& what, const std::string& text, double lo, double hi) {
  double v = number_of(what, text);
  if (v < lo || v > hi) throw CLI::ConversionError(what + ": " + text + " lies outside " + CLI::detail::to_string(lo) +
                                                   ".." + CLI::detail::to_string(hi));
  return v;
}

// "I,J,...": whole numbers from 0 up, separated by commas.
std::vector<int> list_of(const std::string& what, const std::string& text) {
  std::vector<int> v;
  std::stringstream ss(text);
  std::string item;
  while (std::getline(ss, item, ',')) {
    int x = 0;
    if (!CLI::detail::lexical_cast(item, x) || x < 0)
      throw CLI::ConversionError(what + ": \"" + item + "\" is not a whole number from 0 up");
    v.push_back(x);
  }
  if (v.empty()) throw CLI::ConversionError(what + ": an empty list");
  return v;
}

// "RRGGBB": six hexadecimal digits.
uint32_t hex_colour(const std::string& what, const std::string& text) {
  if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    throw CLI::ConversionError(what + ": \"" + text + "\" is not a colour RRGGBB");
  return static_cast<uint32_t>(std::stoul(text, nullptr, 16));
}

// "R,G,B": three whole numbers 0..255.
uint32_t rgb_colour(const std::string& what, const std::string& text) {
  std::vector<int> c = list_of(what, text);
  if (c.size() != 3 || c[0] > 255 || c[1] > 255 || c[2] > 255)
    throw CLI::ConversionError(what + ": \"" + text + "\" is not a colour R,G,B of 0..255");
  return static_cast<uint32_t>((c[0] << 16) | (c[1] << 8) | c[2]);
}

box box_of(const std::vector<std::string>& v) {
  return {number_of("--box", v[0]), number_of("--box", v[1]), number_of("--box", v[2]), number_of("--box", v[3])};
}

// Options both kinds of art take: where the art sits, which shapes, what is added, turned and recoloured.
// --add, --under and --add-only act in the order given (--add-only on the file added last).
void art_options(CLI::App* c, options* o) {
  c->add_option_function<std::vector<std::string>>("--box", [o](const std::vector<std::string>& v) { o->b = box_of(v); },
                                                   "centre and size as fractions, y from the top")
      ->expected(4)
      ->type_name("CX CY W H");
  c->add_option_function<std::string>("--skip", [o](const std::string& v) { o->skip = list_of("--skip", v); },
                                      "shape numbers of the main file left out")
      ->type_name("I,J,...");
  for (const char* name : {"--add", "--under"}) {
    bool under = std::string(name) == "--under";
    c->add_option_function<std::vector<std::string>>(
         name,
         [o, under, name](const std::vector<std::string>& v) {
           o->extras.push_back({v[0], number_of(name, v[1]), number_of(name, v[2]), number_of(name, v[3]),
                                number_of(name, v[4]), under, {}});
         },
         under ? "more art below the main art" : "more art over the main art: centred at CX,CY of its box, H of "
                                                  "its height, turned DEG degrees")
        ->expected(5)
        ->type_name("FILE CX CY H DEG")
        ->trigger_on_parse();
  }
  c->add_option_function<std::string>(
       "--add-only",
       [o](const std::string& v) {
         if (o->extras.empty()) throw CLI::ValidationError("--add-only", "follows an --add or --under");
         o->extras.back().only = list_of("--add-only", v);
       },
       "the shapes kept of the file added last")
      ->type_name("I,J,...")
      ->trigger_on_parse();
  c->add_option_function<std::string>("--rotate", [o](const std::string& v) { o->rotate = number_of("--rotate", v); },
                                      "turns the whole")
      ->type_name("DEG");
  c->add_option_function<std::string>(
       "--recolour",
       [o](const std::string& v) {
         size_t eq = v.find('=');
         if (eq == std::string::npos) bad_value("--recolour", v);
         o->recolour[hex_colour("--recolour", v.substr(0, eq))] = hex_colour("--recolour", v.substr(eq + 1));
       },
       "swaps one colour for another")
      ->type_name("RRGGBB=RRGGBB")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->trigger_on_parse();
  c->add_option_function<std::string>(
       "--backdrop",
       [o](const std::string& v) {
         o->backdrop = true;
         o->backdrop_colour = hex_colour("--backdrop", v);
       },
       "a convex hull under the main art")
      ->type_name("RRGGBB");
  c->add_option("--preview", o->preview, "a look at the result")->type_name("OUT.ppm");
}

void picture_options(CLI::App* c, options* o) {
  c->add_option_function<std::string>("--budget", [o](const std::string& v) { o->budget = whole_of("--budget", v, 1, 1000000); },
                                      "triangles at most")
      ->type_name("N");
  c->add_option_function<std::string>("--colours", [o](const std::string& v) { o->colours = whole_of("--colours", v, 3, 99); },
                                      "colour slots at most (99 by default)")
      ->type_name("N");
  c->add_option_function<std::string>("--reserve", [o](const std::string& v) { o->reserve.push_back(rgb_colour("--reserve", v)); },
                                      "a fixed colour for the next of the first slots")
      ->type_name("R,G,B")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->trigger_on_parse();
  c->add_option_function<std::string>(
       "--fill-holes",
       [o](const std::string& v) {
         o->fill_holes = true;
         o->hole_colour = hex_colour("--fill-holes", v);
       },
       "holes become polygons of that colour over their shape")
      ->type_name("RRGGBB");
  c->add_option("--dark", o->dark, "a second file: every fill dark and edged")->type_name("OUT.cgm");
  c->add_option_function<std::string>(
       "--dark-edge",
       [o](const std::string& v) {
         o->dark_edge_set = true;
         o->dark_edge = hex_colour("--dark-edge", v);
       },
       "the edge colour of the dark file")
      ->type_name("RRGGBB");
  c->add_option_function<std::string>("--stroke-dots", [o](const std::string& v) { o->stroke_dots = whole_of("--stroke-dots", v, 0, 30); },
                                      "outline width in dots (0 drops the outlines)")
      ->type_name("N");
  c->add_option_function<std::string>("--min-opacity", [o](const std::string& v) { o->min_opacity = number_in("--min-opacity", v, 0, 1); },
                                      "shapes fainter than A are left out (0.5 by default)")
      ->type_name("A");
}

void drawing_options(CLI::App* c, options* o) {
  c->add_option_function<std::string>("--segments", [o](const std::string& v) { o->segments = whole_of("--segments", v, 1, 1000000); },
                                      "segments of the whole drawing")
      ->type_name("N");
  c->add_option_function<std::string>("--min-length", [o](const std::string& v) { o->min_length = number_in("--min-length", v, 0, 1e9); },
                                      "shorter strokes are left out")
      ->type_name("L");
  c->add_option_function<std::vector<std::string>>(
       "--curls",
       [o](const std::vector<std::string>& v) {
         int in = 0, out = 0;
         if (!CLI::detail::lexical_cast(v[0], in) || in < 0) bad_value("--curls", v[0]);
         if (!CLI::detail::lexical_cast(v[1], out) || out < 0) bad_value("--curls", v[1]);
         o->curls_in = in;
         o->curls_out = out;
         o->curl_size = number_of("--curls", v[2]);
         if (!(o->curl_size > 0)) bad_value("--curls", v[2]);
       },
       "curls of SIZE file units inside shape IN and outside shape OUT")
      ->expected(3)
      ->type_name("IN OUT SIZE");
}

void art_bounds(const std::vector<svg_shape>& v, double* bx0, double* by0, double* bx1, double* by1) {
  *bx0 = *by0 = 1e300;
  *bx1 = *by1 = -1e300;
  for (const svg_shape& s : v)
    for (const auto& sp : s.subpaths)
      for (const svg_point& p : sp) {
        *bx0 = std::min(*bx0, p.x);
        *by0 = std::min(*by0, p.y);
        *bx1 = std::max(*bx1, p.x);
        *by1 = std::max(*by1, p.y);
      }
}

// Reads one file twice: once to learn its size, then flattened finely enough for that size.
bool read_one(const std::string& path, const std::vector<int>& skip, std::vector<svg_shape>* shapes) {
  std::vector<svg_shape> rough, kept;
  if (!svg_read(path, 1e9, &rough)) return false;
  for (size_t i = 0; i < rough.size(); i++)
    if (std::find(skip.begin(), skip.end(), static_cast<int>(i)) == skip.end()) kept.push_back(rough[i]);
  double bx0, by0, bx1, by1;
  art_bounds(kept, &bx0, &by0, &bx1, &by1);
  double size = std::max(bx1 - bx0, by1 - by0);
  if (!(size > 0)) return false;
  std::vector<svg_shape> fine;
  if (!svg_read(path, size / 250, &fine)) return false;
  for (size_t i = 0; i < fine.size(); i++)
    if (std::find(skip.begin(), skip.end(), static_cast<int>(i)) == skip.end()) shapes->push_back(fine[i]);
  return true;
}

void transform_shapes(std::vector<svg_shape>* v, double cx, double cy, double s, double deg, double tx, double ty) {
  double r = deg * M_PI / 180, c = std::cos(r), sn = std::sin(r);
  for (svg_shape& sh : *v) {
    for (auto& sp : sh.subpaths)
      for (svg_point& p : sp) {
        double x = (p.x - cx) * s, y = (p.y - cy) * s;
        p = {tx + c * x - sn * y, ty + sn * x + c * y};
      }
    sh.stroke_width *= s;
  }
}

// The main art with its skipped shapes left out, other art placed over or under it (centre and height as
// fractions of the main art's box), the whole turned, and its bounds.
bool read_art(const std::string& path, const options& o, std::vector<svg_shape>* shapes, double* bx0, double* by0,
              double* bx1, double* by1) {
  if (!read_one(path, o.skip, shapes)) return false;
  if (o.backdrop) {
    // a convex hull under the main art, for art that leaves the page showing through between its shapes
    std::vector<svg_point> pts;
    for (const svg_shape& sh : *shapes)
      for (const auto& sp : sh.subpaths) pts.insert(pts.end(), sp.begin(), sp.end());
    std::sort(pts.begin(), pts.end(), [](svg_point a, svg_point b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    auto turn = [](svg_point a, svg_point b, svg_point c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); };
    std::vector<svg_point> hull;
    for (int pass = 0; pass < 2; pass++) {
      size_t base = hull.size();
      for (size_t k = 0; k < pts.size(); k++) {
        svg_point q = pass == 0 ? pts[k] : pts[pts.size() - 1 - k];
        while (hull.size() >= base + 2 && turn(hull[hull.size() - 2], hull.back(), q) <= 0) hull.pop_back();
        hull.push_back(q);
      }
      hull.pop_back();
    }
    if (hull.size() >= 3) {
      svg_shape back;
      back.subpaths = {hull};
      back.closed = {true};
      back.has_fill = true;
      back.fill = o.backdrop_colour;
      shapes->insert(shapes->begin(), back);
    }
  }
  art_bounds(*shapes, bx0, by0, bx1, by1);
  double w = *bx1 - *bx0, h = *by1 - *by0;
  for (const options::extra& e : o.extras) {
    std::vector<svg_shape> all, more;
    if (!read_one(e.path, {}, &all)) return false;
    for (size_t k = 0; k < all.size(); k++)
      if (e.only.empty() || std::find(e.only.begin(), e.only.end(), static_cast<int>(k)) != e.only.end())
        more.push_back(all[k]);
    double ex0, ey0, ex1, ey1;
    art_bounds(more, &ex0, &ey0, &ex1, &ey1);
    transform_shapes(&more, (ex0 + ex1) / 2, (ey0 + ey1) / 2, e.h * h / (ey1 - ey0), e.rot, *bx0 + e.cx * w,
                     *by0 + e.cy * h);
    if (e.under) shapes->insert(shapes->begin(), more.begin(), more.end());
    else shapes->insert(shapes->end(), more.begin(), more.end());
  }
  for (svg_shape& sh : *shapes) {
    auto f = o.recolour.find(sh.fill);
    if (f != o.recolour.end()) sh.fill = f->second;
    auto k = o.recolour.find(sh.stroke);
    if (k != o.recolour.end()) sh.stroke = k->second;
  }
  art_bounds(*shapes, bx0, by0, bx1, by1);
  if (o.rotate != 0) {
    transform_shapes(shapes, (*bx0 + *bx1) / 2, (*by0 + *by1) / 2, 1, o.rotate, (*bx0 + *bx1) / 2, (*by0 + *by1) / 2);
    art_bounds(*shapes, bx0, by0, bx1, by1);
  }
  return true;
}

// Maps art coordinates into the frame: uniform scale into the box, y turned up for CGM when flip is set.
struct placement {
  double s, ox, oy;
  bool flip;
  double frame;
  ipt map(svg_point p) const {
    double x = ox + p.x * s, y = oy + p.y * s;
    if (flip) y = frame - y;
    return {static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y))};
  }
};

placement place(const box& b, double bx0, double by0, double bx1, double by1, double fw, double fh, double fx,
                double fy, bool flip) {
  double w = bx1 - bx0, h = by1 - by0;
  double s = std::min(b.w * fw / w, b.h * fh / h);
  placement p;
  p.s = s;
  p.ox = fx + b.cx * fw - (bx0 + w / 2) * s;
  p.oy = fy + b.cy * fh - (by0 + h / 2) * s;
  p.flip = flip;
  p.frame = kFrame;
  return p;
}

// ---- colours ----

struct cluster {
  double r, g, b, w;
  bool fixed;
};

double dist2(const cluster& a, const cluster& b) {
  double dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return 2 * dr * dr + 4 * dg * dg + 3 * db * db;
}

uint32_t rgb_of(const cluster& c) {
  auto q = [](double v) { return static_cast<uint32_t>(std::lround(std::fmin(255.0, std::fmax(0.0, v)))); };
  return (q(c.r) << 16) | (q(c.g) << 8) | q(c.b);
}

// Reduces the colours (with their weights) to at most `limit`, keeping the fixed ones first and unchanged;
// returns the final table and each input colour's slot in it.
std::vector<uint32_t> reduce_colours(const std::vector<uint32_t>& cols, const std::vector<double>& weights,
                                     const std::vector<uint32_t>& fixed, int limit, std::vector<int>* slot_of) {
  std::vector<cluster> cl;
  for (uint32_t f : fixed) cl.push_back({double((f >> 16) & 255), double((f >> 8) & 255), double(f & 255), 1e-9, true});
  std::vector<int> owner(cols.size());
  for (size_t i = 0; i < cols.size(); i++) {
    uint32_t c = cols[i];
    cluster k{double((c >> 16) & 255), double((c >> 8) & 255), double(c & 255), std::max(weights[i], 1e-6), false};
    // a colour already in the table joins it
    int same = -1;
    for (size_t j = 0; j < cl.size(); j++)
      if (dist2(cl[j], k) < 1) same = static_cast<int>(j);
    if (same >= 0) {
      owner[i] = same;
      cl[same].w += k.w;
    } else {
      owner[i] = static_cast<int>(cl.size());
      cl.push_back(k);
    }
  }
  std::vector<int> alive(cl.size(), 1);
  int count = static_cast<int>(cl.size());
  std::vector<int> parent(cl.size());
  for (size_t i = 0; i < cl.size(); i++) parent[i] = static_cast<int>(i);
  while (count > limit) {
    double best = 1e300;
    int bi = -1, bj = -1;
    for (size_t i = 0; i < cl.size(); i++) {
      if (!alive[i]) continue;
      for (size_t j = i + 1; j < cl.size(); j++) {
        if (!alive[j] || (cl[i].fixed && cl[j].fixed)) continue;
        double c = cl[i].w * cl[j].w / (cl[i].w + cl[j].w) * dist2(cl[i], cl[j]);
        if (c < best) {
          best = c;
          bi = static_cast<int>(i);
          bj = static_cast<int>(j);
        }
      }
    }
    if (bi < 0) break;
    cluster& a = cl[bi];
    cluster& b = cl[bj];
    if (b.fixed) std::swap(bi, bj);
    cluster& keep = cl[bi];
    cluster& gone = cl[bj];
    if (!keep.fixed) {
      double w = a.w + b.w;
      keep = {(a.r * a.w + b.r * b.w) / w, (a.g * a.w + b.g * b.w) / w, (a.b * a.w + b.b * b.w) / w, w, false};
    } else {
      keep.w += gone.w;
    }
    alive[bj] = 0;
    parent[bj] = bi;
    count--;
  }
  std::vector<int> slot(cl.size(), -1);
  std::vector<uint32_t> table;
  for (size_t i = 0; i < cl.size(); i++)
    if (alive[i]) {
      slot[i] = static_cast<int>(table.size()) + 1;
      table.push_back(rgb_of(cl[i]));
    }
  slot_of->resize(cols.size());
  for (size_t i = 0; i < cols.size(); i++) {
    int k = owner[i];
    while (!alive[k]) k = parent[k];
    (*slot_of)[i] = slot[k];
  }
  return table;
}

// ---- picture building ----

struct picture {
  std::vector<uint32_t> table;  // slot k at index k - 1
  std::vector<prim> prims;      // colour = slot
};

// Turns one filled shape into simple polygons that the demo's ear clipping fills exactly.
// With fill_holes the holes come out as polygons of their own (flagged in *is_hole), drawn over their
// container in the hole colour, instead of being bridged into it.
void fill_polygons(const std::vector<ring>& subs, bool evenodd, bool fill_holes, std::vector<ring>* out,
                   std::vector<bool>* is_hole, int* lost) {
  size_t n = subs.size();
  std::vector<int> depth(n, 0), parent(n, -1);
  std::vector<double> area(n);
  for (size_t i = 0; i < n; i++) area[i] = std::fabs(static_cast<double>(ring_area2(subs[i])));
  for (size_t i = 0; i < n; i++) {
    for (size_t j = 0; j < n; j++) {
      if (i == j || area[j] <= area[i]) continue;
      int inside = 0, total = 0;
      for (size_t k = 0; k < subs[i].size(); k += std::max<size_t>(1, subs[i].size() / 7)) {
        total++;
        if (ring_contains(subs[j], subs[i][k].x + 0.25, subs[i][k].y + 0.25)) inside++;
      }
      if (inside * 2 > total) {
        depth[i]++;
        if (parent[i] < 0 || area[j] < area[parent[i]]) parent[i] = static_cast<int>(j);
      }
    }
  }
  int maxdepth = 0;
  for (size_t i = 0; i < n; i++) maxdepth = std::max(maxdepth, depth[i]);
  for (int level = 0; level <= maxdepth; level++)
  for (size_t i = 0; i < n; i++) {
    if (depth[i] != level) continue;
    bool hole = depth[i] % 2 == 1;
    if (!evenodd && hole && parent[i] >= 0) {
      // with the non-zero rule a ring turning the same way as its container adds to it rather than cutting
      bool same = (ring_area2(subs[i]) > 0) == (ring_area2(subs[parent[i]]) > 0);
      if (same) hole = false;
    }
    if (hole && fill_holes && !ring_self_crossing(subs[i])) {
      bool exact;
      if (earclip_triangles(subs[i], &exact) == static_cast<int32_t>(subs[i].size()) - 2 && exact &&
          subs[i].size() <= 490) {
        out->push_back(subs[i]);
        is_hole->push_back(true);
      } else {
        (*lost)++;
      }
    }
    if (hole) continue;
    std::vector<ring> holes;
    for (size_t j = 0; j < n; j++) {
      if (parent[j] != static_cast<int>(i) || depth[j] != depth[i] + 1) continue;
      bool h = true;
      if (!evenodd) h = (ring_area2(subs[j]) > 0) != (ring_area2(subs[i]) > 0);
      if (h && !fill_holes && !ring_self_crossing(subs[j])) holes.push_back(subs[j]);
    }
    std::vector<ring> pieces = ring_split_crossings(subs[i]);
    for (ring& piece : pieces) {
      std::vector<ring> mine;
      for (const ring& h : holes)
        if (ring_contains(piece, h[0].x + 0.25, h[0].y + 0.25)) mine.push_back(h);
      ring r = mine.empty() ? piece : bridge_holes(piece, mine, lost);
      bool exact;
      int32_t t = earclip_triangles(r, &exact);
      if (t == static_cast<int32_t>(r.size()) - 2 && exact && r.size() <= 490) {
        out->push_back(r);
        is_hole->push_back(false);
      } else {
        (*lost)++;
      }
    }
  }
}

bool build_picture(const std::vector<svg_shape>& shapes, const placement& pl, const options& o, double tol,
                   picture* pic, int* triangles, int* lost) {
  struct raw {
    bool fill;
    uint32_t rgb;
    ring pts;
    bool closed;
    double weight;
  };
  std::vector<raw> raws;
  *lost = 0;
  for (const svg_shape& s : shapes) {
    std::vector<ring> subs;
    for (const auto& sp : s.subpaths) {
      ring r;
      for (const svg_point& p : sp) r.push_back(pl.map(p));
      subs.push_back(r);
    }
    if (s.has_fill && s.fill_opacity >= o.min_opacity) {
      std::vector<ring> simple;
      for (const ring& r : subs) {
        ring q = ring_simplify(r, tol);
        if (q.size() >= 3 && std::fabs(static_cast<double>(ring_area2(q))) > 2 * tol * tol) simple.push_back(q);
      }
      std::vector<ring> polys;
      std::vector<bool> holes;
      fill_polygons(simple, s.evenodd, o.fill_holes, &polys, &holes, lost);
      for (size_t k = 0; k < polys.size(); k++) {
        double w = std::fabs(static_cast<double>(ring_area2(polys[k])));
        raws.push_back({true, holes[k] ? o.hole_colour : s.fill, polys[k], true, w});
      }
    }
    if (s.has_stroke && o.stroke_dots > 0 && s.stroke_opacity >= o.min_opacity && s.stroke_width * pl.s > 8) {
      for (size_t k = 0; k < subs.size(); k++) {
        ring q;
        for (const ipt& p : subs[k])
          if (q.empty() || !(q.back() == p)) q.push_back(p);
        if (s.closed[k] && q.size() > 1 && !(q.back() == q.front())) q.push_back(q.front());
        if (q.size() < 2) continue;
        ring simple = chain_simplify(q, tol);
        if (simple.size() < 2) continue;
        double len = 0;
        for (size_t i = 1; i < simple.size(); i++)
          len += std::hypot(simple[i].x - simple[i - 1].x, simple[i].y - simple[i - 1].y);
        if (len < 6 * tol) continue;
        if (simple.size() > 480) simple.resize(480);
        raws.push_back({false, s.stroke, simple, s.closed[k], len * s.stroke_width * pl.s});
      }
    }
  }
  *triangles = 0;
  for (const raw& r : raws)
    if (r.fill) *triangles += static_cast<int>(r.pts.size()) - 2;
  // colours
  std::vector<uint32_t> cols;
  std::vector<double> weights;
  std::map<uint32_t, size_t> index;
  for (const raw& r : raws) {
    auto it = index.find(r.rgb);
    if (it == index.end()) {
      index[r.rgb] = cols.size();
      cols.push_back(r.rgb);
      weights.push_back(r.weight);
    } else {
      weights[it->second] += r.weight;
    }
  }
  std::vector<int> slot_of;
  pic->table = reduce_colours(cols, weights, o.reserve, o.colours, &slot_of);
  pic->prims.clear();
  for (const raw& r : raws) {
    prim p;
    p.fill = r.fill;
    p.colour = slot_of[index[r.rgb]];
    p.pts = r.pts;
    p.width = o.stroke_dots;
    pic->prims.push_back(p);
  }
  return true;
}

void write_points(std::FILE* f, const ring& pts) {
  int col = 0;
  for (size_t i = 0; i < pts.size(); i++) {
    int len = std::fprintf(f, "%s(%d,%d)", i == 0 ? "" : " ", pts[i].x, pts[i].y);
    col += len;
    if (col > 100 && i + 1 < pts.size()) {
      std::fprintf(f, "\n ");
      col = 0;
    }
  }
  std::fprintf(f, ";\n");
}

// Writes the picture: one colour table, an invisible frame that fixes the picture's box, then the shapes.
// With dark_slot above 0 every fill takes that slot and gains an edge in its own colour, or in edge_slot
// when that is above 0.
bool write_cgm(const std::string& path, const std::string& name, const picture& pic, int dark_slot,
               int edge_slot = 0) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  // the header other readers want: integer coordinates in the 0..kFrame square, indexed colours
  std::fprintf(f, "BEGMF \"%s\";\nmfversion 1;\nmfdesc \"Jive Rocket picture\";\nvdctype integer;\n", name.c_str());
  std::fprintf(f, "BEGPIC \"%s\";\nvdcext (0,0) (%d,%d);\ncolrmode indexed;\n", name.c_str(), kFrame, kFrame);
  std::fprintf(f, "colrtable 1\n");
  for (size_t i = 0; i < pic.table.size(); i++) {
    uint32_t c = pic.table[i];
    std::fprintf(f, " %u %u %u%s\n", (c >> 16) & 255, (c >> 8) & 255, c & 255, i + 1 == pic.table.size() ? ";" : "");
  }
  std::fprintf(f, "BEGPICBODY;\n");
  std::fprintf(f, "intstyle EMPTY;\nedgevis OFF;\npolygon (0,0) (%d,0) (%d,%d) (0,%d);\n", kFrame, kFrame, kFrame, kFrame);
  std::fprintf(f, "intstyle SOLID;\n");
  int cur_fill = -1, cur_line = -1, cur_width = -1, cur_edge = 0;
  for (const prim& p : pic.prims) {
    if (p.fill) {
      int fill = dark_slot > 0 ? dark_slot : p.colour;
      int edge = dark_slot > 0 ? 1 : 0;
      if (fill != cur_fill) std::fprintf(f, "fillcolr %d;\n", cur_fill = fill);
      if (edge != cur_edge) std::fprintf(f, "edgevis %s;\n", (cur_edge = edge) ? "ON" : "OFF");
      if (edge) {
        int edge_colour = edge_slot > 0 ? edge_slot : p.colour;
        if (edge_colour != cur_line) std::fprintf(f, "linecolr %d;\n", cur_line = edge_colour);
        if (cur_width != 1) std::fprintf(f, "linewidth %d;\n", 15 * (cur_width = 1));
        ring closed = p.pts;
        closed.push_back(closed[0]);
        std::fprintf(f, "polygon ");
        write_points(f, closed);
      } else {
        std::fprintf(f, "polygon ");
        write_points(f, p.pts);
      }
    } else {
      if (p.colour != cur_line) std::fprintf(f, "linecolr %d;\n", cur_line = p.colour);
      if (p.width != cur_width) std::fprintf(f, "linewidth %d;\n", 15 * (cur_width = p.width));
      std::fprintf(f, "line ");
      write_points(f, p.pts);
    }
  }
  std::fprintf(f, "ENDPIC;\nENDMF;\n");
  return std::fclose(f) == 0;
}

// Reads a written picture back through the demo's own loader: every filled polygon must come out with
// its triangles, or the demo would show it as a bare outline or not at all.
// The pictures read back stay reachable, as the demo keeps its own (the loader frees nothing).
cgm_picture* read_back[4];
int read_back_count;

bool fills_load(const std::string& path) {
  cgm_picture* p = cgm_load(path.c_str());
  if (read_back_count < 4) read_back[read_back_count++] = p;
  if (!p) {
    std::fprintf(stderr, "svg2cgm: %s: the loader does not read it\n", path.c_str());
    return false;
  }
  int index = 0;
  for (const cgm_prim* q = p->prims; q; q = q->next, index++)
    if ((q->flags & 2) && q->nvert >= 3 && q->ntri == 0) {
      std::fprintf(stderr, "svg2cgm: %s: polygon %d (%d points) loses its fill in the loader\n", path.c_str(),
                   index, q->nvert);
      return false;
    }
  return true;
}

// A quick look: the frame scaled to 256x256, fills as the loader cuts them, outlines one pixel wide.
void write_preview(const std::string& path, const picture& pic) {
  const int S = 256;
  std::vector<uint32_t> img(S * S, 0xffffff);
  auto tx = [&](int32_t v) { return v * (S - 1) / static_cast<double>(kFrame); };
  auto ty = [&](int32_t v) { return (kFrame - v) * (S - 1) / static_cast<double>(kFrame); };
  for (const prim& p : pic.prims) {
    uint32_t c = pic.table[p.colour - 1];
    if (p.fill) {
      // scan-convert the polygon by even-odd rows: the ear clipping is proven exact, so the polygon's own
      // area is what the demo fills
      for (int y = 0; y < S; y++) {
        double yy = y + 0.5;
        std::vector<double> xs;
        size_t n = p.pts.size();
        for (size_t i = 0; i < n; i++) {
          double x0 = tx(p.pts[i].x), y0 = ty(p.pts[i].y), x1 = tx(p.pts[(i + 1) % n].x), y1 = ty(p.pts[(i + 1) % n].y);
          if ((y0 > yy) != (y1 > yy)) xs.push_back(x0 + (yy - y0) * (x1 - x0) / (y1 - y0));
        }
        std::sort(xs.begin(), xs.end());
        for (size_t i = 0; i + 1 < xs.size(); i += 2)
          for (int x = std::max(0, static_cast<int>(std::lround(xs[i]))); x < std::min(S, static_cast<int>(std::lround(xs[i + 1]))); x++)
            img[y * S + x] = c;
      }
    } else {
      for (size_t i = 1; i < p.pts.size(); i++) {
        double x0 = tx(p.pts[i - 1].x), y0 = ty(p.pts[i - 1].y), x1 = tx(p.pts[i].x), y1 = ty(p.pts[i].y);
        int steps = static_cast<int>(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0))) + 1;
        for (int k = 0; k <= steps; k++) {
          int x = static_cast<int>(std::lround(x0 + (x1 - x0) * k / steps)), y = static_cast<int>(std::lround(y0 + (y1 - y0) * k / steps));
          if (x >= 0 && x < S && y >= 0 && y < S) img[y * S + x] = c;
        }
      }
    }
  }
  std::vector<uint8_t> rgb;
  rgb.reserve(img.size() * 3);
  for (uint32_t c : img) rgb.insert(rgb.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
  jr_write_ppm(path, rgb.data(), S, S);
}

std::string base_name(const std::string& path) {
  size_t s = path.find_last_of('/');
  std::string b = s == std::string::npos ? path : path.substr(s + 1);
  size_t d = b.find('.');
  return d == std::string::npos ? b : b.substr(0, d);
}

int run_picture(const std::string& in, const std::string& out, const options& o) {
  std::vector<svg_shape> shapes;
  double bx0, by0, bx1, by1;
  if (!read_art(in, o, &shapes, &bx0, &by0, &bx1, &by1)) {
    std::fprintf(stderr, "svg2cgm: cannot read %s\n", in.c_str());
    return 1;
  }
  placement pl = place(o.b, bx0, by0, bx1, by1, kFrame, kFrame, 0, 0, true);
  options oo = o;
  int extra = o.dark.empty() ? 0 : (o.dark_edge_set ? 2 : 1);
  oo.colours = o.colours - extra;
  picture pic;
  int tris = 0, lost = 0;
  double tol = 4;
  for (int tries = 0; tries < 60; tries++) {
    build_picture(shapes, pl, oo, tol, &pic, &tris, &lost);
    if (tris <= o.budget) break;
    tol *= 1.15;
  }
  if (tris > o.budget) {
    std::fprintf(stderr, "svg2cgm: %s stays above its budget (%d triangles)\n", in.c_str(), tris);
    return 1;
  }
  int dark_slot = 0, edge_slot = 0;
  if (extra == 2) {
    pic.table.push_back(o.dark_edge);
    edge_slot = static_cast<int>(pic.table.size());
  }
  if (extra) {
    pic.table.push_back(0x0c0818);
    dark_slot = static_cast<int>(pic.table.size());
  }
  std::string name = base_name(out);
  if (!write_cgm(out, name, pic, 0) || !fills_load(out)) return 1;
  if (!o.dark.empty() && (!write_cgm(o.dark, base_name(o.dark), pic, dark_slot, edge_slot) || !fills_load(o.dark)))
    return 1;
  if (!o.preview.empty()) write_preview(o.preview, pic);
  std::fprintf(stderr, "%s: %zu primitives, %d triangles, %zu colours, tolerance %.1f, %d pieces lost\n",
               name.c_str(), pic.prims.size(), tris, pic.table.size(), tol, lost);
  return 0;
}

// ---- line drawings ----

int run_drawing(const std::string& in, const std::string& out, const options& o) {
  std::vector<svg_shape> shapes;
  double bx0, by0, bx1, by1;
  if (!read_art(in, o, &shapes, &bx0, &by0, &bx1, &by1)) {
    std::fprintf(stderr, "svg2cgm: cannot read %s\n", in.c_str());
    return 1;
  }
  // the visible area in file units: x 0..2559, y 208..1807
  placement pl = place(o.b, bx0, by0, bx1, by1, 2560, 1600, 0, 208, false);
  struct stroke {
    std::vector<svg_point> pts;
    double len, miny, minx, area;
  };
  std::vector<stroke> strokes;
  std::vector<std::vector<svg_point>> seen;
  for (const svg_shape& s : shapes) {
    for (size_t k = 0; k < s.subpaths.size(); k++) {
      std::vector<svg_point> p;
      for (const svg_point& q : s.subpaths[k]) {
        ipt m = pl.map(q);
        svg_point v{static_cast<double>(m.x), static_cast<double>(m.y)};
        if (p.empty() || std::hypot(v.x - p.back().x, v.y - p.back().y) > 0.5) p.push_back(v);
      }
      if (s.closed[k] && p.size() > 2) p.push_back(p[0]);
      if (p.size() < 2) continue;
      bool dup = false;
      for (const auto& d : seen)
        if (d.size() == p.size() && std::hypot(d[0].x - p[0].x, d[0].y - p[0].y) < 1 &&
            std::hypot(d.back().x - p.back().x, d.back().y - p.back().y) < 1)
          dup = true;
      if (dup) continue;
      seen.push_back(p);
      stroke st{p, 0, 1e300, 1e300, 0};
      double maxx = -1e300, maxy = -1e300;
      for (size_t i = 0; i < p.size(); i++) {
        if (i) st.len += std::hypot(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y);
        st.miny = std::min(st.miny, p[i].y);
        st.minx = std::min(st.minx, p[i].x);
        maxx = std::max(maxx, p[i].x);
        maxy = std::max(maxy, p[i].y);
      }
      st.area = (maxx - st.minx) * (maxy - st.miny);
      if (st.len >= std::max(o.min_length, 4.0)) strokes.push_back(st);
    }
  }
  // curly hair of our own: small loops on a jittered grid inside one shape and outside another
  if (o.curls_in >= 0 && o.curls_in < static_cast<int>(shapes.size()) && o.curls_out < static_cast<int>(shapes.size())) {
    auto outline = [&](int k) {
      std::vector<svg_point> r;
      if (k < 0) return r;
      for (const svg_point& q : shapes[static_cast<size_t>(k)].subpaths[0]) {
        ipt m = pl.map(q);
        r.push_back({static_cast<double>(m.x), static_cast<double>(m.y)});
      }
      return r;
    };
    auto inside = [](const std::vector<svg_point>& r, double x, double y) {
      bool in = false;
      for (size_t i = 0, j = r.size() - 1; i < r.size(); j = i++)
        if ((r[i].y > y) != (r[j].y > y) && x < (r[j].x - r[i].x) * (y - r[i].y) / (r[j].y - r[i].y) + r[i].x) in = !in;
      return in;
    };
    std::vector<svg_point> in = outline(o.curls_in), out = outline(o.curls_out);
    uint32_t seed = 12345;
    auto rnd = [&]() {
      seed = seed * 1103515245u + 12345u;
      return static_cast<double>((seed >> 8) & 0xffff) / 65536.0;
    };
    double g = o.curl_size;
    for (double y = 208; y < 1808; y += g * 0.8) {
      for (double x = 0; x < 2560; x += g) {
        double cx = x + (rnd() - 0.5) * g * 0.6, cy = y + (rnd() - 0.5) * g * 0.5;
        double r = g * (0.32 + 0.12 * rnd());
        if (!inside(in, cx, cy) || (!out.empty() && inside(out, cx, cy))) continue;
        if (cx - r < 0 || cx + r > 2559 || cy - r < 208 || cy + r > 1807) continue;
        // a loop and a quarter, opening out from its centre
        std::vector<svg_point> p;
        double a0 = rnd() * 2 * M_PI;
        for (int k = 0; k <= 24; k++) {
          double t = a0 + k * 2.5 * M_PI / 24, rr = r * (0.25 + 0.75 * k / 24.0);
          p.push_back({cx + rr * std::cos(t), cy + rr * std::sin(t)});
        }
        stroke st{p, 0, 1e300, 1e300, 0};
        for (size_t i = 0; i < p.size(); i++) {
          if (i) st.len += std::hypot(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y);
          st.miny = std::min(st.miny, p[i].y);
          st.minx = std::min(st.minx, p[i].x);
        }
        strokes.push_back(st);
      }
    }
  }
  // at most 1000 strokes: the shortest go first
  if (strokes.size() > 990) {
    std::stable_sort(strokes.begin(), strokes.end(), [](const stroke& a, const stroke& b) { return a.len > b.len; });
    strokes.resize(990);
  }
  // order: the few longest strokes (the outline) from the top down, then the rest in bands from the top,
  // left to right within a band
  std::vector<size_t> idx(strokes.size());
  for (size_t i = 0; i < idx.size(); i++) idx[i] = i;
  std::stable_sort(idx.begin(), idx.end(), [&](size_t a, size_t b) { return strokes[a].len > strokes[b].len; });
  size_t nlead = std::max<size_t>(1, strokes.size() / 20);
  std::vector<size_t> lead(idx.begin(), idx.begin() + static_cast<std::ptrdiff_t>(std::min(nlead, idx.size())));
  std::vector<size_t> rest(idx.begin() + static_cast<std::ptrdiff_t>(std::min(nlead, idx.size())), idx.end());
  std::stable_sort(lead.begin(), lead.end(), [&](size_t a, size_t b) { return strokes[a].miny < strokes[b].miny; });
  auto band = [&](size_t i) { return static_cast<int>(strokes[i].miny / 160); };
  std::stable_sort(rest.begin(), rest.end(), [&](size_t a, size_t b) {
    if (band(a) != band(b)) return band(a) < band(b);
    return strokes[a].minx < strokes[b].minx;
  });
  std::vector<size_t> order = lead;
  order.insert(order.end(), rest.begin(), rest.end());
  double total = 0;
  for (const stroke& s : strokes) total += s.len;
  // one step length for the whole drawing, so the pen moves evenly; tuned to land on the segment count
  double step = total / o.segments;
  std::vector<std::vector<ipt>> outp;
  for (int iter = 0; iter < 40; iter++) {
    outp.clear();
    long segs = 0;
    for (size_t oi : order) {
      const stroke& s = strokes[oi];
      double want = std::round(s.len / step);
      int n = !(want > 1) ? 1 : (want > 100000 ? 100000 : static_cast<int>(want));
      std::vector<ipt> r;
      size_t seg = 1;
      double acc = 0;
      for (int k = 0; k <= n; k++) {
        double target = s.len * k / n;
        while (seg + 1 < s.pts.size() &&
               acc + std::hypot(s.pts[seg].x - s.pts[seg - 1].x, s.pts[seg].y - s.pts[seg - 1].y) < target) {
          acc += std::hypot(s.pts[seg].x - s.pts[seg - 1].x, s.pts[seg].y - s.pts[seg - 1].y);
          seg++;
        }
        double l = std::hypot(s.pts[seg].x - s.pts[seg - 1].x, s.pts[seg].y - s.pts[seg - 1].y);
        double t = l > 0 ? std::fmin(1.0, std::fmax(0.0, (target - acc) / l)) : 0;
        ipt q{static_cast<int32_t>(std::lround(s.pts[seg - 1].x + t * (s.pts[seg].x - s.pts[seg - 1].x))),
              static_cast<int32_t>(std::lround(s.pts[seg - 1].y + t * (s.pts[seg].y - s.pts[seg - 1].y)))};
        q.x = std::min(2559, std::max(0, q.x));
        q.y = std::min(1807, std::max(208, q.y));
        if (r.empty() || !(r.back() == q)) r.push_back(q);
      }
      if (r.size() < 2) continue;
      segs += static_cast<long>(r.size()) - 1;
      outp.push_back(r);
    }
    double ratio = static_cast<double>(segs) / o.segments;
    if (std::fabs(ratio - 1) < 0.003) break;
    step *= ratio;
  }
  std::FILE* f = std::fopen(out.c_str(), "wb");
  if (!f) return 1;
  long segs = 0;
  for (const auto& r : outp) {
    std::fprintf(f, "%zu", r.size());
    for (size_t i = 0; i < r.size(); i++) std::fprintf(f, "%s%d %d", i % 8 == 0 ? "\n" : " ", r[i].x, r[i].y);
    std::fprintf(f, "\n");
    segs += static_cast<long>(r.size()) - 1;
  }
  std::fprintf(f, "-1\n");
  std::fclose(f);
  if (!o.preview.empty()) {
    // each file unit is an eighth of a pixel; the visible area starts at y 208
    std::vector<unsigned char> img(320 * 200 * 3, 0);
    for (size_t i = 0; i < img.size(); i += 3) img[i] = 110, img[i + 1] = 200, img[i + 2] = 150;
    for (const auto& r : outp)
      for (size_t i = 1; i < r.size(); i++) {
        double x0 = r[i - 1].x / 8.0, y0 = (r[i - 1].y - 208) / 8.0, x1 = r[i].x / 8.0, y1 = (r[i].y - 208) / 8.0;
        int steps = static_cast<int>(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)) * 2) + 1;
        for (int k = 0; k <= steps; k++) {
          int x = static_cast<int>(x0 + (x1 - x0) * k / steps), y = static_cast<int>(y0 + (y1 - y0) * k / steps);
          for (int dy = 0; dy < 2; dy++)
            if (x >= 0 && x < 320 && y + dy >= 0 && y + dy < 200) {
              unsigned char* p = &img[((y + dy) * 320 + x) * 3];
              p[0] = 30, p[1] = 64, p[2] = 50;
            }
        }
      }
    jr_write_ppm(o.preview, img.data(), 320, 200);
  }
  std::fprintf(stderr, "%s: %zu strokes, %ld segments\n", base_name(out).c_str(), outp.size(), segs);
  return 0;
}

// ---- stars ----

// The star colours sit in slots 1..4 of the fish and disco pictures too, so the star field shows the same
// stars in both of its scenes.
const uint32_t kStarColours[4] = {0xffcc00, 0xff6a00, 0xff2d9b, 0x2a2aa8};

int run_stars(const std::string& out1, const std::string& out2) {
  struct design {
    int points;
    double inner;
    int fill, centre, edge;
    double twist;
  };
  const design designs[2] = {{5, 0.45, 1, 2, 4, 0.0}, {4, 0.24, 3, 1, 4, 0.0}};
  const std::string outs[2] = {out1, out2};
  for (int d = 0; d < 2; d++) {
    const design& ds = designs[d];
    picture pic;
    pic.table.assign(kStarColours, kStarColours + 4);
    auto star = [&](double radius, double inner, double twist) {
      ring r;
      for (int k = 0; k < 2 * ds.points; k++) {
        double a = M_PI / 2 + twist + k * M_PI / ds.points;
        double rad = (k % 2 == 0 ? radius : radius * inner);
        r.push_back({static_cast<int32_t>(std::lround(5000 + rad * std::cos(a))),
                     static_cast<int32_t>(std::lround(5000 + rad * std::sin(a)))});
      }
      return r;
    };
    // the star leaves a margin in its frame, so that the nearest copies of the star field leave some sky
    ring outer = star(4200, ds.inner, ds.twist);
    ring inner = star(2200, ds.inner, ds.twist);
    prim p1{true, ds.fill, outer, 1};
    prim p2{true, ds.centre, inner, 1};
    ring edge = outer;
    edge.push_back(outer[0]);
    prim p3{false, ds.edge, edge, 2};
    pic.prims = {p1, p2, p3};
    for (const prim& p : pic.prims) {
      if (!p.fill) continue;
      bool exact;
      if (earclip_triangles(p.pts, &exact) != static_cast<int32_t>(p.pts.size()) - 2 || !exact) {
        std::fprintf(stderr, "svg2cgm: star %d does not fill\n", d + 1);
        return 1;
      }
    }
    if (!write_cgm(outs[d], base_name(outs[d]), pic, 0) || !fills_load(outs[d])) return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Converts SVG clip art into the demo's CGM pictures and line drawings, and draws the stars."};
  app.require_subcommand(1);
  options po, dro;
  std::string pic_in, pic_out, drw_in, drw_out, star1, star2, shapes_in;
  CLI::App* picture = app.add_subcommand("picture", "filled polygons and outlines, a colour table of at most 99");
  picture->add_option("IN.svg", pic_in)->required();
  picture->add_option("OUT.cgm", pic_out)->required();
  art_options(picture, &po);
  picture_options(picture, &po);
  CLI::App* drawing = app.add_subcommand("drawing", "the outlines as strokes of evenly spaced points");
  drawing->add_option("IN.svg", drw_in)->required();
  drawing->add_option("OUT.txt", drw_out)->required();
  art_options(drawing, &dro);
  drawing_options(drawing, &dro);
  CLI::App* stars = app.add_subcommand("stars", "the two star shapes of the star field");
  stars->add_option("OUT1.cgm", star1)->required();
  stars->add_option("OUT2.cgm", star2)->required();
  CLI::App* list = app.add_subcommand("shapes", "lists the shapes, to choose the numbers the options take");
  list->add_option("IN.svg", shapes_in)->required();
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return e.get_exit_code() == 0 ? 0 : 2;
  }
  if (*picture) return run_picture(pic_in, pic_out, po);
  if (*drawing) return run_drawing(drw_in, drw_out, dro);
  if (*stars) return run_stars(star1, star2);
  // lists the shapes with their sizes and paint, to choose --skip and --add-only numbers
  std::vector<svg_shape> v;
  if (!read_one(shapes_in, {}, &v)) return 1;
  for (size_t i = 0; i < v.size(); i++) {
    std::vector<svg_shape> one{v[i]};
    double x0, y0, x1, y1;
    art_bounds(one, &x0, &y0, &x1, &y1);
    std::printf("%zu: %.0fx%.0f at %.0f,%.0f fill %s%06x stroke %s%06x subpaths %zu\n", i, x1 - x0, y1 - y0, x0, y0,
                v[i].has_fill ? "#" : "none:", v[i].fill, v[i].has_stroke ? "#" : "none:", v[i].stroke,
                v[i].subpaths.size());
  }
  return 0;
}

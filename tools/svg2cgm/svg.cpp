// A small SVG reader on pugixml: the elements, paths, transforms and paint of plain clip art, flattened to
// point lists.
#include "svg.h"

#include <pugixml.hpp>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

namespace {

// Turns an SVG document into a flat list of painted shapes made of straight point lists. The XML
// tree is loaded, its ids are indexed, and then a recursive walk carries a transform and a style
// down by value, so children inherit from parents while siblings stay independent. Each drawable
// element fills a builder, which stores points already transformed and cuts curves into short
// lines, and emit pairs the result with its paint. Indexing must come before the walk, because a
// gradient or a reused element may be defined later in the document than the place that names it.
// Averaged gradient colours are cached in the reader for the whole run.
struct matrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  svg_point apply(svg_point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  matrix times(const matrix& o) const {  // this * o: o applies first
    matrix r;
    r.a = a * o.a + c * o.b;
    r.b = b * o.a + d * o.b;
    r.c = a * o.c + c * o.d;
    r.d = b * o.c + d * o.d;
    r.e = a * o.e + c * o.f + e;
    r.f = b * o.e + d * o.f + f;
    return r;
  }
  // One figure for a transform that may stretch unevenly: the square root of its area factor, so
  // scaling by 2 and 8 gives 4.
  double scale() const { return std::sqrt(std::fabs(a * d - b * c)); }
};

struct paint {
  bool none = false;
  bool set = false;
  uint32_t rgb = 0;
};

// The defaults are the SVG starting values: black fill, no stroke, width 1. Each element works on
// its own copy of its parent's style.
struct style {
  paint fill{false, true, 0};
  paint stroke{true, true, 0};
  double fill_opacity = 1, stroke_opacity = 1, opacity = 1, stroke_width = 1;
  bool evenodd = false;
  bool hidden = false;
};

std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// An element's name without its namespace prefix ("svg:path" is a path).
std::string local_name(pugi::xml_node n) {
  std::string name = n.name();
  size_t c = name.find(':');
  return c == std::string::npos ? name : name.substr(c + 1);
}

// An attribute's text, empty when the element has none.
std::string attr(pugi::xml_node n, const char* key) { return n.attribute(key).value(); }

// The table is built on the first call and kept; its keys are lower case, so the caller must lower
// the name before looking it up.
const std::map<std::string, uint32_t>& named_colours() {
  static const std::map<std::string, uint32_t> m = {
      {"black", 0x000000}, {"white", 0xffffff}, {"red", 0xff0000},     {"green", 0x008000},
      {"blue", 0x0000ff},  {"yellow", 0xffff00}, {"gray", 0x808080},   {"grey", 0x808080},
      {"orange", 0xffa500}, {"brown", 0xa52a2a}, {"pink", 0xffc0cb},   {"purple", 0x800080},
      {"silver", 0xc0c0c0}, {"navy", 0x000080},  {"maroon", 0x800000}, {"lime", 0x00ff00},
      {"gold", 0xffd700},  {"tan", 0xd2b48c},    {"darkgray", 0xa9a9a9}, {"lightgray", 0xd3d3d3},
      {"cyan", 0x00ffff},  {"magenta", 0xff00ff}, {"olive", 0x808000}, {"teal", 0x008080}};
  return m;
}

// Holds what one document's walk shares: the id index, the gradient cache, the flattening step and
// the caller's output list, which it does not own.
struct reader {
  std::map<std::string, pugi::xml_node> ids;
  std::map<std::string, uint32_t> gradient_colour;
  double flatness = 1;
  std::vector<svg_shape>* out = nullptr;

  void index_ids(pugi::xml_node n) {
    // When an id occurs twice, the later element in document order replaces the earlier one.
    if (pugi::xml_attribute id = n.attribute("id")) ids[id.value()] = n;
    for (pugi::xml_node k : n.children())
      if (k.type() == pugi::node_element) index_ids(k);
  }

  // Returns false and leaves *rgb alone for text it cannot read, which lets the caller keep an
  // inherited colour.
  static bool parse_colour(const std::string& v0, uint32_t* rgb) {
    std::string v = trim(v0);
    if (v.empty()) return false;
    if (v[0] == '#') {
      std::string h = v.substr(1);
      // The short form doubles each digit, so #fa0 becomes ffaa00.
      if (h.size() == 3) h = {h[0], h[0], h[1], h[1], h[2], h[2]};
      if (h.size() != 6) return false;
      *rgb = static_cast<uint32_t>(std::strtoul(h.c_str(), nullptr, 16)) & 0xffffffu;
      return true;
    }
    if (v.compare(0, 4, "rgb(") == 0) {
      double c[3] = {0, 0, 0};
      const char* p = v.c_str() + 4;
      for (int k = 0; k < 3; k++) {
        char* e;
        c[k] = std::strtod(p, &e);
        if (*e == '%') {
          c[k] *= 2.55;
          e++;
        }
        while (*e == ',' || *e == ' ') e++;
        p = e;
      }
      uint32_t r = 0;
      // Values are clamped to 0..255 and their fraction cut off: 50% comes to about 127.5 and is
      // stored as 127.
      for (int k = 0; k < 3; k++) r = (r << 8) | static_cast<uint32_t>(std::fmin(255.0, std::fmax(0.0, c[k])));
      *rgb = r;
      return true;
    }
    std::string low;
    for (char ch : v) low += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    auto it = named_colours().find(low);
    if (it == named_colours().end()) return false;
    *rgb = it->second;
    return true;
  }

  // A gradient paints with the average of its stops, following its href chain for stops it inherits.
  bool gradient(const std::string& id, uint32_t* rgb, int depth = 0) {
    auto cached = gradient_colour.find(id);
    if (cached != gradient_colour.end()) {
      *rgb = cached->second;
      return true;
    }
    auto it = ids.find(id);
    // The depth limit ends a chain of references that leads back to itself.
    if (it == ids.end() || depth > 8) return false;
    pugi::xml_node g = it->second;
    double sum[3] = {0, 0, 0};
    int count = 0;
    for (pugi::xml_node k : g.children()) {
      if (k.type() != pugi::node_element || local_name(k) != "stop") continue;
      std::string col = attr(k, "stop-color");
      std::string st = attr(k, "style");
      size_t p = st.find("stop-color:");
      // A colour in the style text replaces the attribute's. The 11 is the length of
      // "stop-color:", and a missing semicolon means the value runs to the end.
      if (p != std::string::npos) col = st.substr(p + 11, st.find(';', p) == std::string::npos ? std::string::npos
                                                                                           : st.find(';', p) - p - 11);
      uint32_t c;
      // An unreadable stop is left out of the count as well as the sum, so it does not darken the
      // average.
      if (!parse_colour(col, &c)) continue;
      sum[0] += (c >> 16) & 255;
      sum[1] += (c >> 8) & 255;
      sum[2] += c & 255;
      count++;
    }
    if (count == 0) {
      std::string href = g.attribute("xlink:href") ? attr(g, "xlink:href") : attr(g, "href");
      if (href.size() > 1 && href[0] == '#' && gradient(href.substr(1), rgb, depth + 1)) {
        // The inherited colour is stored under this id too, so the chain is followed once.
        gradient_colour[id] = *rgb;
        return true;
      }
      return false;
    }
    uint32_t r = 0;
    // Each channel is rounded to nearest: a red and a blue stop give 127.5 for those two channels,
    // which become 128, or 0x800080. Stop positions play no part.
    for (int k = 0; k < 3; k++) r = (r << 8) | static_cast<uint32_t>(sum[k] / count + 0.5);
    gradient_colour[id] = r;
    *rgb = r;
    return true;
  }

  void set_paint(paint* p, const std::string& v0) {
    std::string v = trim(v0);
    if (v == "none") {
      *p = {true, true, 0};
    } else if (v.compare(0, 4, "url(") == 0) {
      size_t h = v.find('#'), e = v.find(')');
      uint32_t c;
      // A reference that yields no colour turns the paint off instead of keeping the inherited
      // one.
      if (h != std::string::npos && e != std::string::npos && gradient(v.substr(h + 1, e - h - 1), &c))
        *p = {false, true, c};
      else
        *p = {true, true, 0};
    } else {
      uint32_t c;
      // A word that is not a known colour leaves the inherited paint as it was.
      if (parse_colour(v, &c)) *p = {false, true, c};
    }
  }

  // Most properties replace the inherited value, but opacity multiplies it, because a group's
  // opacity must reach its children: 0.5 inside 0.5 gives 0.25. Unknown keys are ignored.
  void set_property(style* st, const std::string& key, const std::string& v) {
    if (key == "fill") set_paint(&st->fill, v);
    else if (key == "stroke") set_paint(&st->stroke, v);
    else if (key == "fill-opacity") st->fill_opacity = std::atof(v.c_str());
    else if (key == "stroke-opacity") st->stroke_opacity = std::atof(v.c_str());
    else if (key == "opacity") st->opacity *= std::atof(v.c_str());
    else if (key == "stroke-width") st->stroke_width = std::atof(v.c_str());
    else if (key == "fill-rule") st->evenodd = trim(v) == "evenodd";
    else if (key == "display") st->hidden = st->hidden || trim(v) == "none";
    else if (key == "visibility") st->hidden = trim(v) == "hidden";
  }

  void apply_style(style* st, pugi::xml_node n) {
    static const char* keys[] = {"fill", "stroke", "fill-opacity", "stroke-opacity", "opacity",
                                 "stroke-width", "fill-rule", "display", "visibility"};
    // Attributes are applied before the style text, so a fill given in both places ends up with
    // the style's value.
    for (const char* k : keys) {
      if (pugi::xml_attribute a = n.attribute(k)) set_property(st, k, a.value());
    }
    pugi::xml_attribute style_attr = n.attribute("style");
    if (!style_attr) return;
    std::stringstream ss(style_attr.value());
    std::string item;
    while (std::getline(ss, item, ';')) {
      // The split is at the first colon, so a value may contain further colons.
      size_t c = item.find(':');
      if (c == std::string::npos) continue;
      set_property(st, trim(item.substr(0, c)), trim(item.substr(c + 1)));
    }
  }

  // Collects numbers up to one of the end characters and leaves p on it, or on the terminator.
  // Whatever is not a number acts as a separator, so "10-5" reads as 10 and -5.
  static std::vector<double> numbers(const char*& p, const char* end_names) {
    std::vector<double> v;
    while (*p && !std::strchr(end_names, *p)) {
      if (*p == '-' || *p == '+' || *p == '.' || std::isdigit(static_cast<unsigned char>(*p))) {
        char* e;
        v.push_back(std::strtod(p, &e));
        // A lone sign or dot converts to nothing; stepping over it keeps the loop from standing
        // still.
        if (e == p) {
          p++;
          continue;
        }
        p = e;
      } else {
        p++;
      }
    }
    return v;
  }

  // Functions are multiplied in the order written, which makes the rightmost one act on a point
  // first. A name that is unknown or has too few numbers contributes the identity.
  static matrix parse_transform(const std::string& t) {
    matrix m;
    const char* p = t.c_str();
    while (*p) {
      while (*p && !std::isalpha(static_cast<unsigned char>(*p))) p++;
      const char* name = p;
      while (*p && std::isalpha(static_cast<unsigned char>(*p))) p++;
      std::string fn(name, p);
      if (fn.empty()) break;
      while (*p && *p != '(') p++;
      if (!*p) break;
      p++;
      std::vector<double> a = numbers(p, ")");
      // numbers stops on the closing bracket, which must be passed before the next name is looked
      // for.
      if (*p) p++;
      matrix o;
      if (fn == "matrix" && a.size() >= 6) {
        o = {a[0], a[1], a[2], a[3], a[4], a[5]};
      } else if (fn == "translate" && !a.empty()) {
        o.e = a[0];
        o.f = a.size() > 1 ? a[1] : 0;
      } else if (fn == "scale" && !a.empty()) {
        o.a = a[0];
        // A single factor scales both axes.
        o.d = a.size() > 1 ? a[1] : a[0];
      } else if (fn == "rotate" && !a.empty()) {
        double r = a[0] * M_PI / 180, cx = a.size() > 2 ? a[1] : 0, cy = a.size() > 2 ? a[2] : 0;
        matrix rot{std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
        matrix t1{1, 0, 0, 1, cx, cy}, t2{1, 0, 0, 1, -cx, -cy};
        // The centre is moved to the origin, the turn made, and the centre moved back. With
        // rotate(90 10 0) the point (20,0) goes to (10,0), then (0,10), then (10,10).
        o = t1.times(rot).times(t2);
      } else if (fn == "skewX" && !a.empty()) {
        o.c = std::tan(a[0] * M_PI / 180);
      } else if (fn == "skewY" && !a.empty()) {
        o.b = std::tan(a[0] * M_PI / 180);
      }
      m = m.times(o);
    }
    return m;
  }

  // Path building in user space: control points are transformed first, curves flattened afterwards.
  struct builder {
    // Borrowed, not copied: the matrix must outlive the builder and be final before the first
    // point is added.
    const matrix* m;
    double flat;
    std::vector<std::vector<svg_point>> subs;
    // Runs parallel to subs with one flag per subpath, so move adds to both.
    std::vector<bool> closed;
    void move(svg_point p) {
      subs.push_back({m->apply(p)});
      closed.push_back(false);
    }
    void line(svg_point p) {
      if (subs.empty()) move(p);
      else subs.back().push_back(m->apply(p));
    }
    // Closing sets a flag and adds no point; the line back to the start is implied.
    void close() {
      if (!closed.empty()) closed.back() = true;
    }
    // A length of 10 with flat 3 gives 4 steps; the result stays within 1 to 64.
    int steps(double len) const {
      double s = std::ceil(len / flat);  // NaN and huge values end up at the limits before the cast
      return !(s > 1) ? 1 : (s > 64 ? 64 : static_cast<int>(s));
    }
    void cubic(svg_point p0, svg_point p1, svg_point p2, svg_point p3) {
      svg_point a = m->apply(p0), b = m->apply(p1), c = m->apply(p2), d = m->apply(p3);
      // The path along the control points is never shorter than the curve, so it is a cautious
      // length for choosing the step count.
      double len = std::hypot(b.x - a.x, b.y - a.y) + std::hypot(c.x - b.x, c.y - b.y) +
                   std::hypot(d.x - c.x, d.y - c.y);
      int s = steps(len);
      // move transforms its point itself, so it gets the untransformed p0 and not a.
      if (subs.empty()) move(p0);
      // Counting starts at 1 because the start point is already the last one in the subpath; the
      // final step has t = 1 and lands on the end point.
      for (int i = 1; i <= s; i++) {
        double t = static_cast<double>(i) / s, u = 1 - t;
        subs.back().push_back({u * u * u * a.x + 3 * u * u * t * b.x + 3 * u * t * t * c.x + t * t * t * d.x,
                               u * u * u * a.y + 3 * u * u * t * b.y + 3 * u * t * t * c.y + t * t * t * d.y});
      }
    }
    // Converts SVG's end-point form of an arc into a centre, a start angle and a sweep, then
    // samples it. The ellipse is worked out in user space, and each sample is transformed as it is
    // stored.
    void arc(svg_point p0, double rx, double ry, double phi_deg, bool large, bool sweep, svg_point p1) {
      if (rx == 0 || ry == 0) {
        line(p1);
        return;
      }
      rx = std::fabs(rx);
      ry = std::fabs(ry);
      double phi = phi_deg * M_PI / 180, cp = std::cos(phi), sp = std::sin(phi);
      double dx = (p0.x - p1.x) / 2, dy = (p0.y - p1.y) / 2;
      // Half the chord, turned into the ellipse's own axes, where the equations lose the rotation.
      double x1 = cp * dx + sp * dy, y1 = -sp * dx + cp * dy;
      double lam = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
      // Radii too small to span the two points are enlarged until they just do. From (0,0) to
      // (4,0) with radius 1, lam is 4 and the radius becomes 2.
      if (lam > 1) {
        rx *= std::sqrt(lam);
        ry *= std::sqrt(lam);
      }
      double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
      double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
      // The clamp absorbs a slightly negative value from rounding, and den is zero when both ends
      // coincide.
      double co = den == 0 ? 0 : std::sqrt(std::fmax(0.0, num / den));
      // Two ellipses of this size pass through both points; the two flags together choose which
      // centre is used.
      if (large == sweep) co = -co;
      double cxp = co * rx * y1 / ry, cyp = -co * ry * x1 / rx;
      double cx = cp * cxp - sp * cyp + (p0.x + p1.x) / 2, cy = sp * cxp + cp * cyp + (p0.y + p1.y) / 2;
      double t1 = std::atan2((y1 - cyp) / ry, (x1 - cxp) / rx);
      double t2 = std::atan2((-y1 - cyp) / ry, (-x1 - cxp) / rx);
      double dt = t2 - t1;
      // atan2 leaves the difference ambiguous by a full turn, so it is shifted to match the
      // direction the sweep flag asks for.
      if (sweep && dt < 0) dt += 2 * M_PI;
      if (!sweep && dt > 0) dt -= 2 * M_PI;
      // The larger radius makes this an upper estimate in user space, and the matrix scale brings
      // it to output units, in which flat is measured.
      double len = std::fabs(dt) * std::fmax(rx, ry) * m->scale();
      int s = steps(len);
      if (subs.empty()) move(p0);
      for (int i = 1; i <= s; i++) {
        double t = t1 + dt * i / s;
        svg_point q{cx + rx * std::cos(t) * cp - ry * std::sin(t) * sp, cy + rx * std::cos(t) * sp + ry * std::sin(t) * cp};
        subs.back().push_back(m->apply(q));
      }
    }
  };

  // Reads path data into the builder. cmd persists, so further numbers repeat the last command;
  // prev holds the last completed command in upper case, and ctrl its last control point.
  // Malformed data ends the reading and keeps what was built so far.
  static void parse_path(const std::string& d, builder* b) {
    const char* p = d.c_str();
    char cmd = 0;
    svg_point cur{0, 0}, start{0, 0}, ctrl{0, 0};
    char prev = 0;
    auto next_num = [&](double* v) -> bool {
      while (*p && (std::isspace(static_cast<unsigned char>(*p)) || *p == ',')) p++;
      if (!*p || !(*p == '-' || *p == '+' || *p == '.' || std::isdigit(static_cast<unsigned char>(*p)))) return false;
      char* e;
      *v = std::strtod(p, &e);
      if (e == p) return false;
      p = e;
      return true;
    };
    // Arc flags are single digits that may be written without separators, so a number reader would
    // swallow too much: in "0110" the flags are 0 and 1 and the next number is 10.
    auto next_flag = [&](bool* v) -> bool {
      while (*p && (std::isspace(static_cast<unsigned char>(*p)) || *p == ',')) p++;
      if (*p != '0' && *p != '1') return false;
      *v = *p == '1';
      p++;
      return true;
    };
    while (*p) {
      while (*p && (std::isspace(static_cast<unsigned char>(*p)) || *p == ',')) p++;
      if (!*p) break;
      if (std::isalpha(static_cast<unsigned char>(*p))) {
        cmd = *p++;
        if (cmd == 'Z' || cmd == 'z') {
          b->close();
          // The current point returns to the subpath's start, which relative commands after the
          // close depend on.
          cur = start;
          prev = 'Z';
          // a moveto may follow directly; otherwise a new subpath starts at the start point
          continue;
        }
      } else if (!cmd) {
        p++;
        continue;
      }
      bool rel = std::islower(static_cast<unsigned char>(cmd));
      char c = static_cast<char>(std::toupper(static_cast<unsigned char>(cmd)));
      double v[7];
      // Relative coordinates are measured from the current point as it was before this command,
      // for control points as well as the end.
      svg_point o = rel ? cur : svg_point{0, 0};
      if (c == 'M') {
        if (!next_num(&v[0]) || !next_num(&v[1])) break;
        cur = {o.x + v[0], o.y + v[1]};
        start = cur;
        b->move(cur);
        // Further coordinate pairs after a moveto are lines, and they keep its relative or
        // absolute form.
        cmd = rel ? 'l' : 'L';
      } else if (c == 'L') {
        if (!next_num(&v[0]) || !next_num(&v[1])) break;
        // The closed subpath must not grow, so drawing straight after a close opens a new one at
        // the old start.
        if (prev == 'Z') b->move(cur);
        cur = {o.x + v[0], o.y + v[1]};
        b->line(cur);
      } else if (c == 'H') {
        if (!next_num(&v[0])) break;
        if (prev == 'Z') b->move(cur);
        cur = {rel ? cur.x + v[0] : v[0], cur.y};
        b->line(cur);
      } else if (c == 'V') {
        if (!next_num(&v[0])) break;
        if (prev == 'Z') b->move(cur);
        cur = {cur.x, rel ? cur.y + v[0] : v[0]};
        b->line(cur);
      } else if (c == 'C' || c == 'S') {
        svg_point c1, c2, e;
        if (c == 'C') {
          // A break here would leave just this small loop, hence the jump out of the whole parser.
          for (int k = 0; k < 6; k++)
            if (!next_num(&v[k])) goto done;
          c1 = {o.x + v[0], o.y + v[1]};
          c2 = {o.x + v[2], o.y + v[3]};
          e = {o.x + v[4], o.y + v[5]};
        } else {
          for (int k = 0; k < 4; k++)
            if (!next_num(&v[k])) goto done;
          // The smooth form mirrors the previous control point through the current point: with cur
          // (10,0) and ctrl (8,3) it gives (12,-3). After any other kind of command there is
          // nothing to mirror, and the current point is used.
          c1 = (prev == 'C' || prev == 'S') ? svg_point{2 * cur.x - ctrl.x, 2 * cur.y - ctrl.y} : cur;
          c2 = {o.x + v[0], o.y + v[1]};
          e = {o.x + v[2], o.y + v[3]};
        }
        if (prev == 'Z') b->move(cur);
        b->cubic(cur, c1, c2, e);
        ctrl = c2;
        cur = e;
      } else if (c == 'Q' || c == 'T') {
        svg_point q, e;
        if (c == 'Q') {
          for (int k = 0; k < 4; k++)
            if (!next_num(&v[k])) goto done;
          q = {o.x + v[0], o.y + v[1]};
          e = {o.x + v[2], o.y + v[3]};
        } else {
          for (int k = 0; k < 2; k++)
            if (!next_num(&v[k])) goto done;
          q = (prev == 'Q' || prev == 'T') ? svg_point{2 * cur.x - ctrl.x, 2 * cur.y - ctrl.y} : cur;
          e = {o.x + v[0], o.y + v[1]};
        }
        if (prev == 'Z') b->move(cur);
        // A quadratic curve equals a cubic whose control points lie two thirds of the way from
        // each end to q, so one flattening routine serves both.
        b->cubic(cur, {cur.x + 2.0 / 3 * (q.x - cur.x), cur.y + 2.0 / 3 * (q.y - cur.y)},
                 {e.x + 2.0 / 3 * (q.x - e.x), e.y + 2.0 / 3 * (q.y - e.y)}, e);
        // The quadratic's own control point is kept, not the cubic ones, because a following T
        // mirrors it.
        ctrl = q;
        cur = e;
      } else if (c == 'A') {
        bool large, sweep;
        if (!next_num(&v[0]) || !next_num(&v[1]) || !next_num(&v[2]) || !next_flag(&large) || !next_flag(&sweep) ||
            !next_num(&v[3]) || !next_num(&v[4]))
          break;
        if (prev == 'Z') b->move(cur);
        svg_point e{o.x + v[3], o.y + v[4]};
        b->arc(cur, v[0], v[1], v[2], large, sweep, e);
        cur = e;
      } else {
        break;
      }
      prev = c;
    }
  done:;
  }

  // Reads the leading number and ignores what follows, so "12px" gives 12. The default applies
  // when the attribute is absent.
  static double num_attr(pugi::xml_node n, const char* k, double def = 0) {
    pugi::xml_attribute a = n.attribute(k);
    return a ? std::atof(a.value()) : def;
  }

  // The matrix must be the one the builder used: the points are already in output units, and the
  // stroke width is brought there with its scale.
  void emit(const builder& b, const style& st, const matrix& m) {
    if (b.subs.empty() || st.hidden) return;
    svg_shape s;
    s.subpaths = b.subs;
    s.closed = b.closed;
    s.has_fill = !st.fill.none;
    s.fill = st.fill.rgb;
    s.has_stroke = !st.stroke.none && st.stroke_width > 0;
    s.stroke = st.stroke.rgb;
    // Overall opacity is folded into both paints here, so 0.5 fill opacity under 0.5 opacity gives
    // 0.25.
    s.fill_opacity = st.fill_opacity * st.opacity;
    s.stroke_opacity = st.stroke_opacity * st.opacity;
    s.stroke_width = st.stroke_width * m.scale();
    s.evenodd = st.evenodd;
    // A shape with neither fill nor stroke is dropped.
    if (s.has_fill || s.has_stroke) out->push_back(std::move(s));
  }

  // The matrix and style are copies, so changes made here reach this element's descendants but not
  // its siblings.
  void walk(pugi::xml_node n, matrix m, style st, int depth) {
    // Elements that are not drawn where they stand, or that this reader does not draw. Shapes
    // inside defs can still be reached by id through a use element.
    static const char* skipped[] = {"defs", "metadata", "clipPath", "mask", "pattern", "symbol", "title", "desc",
                                    "text", "flowRoot", "namedview", "linearGradient", "radialGradient", "marker",
                                    "style", "filter", "image", "script", "RDF"};
    const std::string nm = local_name(n);
    for (const char* k : skipped)
      if (nm == k) return;
    // Besides deep nesting, this stops a use element that refers to one of its own ancestors.
    if (depth > 40) return;
    // The element's own transform goes on the right, so it acts before those of its parents.
    if (pugi::xml_attribute t = n.attribute("transform")) m = m.times(parse_transform(t.value()));
    apply_style(&st, n);
    if (st.hidden) return;
    builder b{&m, flatness, {}, {}};
    if (nm == "path") {
      parse_path(attr(n, "d"), &b);
      emit(b, st, m);
    } else if (nm == "polygon" || nm == "polyline") {
      std::string points = attr(n, "points");
      const char* p = points.c_str();
      std::vector<double> v = numbers(p, "");
      // The first pair opens the subpath and the rest extend it; a leftover single number at the
      // end is ignored.
      for (size_t i = 0; i + 1 < v.size(); i += 2) i == 0 ? b.move({v[i], v[i + 1]}) : b.line({v[i], v[i + 1]});
      if (nm == "polygon") b.close();
      emit(b, st, m);
    } else if (nm == "line") {
      b.move({num_attr(n, "x1"), num_attr(n, "y1")});
      b.line({num_attr(n, "x2"), num_attr(n, "y2")});
      emit(b, st, m);
    } else if (nm == "rect") {
      double x = num_attr(n, "x"), y = num_attr(n, "y"), w = num_attr(n, "width"), h = num_attr(n, "height");
      if (w > 0 && h > 0) {
        b.move({x, y});
        b.line({x + w, y});
        b.line({x + w, y + h});
        b.line({x, y + h});
        b.close();
        emit(b, st, m);
      }
    } else if (nm == "circle" || nm == "ellipse") {
      double cx = num_attr(n, "cx"), cy = num_attr(n, "cy");
      double rx = nm == "circle" ? num_attr(n, "r") : num_attr(n, "rx");
      double ry = nm == "circle" ? rx : num_attr(n, "ry");
      if (rx > 0 && ry > 0) {
        b.move({cx + rx, cy});
        // Two half turns are needed because an arc whose ends coincide has no extent.
        b.arc({cx + rx, cy}, rx, ry, 0, false, true, {cx - rx, cy});
        b.arc({cx - rx, cy}, rx, ry, 0, false, true, {cx + rx, cy});
        b.subs.back().pop_back();  // the last point repeats the first
        b.close();
        emit(b, st, m);
      }
    } else if (nm == "use") {
      std::string href = n.attribute("xlink:href") ? attr(n, "xlink:href") : attr(n, "href");
      auto it = href.size() > 1 ? ids.find(href.substr(1)) : ids.end();
      if (it != ids.end()) {
        // The x and y offset acts inside the use element's own transform, and the target inherits
        // the use element's style.
        matrix tr{1, 0, 0, 1, num_attr(n, "x"), num_attr(n, "y")};
        walk(it->second, m.times(tr), st, depth + 1);
      }
      return;
    }
    // Children follow their parent, so shapes are listed in document order, which is also the
    // order SVG paints them.
    for (pugi::xml_node k : n.children())
      if (k.type() == pugi::node_element) walk(k, m, st, depth + 1);
  }
};

}  // namespace

// Shapes are appended to the caller's list, which is not cleared first. On a load failure it
// prints the reason, returns false and leaves the list untouched; flatness is in units after all
// transforms.
bool svg_read(const std::string& path, double flatness, std::vector<svg_shape>* shapes) {
  pugi::xml_document doc;
  pugi::xml_parse_result parsed = doc.load_file(path.c_str());
  if (!parsed) {
    std::fprintf(stderr, "svg2cgm: %s: %s at byte %lld\n", path.c_str(), parsed.description(),
                 static_cast<long long>(parsed.offset));
    return false;
  }
  reader r;
  r.flatness = flatness;
  r.out = shapes;
  r.index_ids(doc);
  style st;
  // The walk starts at the document node, which matches no drawable name and so just passes on to
  // its children.
  r.walk(doc, matrix{}, st, 0);
  return true;
}

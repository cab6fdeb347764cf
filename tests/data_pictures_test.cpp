// The demo's pictures and line drawings in data/: the dialect the loader reads, the colour slots the scenes
// use, the triangle budgets, and strokes that stay on screen and fill their scenes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cgm.h"
#include "drawing.h"
#include "test_files.h"

namespace {

std::string data_path(const std::string& name) { return std::string(JR_SOURCE_DIR) + "/data/" + name; }

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

struct point {
  int64_t x, y;
  bool operator==(const point& o) const { return x == o.x && y == o.y; }
};

struct element {
  std::string kind;  // "polygon", "line" or "rect"
  std::vector<point> pts;
  bool filled;       // interior solid when read
  int fill, line;    // colour indices in force
};

// An independent reader of the dialect the pictures are written in: whitespace tokens, one first colour
// table, attributes, and point lists "(x,y) ... (x,y);". Every fault found is recorded in `errors`.
struct parsed_picture {
  std::vector<uint32_t> colours;  // slot k at index k - 1
  std::vector<element> elements;
  std::vector<std::string> errors;
};

parsed_picture parse_picture(const std::string& text) {
  parsed_picture p;
  size_t i = 0;
  auto token = [&]() {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) i++;
    size_t s = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) i++;
    return text.substr(s, i - s);
  };
  if (token() != "BEGMF") p.errors.push_back("does not begin with BEGMF");
  std::string t;
  while (!(t = token()).empty() && t != "colrtable") {
  }
  if (t.empty()) {
    p.errors.push_back("no colour table");
    return p;
  }
  token();  // start index
  for (;;) {
    std::string r = token(), g = token(), b = token();
    if (b.empty()) {
      p.errors.push_back("colour table runs to the end");
      return p;
    }
    bool last = b.back() == ';';
    if (last) b.pop_back();
    int rv = std::stoi(r), gv = std::stoi(g), bv = std::stoi(b);
    if (rv < 0 || rv > 255 || gv < 0 || gv > 255 || bv < 0 || bv > 255) p.errors.push_back("colour out of range");
    p.colours.push_back(static_cast<uint32_t>((rv << 16) | (gv << 8) | bv));
    if (last) break;
  }
  bool solid = true;
  int fill = 1, line = 1;
  while (!(t = token()).empty()) {
    if (t == "colrtable") p.errors.push_back("a second colour table");
    if (t == "fillcolr") fill = std::stoi(token());
    if (t == "linecolr") line = std::stoi(token());
    if (t == "intstyle") solid = token()[0] == 'S';
    std::string low;
    for (char ch : t) low += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (const char* k : {"polygon", "line", "rect", "fillcolr", "linecolr", "linewidth", "edgewidth", "intstyle",
                          "edgevis", "colrtable", "backcolr"})
      if (low == k && t != low) p.errors.push_back("element name not in lower case: " + t);
    if (t != "polygon" && t != "line" && t != "rect") continue;
    element e{t, {}, solid, fill, line};
    for (;;) {
      while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) i++;
      int64_t x, y;
      int used = 0;
      if (i >= text.size() || std::sscanf(text.c_str() + i, "(%" SCNd64 ",%" SCNd64 ")%n", &x, &y, &used) != 2 || used == 0) {
        p.errors.push_back("bad point list after " + t);
        return p;
      }
      i += static_cast<size_t>(used);
      if (!e.pts.empty() && e.pts.back() == point{x, y}) p.errors.push_back("repeated point");
      if (x < 0 || x > 10000 || y < 0 || y > 10000) p.errors.push_back("point outside 0..10000");
      e.pts.push_back({x, y});
      if (i < text.size() && text[i] == ';') {
        i++;
        break;
      }
    }
    p.elements.push_back(e);
  }
  return p;
}

struct picture_case {
  const char* name;
  int budget;
};

const picture_case kPictures[] = {
    {"ankels.cgm", 2000},   {"heropic.cgm", 2000}, {"basspal.cgm", 2000},      {"fiske1.cgm", 800},
    {"fiske2.cgm", 800},    {"discoking.cgm", 2000}, {"discokingblk.cgm", 2000}, {"bottles.cgm", 2000},
    {"stara.cgm", 200},     {"stara2.cgm", 200},
};

// A filled polygon of n distinct corners (its closing repeat dropped) becomes n - 2 triangles.
int64_t triangles_of(const element& e) {
  if (e.kind == "line" || !e.filled) return 0;
  if (e.kind == "rect") return 2;
  size_t n = e.pts.size();
  if (n > 1 && e.pts.back() == e.pts.front()) n--;
  return n >= 3 ? static_cast<int64_t>(n) - 2 : 0;
}

TEST(DataPictures, EveryPictureIsInTheDialectAndWithinItsBudget) {
  for (const picture_case& c : kPictures) {
    SCOPED_TRACE(c.name);
    std::string text = read_file(data_path(c.name));
    ASSERT_FALSE(text.empty());
    parsed_picture p = parse_picture(text);
    for (const std::string& e : p.errors) ADD_FAILURE() << e;
    ASSERT_GE(p.colours.size(), 1u);
    EXPECT_LE(p.colours.size(), 100u);
    int64_t tris = 0;
    for (const element& e : p.elements) {
      tris += triangles_of(e);
      EXPECT_LE(e.pts.size(), 500u);
      if (e.kind == "line" || e.filled) {
        EXPECT_GE(e.kind == "line" ? e.line : e.fill, 1);
        EXPECT_LE(e.kind == "line" ? e.line : e.fill, static_cast<int>(p.colours.size()));
      }
    }
    EXPECT_GT(tris, 0);
    EXPECT_LE(tris, c.budget);
  }
}

// The demo's own loader on the same files: every filled polygon keeps its whole fill (n distinct corners,
// n - 2 triangles), the counts agree with the independent reader, and every colour is a slot 1..100.
TEST(DataPictures, TheLoaderKeepsEveryFillWithinTheBudget) {
  for (const picture_case& c : kPictures) {
    SCOPED_TRACE(c.name);
    parsed_picture expected = parse_picture(read_file(data_path(c.name)));
    picture_ptr p = picture_file(data_path(c.name));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->ncolors, static_cast<int32_t>(expected.colours.size()));
    EXPECT_LE(p->ncolors, 100);
    size_t count = 0;
    int64_t tris = 0, expected_tris = 0;
    for (const element& e : expected.elements) expected_tris += triangles_of(e);
    for (const cgm_prim* q = p->prims; q; q = q->next, count++) {
      if (q->flags & 2) {
        int32_t n = q->nvert;
        if (n > 1 && q->vert[0] == q->vert[2 * n - 2] && q->vert[1] == q->vert[2 * n - 1]) n--;
        if (n >= 3) {
          EXPECT_EQ(q->ntri, n - 2) << "a fill lost in primitive " << count;
        }
        tris += q->ntri;
        EXPECT_GE(q->fill_color, 1u);
        EXPECT_LE(q->fill_color, 100u);
      }
      if (q->flags & 1) {
        EXPECT_GE(q->width, 1);
        EXPECT_GE(q->line_color, 1u);
        EXPECT_LE(q->line_color, 100u);
      }
    }
    EXPECT_EQ(count, expected.elements.size());
    EXPECT_EQ(tris, expected_tris);
    EXPECT_LE(tris, c.budget);
  }
}

TEST(DataPictures, PalettesFitTheirScenes) {
  parsed_picture fish1 = parse_picture(read_file(data_path("fiske1.cgm")));
  parsed_picture disco = parse_picture(read_file(data_path("discoking.cgm")));
  parsed_picture black = parse_picture(read_file(data_path("discokingblk.cgm")));
  parsed_picture fish2 = parse_picture(read_file(data_path("fiske2.cgm")));
  // the star field draws with the fish palette in one scene and the disco palette in the other
  size_t used = 0;
  for (const char* star : {"stara.cgm", "stara2.cgm"}) {
    parsed_picture s = parse_picture(read_file(data_path(star)));
    for (const element& e : s.elements) used = std::max<size_t>(used, static_cast<size_t>(std::max(e.fill, e.line)));
  }
  ASSERT_GE(fish1.colours.size(), used);
  ASSERT_GE(disco.colours.size(), used);
  for (size_t k = 0; k < used; k++) EXPECT_EQ(fish1.colours[k], disco.colours[k]) << "star slot " << k + 1;
  // the black variant is shown with the disco palette
  EXPECT_EQ(black.colours, disco.colours);
  // the bottles fade in through slots 1..99 only
  EXPECT_LE(parse_picture(read_file(data_path("bottles.cgm"))).colours.size(), 99u);
  // scene 8 sets slots 1..3 itself: the second fish holds the same colours there
  ASSERT_GE(fish2.colours.size(), 3u);
  EXPECT_EQ(fish2.colours[0], 0xb4ffb4u);
  EXPECT_EQ(fish2.colours[1], 0x96ff14u);
  EXPECT_EQ(fish2.colours[2], 0x000000u);
}

struct parsed_drawing {
  std::vector<std::vector<point>> strokes;
  bool ended = false;
};

parsed_drawing parse_drawing(const std::string& text) {
  parsed_drawing d;
  std::istringstream in(text);
  long n;
  while (in >> n) {
    if (n == -1) {
      d.ended = true;
      break;
    }
    std::vector<point> s;
    for (long k = 0; k < n; k++) {
      point q;
      if (!(in >> q.x >> q.y)) return d;
      s.push_back(q);
    }
    d.strokes.push_back(s);
  }
  return d;
}

struct drawing_case {
  const char* name;
  long segments;  // one segment per 5 ms over 24.5 s, or per 9 ms over 32.7 s
};

TEST(DataDrawings, StrokesStayOnScreenAndFillTheirScene) {
  for (const drawing_case& c : {drawing_case{"afrogirl.txt", 4900}, drawing_case{"groovehero.txt", 3600}}) {
    SCOPED_TRACE(c.name);
    parsed_drawing d = parse_drawing(read_file(data_path(c.name)));
    EXPECT_TRUE(d.ended);
    EXPECT_GE(d.strokes.size(), 1u);
    EXPECT_LE(d.strokes.size(), 1000u);
    long segments = 0;
    for (const auto& s : d.strokes) {
      if (s.size() >= 2) segments += static_cast<long>(s.size()) - 1;
      for (const point& q : s) {
        EXPECT_TRUE(q.x >= 0 && q.x <= 2559 && q.y >= 208 && q.y <= 1807) << q.x << "," << q.y;
      }
    }
    EXPECT_GE(segments, c.segments * 95 / 100);
    EXPECT_LE(segments, c.segments);
  }
}

// The demo's own drawing loader: the same strokes, every point on the visible 320x200 screen in quarter
// pixels (x 0..1279, y 0..799).
TEST(DataDrawings, TheLoaderKeepsEveryStrokeOnScreen) {
  for (const char* name : {"afrogirl.txt", "groovehero.txt"}) {
    SCOPED_TRACE(name);
    parsed_drawing expected = parse_drawing(read_file(data_path(name)));
    drawing_ptr d = drawing_file(data_path(name));
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->nstrokes, static_cast<int32_t>(expected.strokes.size()));
    for (int32_t i = 0; i < d->nstrokes; i++) {
      ASSERT_EQ(d->lengths[i], static_cast<int32_t>(expected.strokes[static_cast<size_t>(i)].size()));
      for (int32_t k = 0; k < d->lengths[i]; k++) {
        int16_t x = d->strokes[i][2 * k], y = d->strokes[i][2 * k + 1];
        EXPECT_TRUE(x >= 0 && x <= 1279 && y >= 0 && y <= 799) << "stroke " << i << ": " << x << "," << y;
      }
    }
  }
}

}  // namespace

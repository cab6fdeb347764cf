// Real pictures nobody here wrote: every .cgm in the folder named by JR_CGM_FOLDER (the demo's own data/
// when none is named) loads and renders at several scales, and six xfig drawings converted by fig2dev
// hold the primitives worked out by hand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <string>
#include <vector>

#include "cgm_soft.h"
#include "fixed.h"
#include "test_files.h"

namespace {

int32_t scale;  // 14 fraction bits
int32_t shift_x, shift_y;
void placed(int32_t x, int32_t y, int32_t* ox, int32_t* oy) {
  *ox = shift_x + 640 + (mul_wrap(x, scale) >> scale_shift);
  *oy = shift_y + 400 - (mul_wrap(y, scale) >> scale_shift);
}

const char* folder() { return std::getenv("JR_CGM_FOLDER"); }

std::vector<std::string> pictures(const std::string& dir) {
  std::vector<std::string> out;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n.size() > 4 && n.substr(n.size() - 4) == ".cgm") out.push_back(dir + "/" + n);
    }
    closedir(d);
  }
  return out;
}

std::vector<cgm_prim*> prims(const cgm_picture* p) {
  std::vector<cgm_prim*> out;
  for (cgm_prim* q = p->prims; q; q = q->next) out.push_back(q);
  return out;
}
std::vector<cgm_prim*> prims(const picture_ptr& p) { return prims(p.get()); }

}  // namespace

TEST(CgmRealFiles, EveryPictureLoadsAndRenders) {
  std::vector<std::string> files = pictures(folder() ? folder() : JR_SOURCE_DIR "/data");
  ASSERT_FALSE(files.empty());
  std::vector<uint8_t> buffer(320 * 256);
  size_t with_prims = 0;
  for (const std::string& f : files) {
    picture_ptr p = picture_file(f);
    ASSERT_NE(p, nullptr) << f;
    ASSERT_LE(p->ncolors, 199) << f;
    with_prims += p->prims != nullptr;
    for (cgm_prim* q : prims(p)) {
      ASSERT_GE(q->nvert, 1) << f;
      ASSERT_LE(q->flags, 3u) << f;
      if (q->flags & 2) {
        ASSERT_LE(q->ntri, q->nvert - 2 > 0 ? q->nvert - 2 : 0) << f;
      }
    }
    const int32_t scales[][3] = {{4096, 0, 0}, {16384, 0, 0}, {65536, -300, 200}, {1 << 20, 0, 0}};
    for (const auto& s : scales) {
      scale = s[0];
      shift_x = s[1];
      shift_y = s[2];
      cgm_render(p.get(), buffer.data(), placed);
    }
    for (size_t i = 64000; i < buffer.size(); i++) ASSERT_EQ(buffer[i], 0) << f;
  }
  EXPECT_GT(with_prims, files.size() / 2);
}

// Converted by fig2dev -L cgm; the counts follow from the loader's rules, worked out from the .fig files.
TEST(CgmRealFiles, HandCheckedDrawings) {
  std::string dir = folder() ? std::string(folder()) + "/checked/" : testing::TempDir();
  if (!folder()) {
    const char* figs[] = {"DSP/mux", "Electronic/Schematic/Classic/simple_device-inch/buffer", "GUI/pbar_l",
                          "Electronic/Physical/sdi", "Electrical/receptacle_30amps", "Optics/Lens/planconcave_medium"};
    for (const char* fig : figs) {
      std::string name = fig;
      name = name.substr(name.rfind('/') + 1);
      std::string command = std::string("fig2dev -L cgm /usr/share/xfig/Libraries/") + fig + ".fig " + dir + name + ".cgm";
      ASSERT_EQ(std::system(command.c_str()), 0) << command << " (Debian packages fig2dev and xfig-libs)";
    }
  }
  struct Prim {
    uint32_t flags;
    int32_t width, nvert, ntri;
    uint32_t fill, line;
  };
  struct Case {
    const char* file;
    int32_t ncolors;
    uint32_t background;
    std::vector<Prim> prims;  // the first primitives, in file order
    size_t count;
  };
  // Every one starts with fig2dev's table of 32 standard colours (sdi adds its two own) and a white
  // background; edgecolr is no keyword, so outlines keep line colour slot 1.
  const Case cases[] = {
      // rect with interior EMPTY and edgewidth 15: outline only, five points; two lines.
      {"mux.cgm", 32, 0xFFFFFF, {{1, 1, 5, 0, 1, 1}, {1, 1, 2, 0, 1, 1}, {1, 1, 2, 0, 1, 1}}, 3},
      {"buffer.cgm", 32, 0xFFFFFF, {{1, 1, 2, 0, 1, 1}, {1, 1, 4, 0, 1, 1}, {1, 1, 2, 0, 1, 1}}, 3},
      // colrtable 33 128 128 128 is a new colour: slot 33; the solid rect is filled with two triangles.
      {"pbar_l.cgm", 33, 0xFFFFFF, {{1, 1, 5, 0, 1, 1}, {1, 1, 5, 0, 1, 1}, {3, 1, 5, 2, 33, 1}}, 3},
      // circles are passed over; the hexagon repeats its first point (4 triangles); colrtable 35 white
      // finds slot 8; linewidth 45 gives width 3; "(390,389)(390,389);" is two points.
      {"sdi.cgm", 34, 0xFFFFFF, {{3, 1, 7, 4, 33, 1}, {1, 3, 2, 0, 8, 1}}, 2},
      // colrtable 33 black finds slot 1; the third polygon is a concave hexagon: 4 triangles.
      {"receptacle_30amps.cgm", 32, 0xFFFFFF, {{3, 1, 5, 2, 1, 1}, {3, 1, 5, 2, 1, 1}, {3, 1, 7, 4, 1, 1}}, 3},
      // edgevis OFF: fill only; arc3pt elements are passed over.
      {"planconcave_medium.cgm", 32, 0xFFFFFF, {{2, 1, 4, 2, 12, 1}, {1, 3, 4, 0, 12, 1}, {1, 3, 4, 0, 8, 1}}, 3},
  };
  for (const Case& c : cases) {
    picture_ptr p = picture_file(dir + c.file);
    ASSERT_NE(p, nullptr) << c.file;
    EXPECT_EQ(p->ncolors, c.ncolors) << c.file;
    EXPECT_EQ(p->background, c.background) << c.file;
    std::vector<cgm_prim*> q = prims(p);
    ASSERT_EQ(q.size(), c.count) << c.file;
    for (size_t i = 0; i < c.prims.size(); i++) {
      EXPECT_EQ(q[i]->flags, c.prims[i].flags) << c.file << " prim " << i;
      EXPECT_EQ(q[i]->width, c.prims[i].width) << c.file << " prim " << i;
      EXPECT_EQ(q[i]->nvert, c.prims[i].nvert) << c.file << " prim " << i;
      if (q[i]->flags & 2) {
        EXPECT_EQ(q[i]->ntri, c.prims[i].ntri) << c.file << " prim " << i;
      }
      EXPECT_EQ(q[i]->fill_color, c.prims[i].fill) << c.file << " prim " << i;
      EXPECT_EQ(q[i]->line_color, c.prims[i].line) << c.file << " prim " << i;
    }
  }
}

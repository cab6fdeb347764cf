// A filled polygon's mesh: its points and edges each once, groups that every level line meets once, and the
// placed render filling groups a row at a time with exactly the pixels its triangles give one at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cgm_mesh.h"
#include "cgm_soft.h"
#include "fixed.h"
#include "test_files.h"

namespace {

using Buffer = std::vector<uint8_t>;

int32_t origin_x, origin_y, zoom;
void placing(int32_t x, int32_t y, int32_t* ox, int32_t* oy) { place_point(x, y, origin_x, origin_y, zoom, ox, oy); }

// The placed render against the render through the same placement as a transform, which fills one
// triangle at a time; the bytes past the picture's 64000 must stay as they were.
void expect_same_fill(const cgm_picture* p, int32_t x, int32_t y, int32_t scale, const std::string& what) {
  origin_x = x, origin_y = y, zoom = scale;
  Buffer placed(320 * 256, 7), through(320 * 256, 7);
  cgm_render_placed(p, placed.data(), x, y, scale);
  cgm_render(p, through.data(), placing);
  ASSERT_EQ(placed, through) << what << " at " << x << "," << y << " scale " << scale;
}

uint32_t next_random(uint32_t& s) { return s = s * 1664525u + 1013904223u; }
int32_t in_range(uint32_t& s, int32_t lo, int32_t hi) {
  return lo + static_cast<int32_t>(next_random(s) >> 8) % (hi - lo + 1);
}

// The scenes' own placements of their pictures, and a spread of others: zoomed far in, mirrored, reaching
// past each side of the buffer.
void expect_same_fills(const cgm_picture* p, const std::string& name, uint32_t seed) {
  for (int32_t scale : {10, 40, 74, 100, 130, 160, 209, 400, 1200})
    for (auto [x, y] : {std::pair{600, 280}, {400, 400}, {960, 400}, {960, -500}, {640, 400}, {-300, 900}})
      expect_same_fill(p, x, y, scale, name);
  for (int i = 0; i < 80; i++) {
    const int32_t scale = i % 4 == 0 ? -in_range(seed, 1, 3000) : in_range(seed, 1, 16500);
    expect_same_fill(p, in_range(seed, -3000, 4000), in_range(seed, -3000, 4000), scale, name + " at random");
  }
}

constexpr const char* pictures[] = {"bottles.cgm", "heropic.cgm", "basspal.cgm", "discoking.cgm", "discokingblk.cgm",
                                    "fiske1.cgm",  "fiske2.cgm",  "ankels.cgm",  "stara.cgm",     "stara2.cgm"};

// Polygons made to be awkward: a comb whose teeth every level line meets apart, a spiral, points repeated
// and on one line, slivers that rounding folds over.
const std::string awkward = R"(BEGMF "awkward";
colrtable 1 255 0 0 0 255 0 0 0 255;
fillcolr 1;
polygon (0,0) (100,0) (100,100) (90,100) (90,10) (80,10) (80,100) (70,100) (70,10) (60,10) (60,100) (50,100)
  (50,10) (40,10) (40,100) (30,100) (30,10) (20,10) (20,100) (10,100) (10,10) (0,10);
fillcolr 2;
polygon (0,0) (60,0) (60,60) (10,60) (10,20) (40,20) (40,40) (30,40) (30,30) (20,30) (20,50) (50,50) (50,10)
  (0,10);
fillcolr 3;
polygon (0,0) (30,1) (60,0) (60,0) (61,40) (59,80) (30,81) (1,80) (0,40) (0,40) (30,41);
fillcolr 1;
polygon (0,0) (1000,3) (2000,0) (2001,1) (1000,7) (0,2);
)";

}  // namespace

// Every edge of a triangle is one of the mesh's edges, each group's triangles are joined by as many links
// less one, and within a group every strip between neighbouring levels of the points is crossed by its
// triangles in one piece: the triangles crossing it less the links crossing it is at most one.
TEST(CgmMesh, GroupsAreJoinedAndEachLevelLineMeetsThemOnce) {
  for (const char* name : pictures) {
    picture_ptr p = picture_file(data_file(name));
    ASSERT_NE(p, nullptr) << name << ": " << cgm_errorstr;
    int meshes = 0;
    for (const cgm_prim* q = p->prims; q; q = q->next) {
      if (!(q->flags & 2) || q->ntri < 2) {
        EXPECT_EQ(q->mesh, nullptr) << name;
        continue;
      }
      const cgm_mesh* m = q->mesh;
      ASSERT_NE(m, nullptr) << name;
      meshes++;
      auto y_of = [&](int32_t offset) { return m->points[2 * (offset / cgm_mesh_stride) + 1]; };
      auto x_of = [&](int32_t offset) { return m->points[2 * (offset / cgm_mesh_stride)]; };
      std::set<int32_t> levels;
      for (int32_t i = 0; i < m->npoints; i++) levels.insert(m->points[2 * i + 1]);
      std::vector<int64_t> cuts;  // twice the middle of each strip
      for (auto it = levels.begin(); std::next(it) != levels.end(); ++it)
        cuts.push_back(int64_t{*it} + *std::next(it));
      int32_t tris = 0;
      for (int32_t g = 0; g < m->ngroups; g++) {
        const cgm_mesh_group& group = m->groups[g];
        tris += group.tris;
        ASSERT_EQ(group.links, group.tris - 1) << name << " group " << g;
        // Each triangle's sides between two points are edges of its group.
        std::set<std::pair<std::pair<int32_t, int32_t>, std::pair<int32_t, int32_t>>> edges;
        for (int32_t e = 0; e < group.edges; e++) {
          const int32_t* ends = m->group_edge_ends + 2 * (group.first_edge + e);
          std::pair a{x_of(ends[0]), y_of(ends[0])}, b{x_of(ends[1]), y_of(ends[1])};
          ASSERT_NE(a, b);
          edges.insert({std::min(a, b), std::max(a, b)});
        }
        for (int32_t t = 0; t < group.tris; t++) {
          const int32_t* c = m->group_corners + 3 * (group.first_tri + t);
          for (int k = 0; k < 3; k++) {
            std::pair a{x_of(c[k]), y_of(c[k])}, b{x_of(c[(k + 1) % 3]), y_of(c[(k + 1) % 3])};
            if (a != b) {
              EXPECT_TRUE(edges.count({std::min(a, b), std::max(a, b)})) << name << " group " << g;
            }
          }
        }
        auto crosses = [&](int64_t cut, std::initializer_list<int32_t> ys) {
          return 2 * int64_t{std::min(ys)} < cut && cut < 2 * int64_t{std::max(ys)};
        };
        for (int64_t cut : cuts) {
          int32_t pieces = 0;
          for (int32_t t = 0; t < group.tris; t++) {
            const int32_t* c = m->group_corners + 3 * (group.first_tri + t);
            pieces += crosses(cut, {y_of(c[0]), y_of(c[1]), y_of(c[2])});
          }
          for (int32_t l = 0; l < group.links; l++) {
            const int32_t* e = m->group_link_ends + 2 * (group.first_link + l);
            pieces -= crosses(cut, {y_of(e[0]), y_of(e[1])});
          }
          ASSERT_LE(pieces, 1) << name << " group " << g << " at level " << cut / 2.0;
        }
      }
      EXPECT_EQ(tris, q->ntri) << name;
    }
    EXPECT_GT(meshes, 0) << name;
  }
}

TEST(CgmMesh, PlacedRenderFillsWhatTheTrianglesFill) {
  uint32_t seed = 7;
  for (const char* name : pictures) {
    picture_ptr p = picture_file(data_file(name));
    ASSERT_NE(p, nullptr) << name << ": " << cgm_errorstr;
    expect_same_fills(p.get(), name, seed++);
  }
  picture_ptr p = picture_bytes(std::vector<uint8_t>(awkward.begin(), awkward.end()));
  ASSERT_NE(p, nullptr) << cgm_errorstr;
  expect_same_fills(p.get(), "the awkward polygons", seed);
}

// A mesh whose groups are all one, which level lines meet in many pieces: the rows of more than one piece
// go to the triangles, and the result is still theirs.
TEST(CgmMesh, GroupsOfManyPiecesStillFillWhatTheTrianglesFill) {
  std::vector<std::pair<std::string, picture_ptr>> all;
  for (const char* name : {"heropic.cgm", "bottles.cgm", "discoking.cgm"}) all.emplace_back(name, picture_file(data_file(name)));
  all.emplace_back("the awkward polygons", picture_bytes(std::vector<uint8_t>(awkward.begin(), awkward.end())));
  uint32_t seed = 31;
  for (auto& [name, p] : all) {
    ASSERT_NE(p, nullptr) << name << ": " << cgm_errorstr;
    for (cgm_prim* q = p->prims; q; q = q->next) {
      if (!q->mesh) continue;
      cgm_mesh* m = q->mesh;
      cgm_mesh_group one{0, 0, 0, 0, 0, 0, 1 << 30};
      for (int32_t g = 0; g < m->ngroups; g++) {
        one.tris += m->groups[g].tris;
        one.edges += m->groups[g].edges;
        one.links += m->groups[g].links;
      }
      delete[] m->groups;
      m->groups = new cgm_mesh_group[1]{one};
      m->ngroups = 1;
      m->tallest = one.height;
    }
    expect_same_fills(p.get(), name + " as one group", seed++);
  }
}

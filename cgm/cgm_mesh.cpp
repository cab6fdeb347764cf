// The shared corners and edges of a filled polygon's triangles, and their groups (cgm_mesh.h).
#include "cgm_mesh.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "cgm.h"

namespace {
template <typename T>
T* copy_out(const std::vector<T>& v) {
  T* out = new T[v.empty() ? 1 : v.size()];
  std::copy(v.begin(), v.end(), out);
  return out;
}
}  // namespace

cgm_mesh* cgm_mesh_make(const cgm_prim* primitive) {
  if (!(primitive->flags & 2) || primitive->ntri < 2) return nullptr;
  const int32_t n = primitive->ntri, corners = 3 * n;
  const int32_t* tri = primitive->tri;

  // Each point once: the corners sorted by their coordinates, each pair of them one 64-bit key.
  std::vector<std::pair<uint64_t, int32_t>> order(static_cast<size_t>(corners));
  for (int32_t c = 0; c < corners; c++) {
    const uint64_t x = static_cast<uint32_t>(tri[2 * c]) ^ 0x80000000u, y = static_cast<uint32_t>(tri[2 * c + 1]) ^ 0x80000000u;
    order[static_cast<size_t>(c)] = {x << 32 | y, c};
  }
  std::sort(order.begin(), order.end());
  std::vector<int32_t> corner(static_cast<size_t>(corners)), points;
  points.reserve(2 * static_cast<size_t>(corners));
  for (size_t i = 0; i < order.size(); i++) {
    if (i == 0 || order[i].first != order[i - 1].first) {
      points.push_back(tri[2 * order[i].second]);
      points.push_back(tri[2 * order[i].second + 1]);
    }
    corner[static_cast<size_t>(order[i].second)] = static_cast<int32_t>(points.size() / 2) - 1;
  }
  const auto npoints = points.size() / 2;

  // Each edge once: the triangles' sides between two different points, sorted by their ends. side_edge
  // gives a side's edge (-1 for a side whose ends are one point), edge_first the first of each edge's sides.
  // A side is its two ends and its number, 14 bits each: a primitive has fewer than 4096 points, so fewer
  // than 3 * 4096 corners.
  constexpr int side_bits = 14;
  static_assert(3 * cgm_max_points <= 1 << side_bits);
  constexpr uint64_t side_mask = (1u << side_bits) - 1;
  std::vector<uint64_t> sides;
  sides.reserve(static_cast<size_t>(corners));
  for (int32_t t = 0; t < n; t++)
    for (int32_t k = 0; k < 3; k++) {
      auto a = static_cast<uint64_t>(corner[static_cast<size_t>(3 * t + k)]);
      auto b = static_cast<uint64_t>(corner[static_cast<size_t>(3 * t + (k == 2 ? 0 : k + 1))]);
      if (a == b) continue;
      if (a > b) std::swap(a, b);
      sides.push_back((a << side_bits | b) << side_bits | static_cast<uint64_t>(3 * t + k));
    }
  std::sort(sides.begin(), sides.end());
  auto side_of = [&](size_t i) { return static_cast<int32_t>(sides[i] & side_mask); };
  std::vector<int32_t> side_edge(static_cast<size_t>(corners), -1), edge_end, edge_first;
  edge_end.reserve(2 * sides.size());
  edge_first.reserve(sides.size() + 1);
  for (size_t i = 0; i < sides.size(); i++) {
    const uint64_t key = sides[i] >> side_bits;
    if (i == 0 || key != sides[i - 1] >> side_bits) {
      edge_first.push_back(static_cast<int32_t>(i));
      edge_end.push_back(static_cast<int32_t>(key >> side_bits));
      edge_end.push_back(static_cast<int32_t>(key & side_mask));
    }
    side_edge[static_cast<size_t>(side_of(i))] = static_cast<int32_t>(edge_first.size()) - 1;
  }
  const auto nedges = static_cast<int32_t>(edge_first.size());
  edge_first.push_back(static_cast<int32_t>(sides.size()));

  // Slabs: the strips between neighbouring levels of the points. A triangle or an edge spans the slabs
  // from its lowest level to its highest; within a slab which of them cross it does not change.
  std::vector<int32_t> levels;
  levels.reserve(npoints);
  for (size_t i = 0; i < npoints; i++) levels.push_back(points[2 * i + 1]);
  std::sort(levels.begin(), levels.end());
  levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
  auto level_of = [&](int32_t point) {
    return static_cast<int32_t>(std::lower_bound(levels.begin(), levels.end(), points[static_cast<size_t>(2 * point + 1)]) -
                                levels.begin());
  };
  std::vector<int32_t> point_level(static_cast<size_t>(npoints));
  for (size_t i = 0; i < npoints; i++) point_level[i] = level_of(static_cast<int32_t>(i));
  struct span_of_slabs {
    int32_t from, to;  // slabs from .. to - 1
  };
  auto tri_slabs = [&](int32_t t) {
    const int32_t a = point_level[static_cast<size_t>(corner[static_cast<size_t>(3 * t)])];
    const int32_t b = point_level[static_cast<size_t>(corner[static_cast<size_t>(3 * t + 1)])];
    const int32_t c = point_level[static_cast<size_t>(corner[static_cast<size_t>(3 * t + 2)])];
    return span_of_slabs{std::min({a, b, c}), std::max({a, b, c})};
  };
  auto edge_slabs = [&](int32_t e) {
    const int32_t a = point_level[static_cast<size_t>(edge_end[static_cast<size_t>(2 * e)])];
    const int32_t b = point_level[static_cast<size_t>(edge_end[static_cast<size_t>(2 * e + 1)])];
    return span_of_slabs{std::min(a, b), std::max(a, b)};
  };

  // The groups, grown one triangle at a time across shared edges: a triangle joins when every slab it
  // spans beyond the shared edge is one that the group does not reach yet, so each slab keeps one piece.
  std::vector<int32_t> group_of(static_cast<size_t>(n), -1), pieces(levels.size() + 1, 0);
  std::vector<int32_t> edge_stamp(static_cast<size_t>(nedges), -1);
  std::vector<int32_t> group_corners, group_edge_ends, group_link_ends, queue;
  std::vector<cgm_mesh_group> groups;
  group_corners.reserve(static_cast<size_t>(corners));
  group_edge_ends.reserve(2 * static_cast<size_t>(corners));
  group_link_ends.reserve(2 * static_cast<size_t>(n));
  queue.reserve(static_cast<size_t>(n));
  groups.reserve(static_cast<size_t>(n));
  int32_t tallest = 0;
  for (int32_t seed = 0; seed < n; seed++) {
    if (group_of[static_cast<size_t>(seed)] >= 0) continue;
    const auto g = static_cast<int32_t>(groups.size());
    auto count = [](const std::vector<int32_t>& v, size_t per) { return static_cast<int32_t>(v.size() / per); };
    cgm_mesh_group group{count(group_corners, 3), 0, count(group_edge_ends, 2), 0, count(group_link_ends, 2), 0, 0};
    int64_t heights = 0;
    // The higher end first (model y points up): the end a positive scale places above the other.
    auto push_ends = [&](std::vector<int32_t>& to, int32_t e) {
      int32_t a = edge_end[static_cast<size_t>(2 * e)], b = edge_end[static_cast<size_t>(2 * e + 1)];
      if (points[2 * static_cast<size_t>(a) + 1] < points[2 * static_cast<size_t>(b) + 1]) std::swap(a, b);
      to.push_back(cgm_mesh_stride * a);
      to.push_back(cgm_mesh_stride * b);
    };
    int32_t low = tri_slabs(seed).from, high = tri_slabs(seed).to;  // the slabs touched, to be cleared
    for (int32_t s = low; s < high; s++) pieces[static_cast<size_t>(s)]++;
    group_of[static_cast<size_t>(seed)] = g;
    queue.assign(1, seed);
    for (size_t head = 0; head < queue.size(); head++) {
      const int32_t u = queue[head];
      for (int32_t k = 0; k < 3; k++) group_corners.push_back(cgm_mesh_stride * corner[static_cast<size_t>(3 * u + k)]);
      heights += static_cast<int64_t>(levels[static_cast<size_t>(tri_slabs(u).to)]) - levels[static_cast<size_t>(tri_slabs(u).from)];
      for (int32_t k = 0; k < 3; k++) {
        const int32_t e = side_edge[static_cast<size_t>(3 * u + k)];
        if (e < 0) continue;
        if (edge_stamp[static_cast<size_t>(e)] != g) {
          edge_stamp[static_cast<size_t>(e)] = g;
          push_ends(group_edge_ends, e);
        }
        const span_of_slabs shared = edge_slabs(e);
        for (int32_t i = edge_first[static_cast<size_t>(e)]; i < edge_first[static_cast<size_t>(e) + 1]; i++) {
          const int32_t v = side_of(static_cast<size_t>(i)) / 3;
          if (group_of[static_cast<size_t>(v)] >= 0) continue;
          const span_of_slabs own = tri_slabs(v);
          bool fits = true;
          for (int32_t s = own.from; s < own.to && fits; s++)
            if ((s < shared.from || s >= shared.to) && pieces[static_cast<size_t>(s)] != 0) fits = false;
          if (!fits) continue;
          for (int32_t s = own.from; s < own.to; s++)
            if (s < shared.from || s >= shared.to) pieces[static_cast<size_t>(s)]++;
          low = std::min(low, own.from);
          high = std::max(high, own.to);
          group_of[static_cast<size_t>(v)] = g;
          push_ends(group_link_ends, e);
          queue.push_back(v);
        }
      }
    }
    for (int32_t s = low; s < high; s++) pieces[static_cast<size_t>(s)] = 0;
    group.tris = count(group_corners, 3) - group.first_tri;
    group.edges = count(group_edge_ends, 2) - group.first_edge;
    group.links = count(group_link_ends, 2) - group.first_link;
    group.height = static_cast<int32_t>(heights / group.tris);
    groups.push_back(group);
    if (group.tris > 1) tallest = std::max(tallest, group.height);
  }

  auto* mesh = new cgm_mesh;
  mesh->npoints = static_cast<int32_t>(npoints);
  mesh->points = copy_out(points);
  mesh->ngroups = static_cast<int32_t>(groups.size());
  mesh->groups = copy_out(groups);
  mesh->tallest = tallest;
  mesh->group_corners = copy_out(group_corners);
  mesh->group_edge_ends = copy_out(group_edge_ends);
  mesh->group_link_ends = copy_out(group_link_ends);
  mesh->placed = new int32_t[cgm_mesh_stride * static_cast<size_t>(npoints)];
  return mesh;
}

void cgm_mesh_free(cgm_mesh* mesh) {
  if (!mesh) return;
  delete[] mesh->points;
  delete[] mesh->groups;
  delete[] mesh->group_corners;
  delete[] mesh->group_edge_ends;
  delete[] mesh->group_link_ends;
  delete[] mesh->placed;
  delete mesh;
}

// A filled polygon's triangles as shared corners and edges, cut into groups that the rasteriser can fill a
// row at a time instead of a triangle at a time.
//
// Two triangles of one polygon that share an edge share that edge's x on every row the edge reaches, so
// their spans on such a row overlap and join into one. Within a group every triangle but the first is
// joined to one before it by such a shared edge (a link), so the links make a forest: on any row, the
// triangles reaching it less the links reaching it is the number of separate pieces. Where that is one, the
// row is a single span from the least to the greatest x of the group's edges on it. The groups are chosen
// so that every level line meets each group's area once; rows where rounding still splits one are drawn
// triangle by triangle.
#pragma once
#include <cstdint>

struct cgm_prim;

struct cgm_mesh_group {
  int32_t first_tri, tris;    // into cgm_mesh::group_corners, 3 a triangle
  int32_t first_edge, edges;  // into cgm_mesh::group_edge_ends, 2 an edge
  int32_t first_link, links;  // into cgm_mesh::group_link_ends, 2 a link
  int32_t height;             // the mean height of its triangles, model units
};

// Points are named by their offset into `placed`: 4 times their index.
constexpr int32_t cgm_mesh_stride = 4;

struct cgm_mesh {
  int32_t npoints = 0;
  int32_t* points = nullptr;  // x, y of each corner, model units, each point once
  int32_t ngroups = 0;
  cgm_mesh_group* groups = nullptr;
  int32_t tallest = 0;  // the greatest height of a group of two triangles or more
  int32_t* group_corners = nullptr;    // the corners of each group's triangles, 3 a triangle
  int32_t* group_edge_ends = nullptr;  // the two different ends of every edge of the group's triangles, once a group
  int32_t* group_link_ends = nullptr;  // the ends of the edge that each link's two triangles share
  // Room for the rasteriser, cgm_mesh_stride values a point: x and y placed (quarter pixels), the row, and
  // one left free, so that a point's offset is its index shifted.
  int32_t* placed = nullptr;
};

// The mesh of the primitive's triangles (model units), or null when it has fewer than two.
cgm_mesh* cgm_mesh_make(const cgm_prim* primitive);
void cgm_mesh_free(cgm_mesh* mesh);

// Integer polygon work for the picture converter: cleaning, simplifying, splitting crossings, bridging holes,
// and the loader's own ear clipping (cgm_triangulate) to prove that each polygon keeps its fill.
#pragma once
#include <cstdint>
#include <vector>

struct ipt {
  int32_t x, y;
  bool operator==(const ipt& o) const { return x == o.x && y == o.y; }
};
using ring = std::vector<ipt>;

// Twice the signed area (positive counter-clockwise with y up).
int64_t ring_area2(const ring& r);
// Drops repeated consecutive points (and a last point equal to the first) and points on a straight line
// with their neighbours, until none is left.
void ring_clean(ring* r);
// Douglas-Peucker on a closed ring with the given tolerance; the result is cleaned.
ring ring_simplify(const ring& r, double tol);
// Douglas-Peucker on an open chain: both ends stay; repeated consecutive points are dropped.
ring chain_simplify(const ring& r, double tol);
// True when two edges of the ring that are not neighbours touch or cross.
bool ring_self_crossing(const ring& r);
// Cuts a self-crossing ring at its crossings into simple rings (those that still fail are dropped).
std::vector<ring> ring_split_crossings(const ring& r);
// Point in polygon (crossing number).
bool ring_contains(const ring& r, double x, double y);
// The loader's ear clipping on a copy of the ring (a last point equal to the first dropped, as the loader
// drops it): the number of triangles it keeps (0 when it gives up), and whether they cover the ring once.
int32_t earclip_triangles(const ring& r, bool* exact);
// Joins the holes into the outer ring with bridges so that the demo's ear clipping fills it exactly.
// Holes that cannot be joined are left out and counted in *lost.
ring bridge_holes(const ring& outer, const std::vector<ring>& holes, int* lost);

// Integer polygon work for the picture converter: cleaning, simplifying, splitting crossings, bridging holes,
// and the loader's own ear clipping (cgm_triangulate) to prove that each polygon keeps its fill.
#include "geometry.h"

#include "cgm.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Integer polygon code in which a ring's last point joins its first without being repeated, and
// the sign of a cross product tells on which side of a line a point lies. Those signs drive the
// segment tests, and the segment tests in turn drive the crossing check, the splitting and the
// choice of bridges. Simplifying and splitting both pass their rings through ring_clean, so they
// work without repeats or straight-line points. Bridging merges one hole at a time into a growing
// outline and accepts a merge after earclip_triangles has cut it exactly. The functions share no
// state, and ring_clean is the one that changes its argument in place.
int64_t cross(ipt a, ipt b, ipt c) {
  return static_cast<int64_t>(b.x - a.x) * (c.y - a.y) - static_cast<int64_t>(b.y - a.y) * (c.x - a.x);
}

int sign(int64_t v) { return (v > 0) - (v < 0); }

// Tests the bounding box of a-b alone, so it answers for the segment only when p is already known
// to lie on the line through a and b.
bool on_segment(ipt a, ipt b, ipt p) {
  return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
         p.y <= std::max(a.y, b.y);
}

// Segments touch or cross (endpoints included).
bool segments_meet(ipt a, ipt b, ipt c, ipt d) {
  // Each sign tells on which side of one segment's line an end of the other lies. For (0,0)-(4,4)
  // against (0,4)-(4,0) they are -1, 1, 1, -1, so both products are negative and the segments
  // cross.
  int d1 = sign(cross(c, d, a)), d2 = sign(cross(c, d, b)), d3 = sign(cross(a, b, c)), d4 = sign(cross(a, b, d));
  if (d1 * d2 < 0 && d3 * d4 < 0) return true;
  // A zero sign means that end lies on the other segment's line, which makes the product above
  // zero; touching and overlapping segments are found here instead.
  if (d1 == 0 && on_segment(c, d, a)) return true;
  if (d2 == 0 && on_segment(c, d, b)) return true;
  if (d3 == 0 && on_segment(a, b, c)) return true;
  if (d4 == 0 && on_segment(a, b, d)) return true;
  return false;
}

// Douglas-Peucker between points i0 and i1 of r; i1 may be r.size(), which stands for point 0 of a closed ring.
void dp(const ring& r, size_t i0, size_t i1, double tol, std::vector<bool>* keep) {
  if (i1 <= i0 + 1) return;
  ipt a = r[i0], b = r[i1 % r.size()];
  double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
  double best = -1;
  size_t bi = i0;
  for (size_t i = i0 + 1; i < i1; i++) {
    // When both ends are the same place there is no line to measure from, so the distance to that
    // point is used and the division by zero is avoided.
    double d = len == 0 ? std::hypot(r[i].x - a.x, r[i].y - a.y)
                        : std::fabs(dx * (r[i].y - a.y) - dy * (r[i].x - a.x)) / len;
    if (d > best) {
      best = d;
      bi = i;
    }
  }
  // A point exactly at the tolerance is dropped, and everything between i0 and i1 goes with it.
  if (best > tol) {
    (*keep)[bi] = true;
    dp(r, i0, bi, tol, keep);
    dp(r, bi, i1, tol, keep);
  }
}

}  // namespace

// For the square (0,0), (2,0), (2,2), (0,2) the terms are 0, 4, 4 and 0, giving 8 for an area of
// 4. Staying doubled keeps the result an integer.
int64_t ring_area2(const ring& r) {
  int64_t s = 0;
  for (size_t i = 0; i < r.size(); i++) {
    const ipt& a = r[i];
    const ipt& b = r[(i + 1) % r.size()];
    s += static_cast<int64_t>(a.x) * b.y - static_cast<int64_t>(b.x) * a.y;
  }
  return s;
}

void ring_clean(ring* r) {
  // One straight-line point goes per pass, then the scan starts again, because its removal can
  // make two equal points neighbours or put others on a line. A zero cross product also catches a
  // spike that folds back on itself.
  for (;;) {
    ring o;
    for (const ipt& p : *r)
      if (o.empty() || !(o.back() == p)) o.push_back(p);
    while (o.size() > 1 && o.back() == o.front()) o.pop_back();
    // A ring that shrinks below three points has no area and becomes empty, so callers must expect
    // an empty result.
    if (o.size() < 3) {
      r->clear();
      return;
    }
    size_t n = o.size(), i = 0;
    while (i < n && cross(o[(i + n - 1) % n], o[i], o[(i + 1) % n]) != 0) i++;
    if (i == n) {
      *r = o;
      return;
    }
    o.erase(o.begin() + static_cast<std::ptrdiff_t>(i));
    *r = o;
  }
}

ring ring_simplify(const ring& r0, double tol) {
  ring r = r0;
  ring_clean(&r);
  if (r.size() < 4 || tol <= 0) return r;
  // A closed ring has no natural ends, so point 0 and the point farthest from it serve as the two
  // fixed ends of the halves.
  size_t far = 0;
  double best = -1;
  for (size_t i = 1; i < r.size(); i++) {
    double d = std::hypot(r[i].x - r[0].x, r[i].y - r[0].y);
    if (d > best) {
      best = d;
      far = i;
    }
  }
  std::vector<bool> keep(r.size(), false);
  keep[0] = keep[far] = true;
  dp(r, 0, far, tol, &keep);
  // Passing r.size() as the end makes the second half run back to point 0.
  dp(r, far, r.size(), tol, &keep);
  ring o;
  for (size_t i = 0; i < r.size(); i++)
    if (keep[i]) o.push_back(r[i]);
  ring_clean(&o);
  return o;
}

ring chain_simplify(const ring& r, double tol) {
  if (r.size() < 3) return r;
  std::vector<bool> keep(r.size(), false);
  keep.front() = keep.back() = true;
  dp(r, 0, r.size() - 1, tol, &keep);
  ring o;
  for (size_t i = 0; i < r.size(); i++)
    if (keep[i] && (o.empty() || !(o.back() == r[i]))) o.push_back(r[i]);
  return o;
}

bool ring_self_crossing(const ring& r) {
  size_t n = r.size();
  if (n < 3) return true;
  for (size_t i = 0; i < n; i++) {
    ipt a = r[i], b = r[(i + 1) % n];
    for (size_t j = i + 1; j < n; j++) {
      // Neighbouring edges, including the last with the first, share a point and would otherwise
      // count as meeting.
      if (j == i + 1 || (i == 0 && j == n - 1)) {
        // neighbours meet at their shared point; they must not fold back over each other
        continue;
      }
      if (segments_meet(a, b, r[j], r[(j + 1) % n])) return true;
    }
  }
  return false;
}

bool ring_contains(const ring& r, double x, double y) {
  bool in = false;
  size_t n = r.size();
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    double xi = r[i].x, yi = r[i].y, xj = r[j].x, yj = r[j].y;
    // The uneven comparison counts a corner at height y once rather than twice, and it lets the
    // division run only when yi and yj differ.
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
  }
  return in;
}

static void split_rec(const ring& r0, int depth, std::vector<ring>* out) {
  ring r = r0;
  ring_clean(&r);
  if (r.size() < 3) return;
  if (!ring_self_crossing(r)) {
    out->push_back(r);
    return;
  }
  // Rounded crossing points can keep a ring from becoming simple, so the recursion is bounded and
  // such a ring is dropped.
  if (depth > 40) return;
  size_t n = r.size();
  for (size_t i = 0; i < n; i++) {
    ipt a = r[i], b = r[(i + 1) % n];
    for (size_t j = i + 2; j < n; j++) {
      if (i == 0 && j == n - 1) continue;
      ipt c = r[j], d = r[(j + 1) % n];
      if (!segments_meet(a, b, c, d)) continue;
      double den = static_cast<double>(b.x - a.x) * (d.y - c.y) - static_cast<double>(b.y - a.y) * (d.x - c.x);
      ipt x;
      // Parallel edges that meet lie on one line, so an existing end point serves as the cut.
      if (den == 0) {
        x = on_segment(a, b, c) ? c : d;
      } else {
        double t = (static_cast<double>(c.x - a.x) * (d.y - c.y) - static_cast<double>(c.y - a.y) * (d.x - c.x)) / den;
        x = {static_cast<int32_t>(std::lround(a.x + t * (b.x - a.x))), static_cast<int32_t>(std::lround(a.y + t * (b.y - a.y)))};
      }
      // The ring is cut in two at x. With four points, i = 0 and j = 2, la is x, r1, r2 and lb is
      // r3, r0, x; both go round again because either may still cross itself.
      ring la{x}, lb;
      for (size_t k = i + 1; k <= j; k++) la.push_back(r[k]);
      for (size_t k = j + 1; k < n; k++) lb.push_back(r[k]);
      for (size_t k = 0; k <= i; k++) lb.push_back(r[k]);
      lb.push_back(x);
      split_rec(la, depth + 1, out);
      split_rec(lb, depth + 1, out);
      return;
    }
  }
}

std::vector<ring> ring_split_crossings(const ring& r) {
  std::vector<ring> out;
  split_rec(r, 0, &out);
  return out;
}

int32_t earclip_triangles(const ring& r0, bool* exact) {
  *exact = false;
  ring v = r0;
  if (v.size() > 1 && v.back() == v.front()) v.pop_back();
  if (v.size() < 3) return 0;
  // The loader's own cut, on a copy of the points as it would hold them.
  std::vector<int32_t> points;
  points.reserve(2 * v.size());
  for (const ipt& p : v) {
    points.push_back(p.x);
    points.push_back(p.y);
  }
  cgm_prim prim{};
  prim.flags = 2;
  cgm_triangulate(&prim, points.data(), static_cast<int32_t>(v.size()));
  int64_t total = 0;
  for (int32_t t = 0; t < prim.ntri; t++) {
    const int32_t* q = prim.tri + 6 * t;
    // Overlapping triangles push this sum above the ring's doubled area and gaps leave it below,
    // so equality with the ring's own figure is the test.
    total += std::llabs(cross({q[0], q[1]}, {q[2], q[3]}, {q[4], q[5]}));
  }
  int32_t count = prim.ntri;
  delete[] prim.tri;  // the loader's pictures keep theirs; this one is only looked at
  *exact = count > 0 && total == std::llabs(ring_area2(v));
  return count;
}

ring bridge_holes(const ring& outer0, const std::vector<ring>& holes0, int* lost) {
  ring cur = outer0;
  // The outer ring is made positive and the holes negative, so that the merged outline keeps its
  // filled side consistent along the bridge.
  if (ring_area2(cur) < 0) std::reverse(cur.begin(), cur.end());
  std::vector<ring> holes;
  for (const ring& h : holes0) {
    ring q = h;
    if (q.size() < 3) continue;
    if (ring_area2(q) > 0) std::reverse(q.begin(), q.end());
    holes.push_back(q);
  }
  // the biggest holes first: they matter most
  std::stable_sort(holes.begin(), holes.end(),
                   [](const ring& a, const ring& b) { return std::llabs(ring_area2(a)) > std::llabs(ring_area2(b)); });
  for (size_t hi = 0; hi < holes.size(); hi++) {
    const ring& h = holes[hi];
    // A merge adds the hole's points plus two repeated bridge ends; a result above 480 points is
    // refused and the hole counted as lost.
    if (cur.size() + h.size() + 2 > 480) {
      (*lost)++;
      continue;
    }
    struct cand {
      double d;
      size_t i, j;
    };
    std::vector<cand> cands;
    for (size_t i = 0; i < cur.size(); i++)
      for (size_t j = 0; j < h.size(); j++)
        cands.push_back({std::hypot(cur[i].x - h[j].x, cur[i].y - h[j].y), i, j});
    // Ties in length are settled by index, so the same input gives the same bridges.
    std::sort(cands.begin(), cands.end(), [](const cand& a, const cand& b) {
      return a.d != b.d ? a.d < b.d : (a.i != b.i ? a.i < b.i : a.j < b.j);
    });
    bool done = false;
    for (size_t c = 0; c < cands.size() && c < 60 && !done; c++) {
      ipt o = cur[cands[c].i], p = h[cands[c].j];
      bool clear = true;
      auto check = [&](const ring& r) {
        for (size_t k = 0; k < r.size() && clear; k++) {
          ipt a = r[k], b = r[(k + 1) % r.size()];
          // Edges that touch an end of the bridge would always meet it, so they are passed over.
          if (a == o || b == o || a == p || b == p) continue;
          if (segments_meet(o, p, a, b)) clear = false;
        }
      };
      check(cur);
      // Holes before hi are already part of cur or were given up, so checking starts with this
      // one.
      for (size_t k = hi; k < holes.size(); k++) check(holes[k]);
      if (!clear) continue;
      ring m;
      // The outline runs to the bridge, goes once round the hole back to its starting point, and
      // returns to continue from the same outer point.
      for (size_t k = 0; k <= cands[c].i; k++) m.push_back(cur[k]);
      for (size_t k = 0; k <= h.size(); k++) m.push_back(h[(cands[c].j + k) % h.size()]);
      for (size_t k = cands[c].i; k < cur.size(); k++) m.push_back(cur[k]);
      bool exact;
      int32_t t = earclip_triangles(m, &exact);
      // A simple polygon of n points cuts into n - 2 triangles: a square with a square hole merges
      // to 10 points and needs 8. Otherwise the next longer bridge is tried.
      if (t == static_cast<int32_t>(m.size()) - 2 && exact) {
        cur = m;
        done = true;
      }
    }
    if (!done) (*lost)++;
  }
  return cur;
}

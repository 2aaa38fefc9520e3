#include "geo/min_area_rect.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace rc::geo {

namespace {

double cross(XY o, XY a, XY b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }
double dot(XY a, XY b) { return a.x * b.x + a.y * b.y; }
XY sub(XY a, XY b) { return {a.x - b.x, a.y - b.y}; }
XY along(XY p, XY dir, double t) { return {p.x + dir.x * t, p.y + dir.y * t}; }

// The points that may lie on the hull. The points of least and greatest y,
// x - y, x and x + y, taken counter-clockwise, span a convex octagon inside
// the hull: a point clearly inside it is no hull vertex. On a lattice or a
// dense scatter of elevation samples almost every point is, so the sort
// that follows works on a few thousand points rather than millions. A point
// within rounding of an edge of the octagon is kept.
std::vector<XY> hull_candidates(std::span<const XY> pts) {
  // One pass for the eight extremes, counter-clockwise from the bottom:
  // least y, greatest x - y, greatest x, greatest x + y, greatest y, least
  // x - y, least x, least x + y (the first point of each extreme).
  XY corner[8];
  double key[8];
  const auto keys = [](XY p, double (&k)[8]) {
    k[0] = p.y, k[1] = p.y - p.x, k[2] = -p.x, k[3] = -p.x - p.y;
    k[4] = -p.y, k[5] = p.x - p.y, k[6] = p.x, k[7] = p.x + p.y;
  };
  keys(pts.front(), key);
  std::fill(std::begin(corner), std::end(corner), pts.front());
  for (const XY& p : pts) {
    double k[8];
    keys(p, k);
    for (int i = 0; i < 8; ++i) {
      if (k[i] < key[i]) {
        key[i] = k[i];
        corner[i] = p;
      }
    }
  }
  // A margin far above the rounding of a cross product: its differences of
  // coordinates of this size, times sides of this extent.
  double scale = 0, extent = 0;
  for (const XY& c : corner) {
    scale = std::max({scale, std::abs(c.x), std::abs(c.y)});
    extent = std::max({extent, std::abs(c.x - corner[0].x), std::abs(c.y - corner[0].y)});
  }
  const double margin = 1e-12 * (scale + extent) * extent;
  // Points on one line, or nearly so, span no octagon: all are candidates.
  double twice_area = 0;
  for (int i = 0; i < 8; ++i) twice_area += cross(corner[0], corner[i], corner[(i + 1) % 8]);
  if (!(twice_area > margin)) return {pts.begin(), pts.end()};
  std::vector<XY> out;
  for (const XY& q : pts) {
    bool inside = true;
    for (int i = 0; i < 8 && inside; ++i) {
      const XY a = corner[i];
      const XY b = corner[(i + 1) % 8];
      if (a == b) continue;
      inside = cross(a, b, q) > margin;
    }
    if (!inside) out.push_back(q);
  }
  return out;
}

}  // namespace

std::vector<XY> convex_hull_ccw(std::span<const XY> pts) {
  std::vector<XY> p(pts.begin(), pts.end());
  std::sort(p.begin(), p.end(), [](XY a, XY b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  p.erase(std::unique(p.begin(), p.end()), p.end());
  if (p.size() < 3) return p;

  // Andrew's monotone chain: the lower hull left to right, then the upper
  // hull right to left; a turn that is not strictly to the left is dropped.
  std::vector<XY> hull(2 * p.size());
  std::size_t k = 0;
  for (const XY& q : p) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], q) <= 0) --k;
    hull[k++] = q;
  }
  for (std::size_t i = p.size() - 1, lower = k + 1; i-- > 0;) {
    while (k >= lower && cross(hull[k - 2], hull[k - 1], p[i]) <= 0) --k;
    hull[k++] = p[i];
  }
  hull.resize(k - 1);  // the last point is the first again
  return hull;
}

std::vector<XY> convex_hull_of_many(std::span<const XY> pts) {
  if (pts.empty()) return {};
  return convex_hull_ccw(hull_candidates(pts));
}

std::array<XY, 4> minimum_area_rectangle(std::span<const XY> pts) {
  if (pts.empty()) throw std::invalid_argument("minimum_area_rectangle: no points");
  const std::vector<XY> h = convex_hull_ccw(pts);
  if (h.size() == 1) return {h[0], h[0], h[0], h[0]};
  if (h.size() == 2) return {h[0], h[1], h[1], h[0]};

  const std::size_t n = h.size();
  auto at = [&](std::size_t i) { return h[i % n]; };
  // Rotating calipers: as the edge turns counter-clockwise, the points of
  // greatest extent along it (a), away from it (b) and least along it (c)
  // move counter-clockwise too, so each only ever steps forward.
  std::size_t a = 1, b = 0, c = 0;
  double best_area = INFINITY;
  std::array<XY, 4> best{};
  for (std::size_t i = 0; i < n; ++i) {
    const XY e = sub(at(i + 1), at(i));
    const double len = std::hypot(e.x, e.y);
    const XY u{e.x / len, e.y / len};
    const XY v{-u.y, u.x};
    if (a < i + 1) a = i + 1;
    while (dot(sub(at(a + 1), at(a)), u) > 0) ++a;
    if (i == 0) b = a;
    while (dot(sub(at(b + 1), at(b)), v) > 0) ++b;
    if (i == 0) c = b;
    while (dot(sub(at(c + 1), at(c)), u) < 0) ++c;

    const double umax = dot(sub(at(a), at(i)), u);
    const double umin = dot(sub(at(c), at(i)), u);
    const double vmax = dot(sub(at(b), at(i)), v);
    const double area = (umax - umin) * vmax;
    if (area < best_area) {
      best_area = area;
      const XY c0 = along(at(i), u, umin), c1 = along(at(i), u, umax);
      best = {c0, c1, along(c1, v, vmax), along(c0, v, vmax)};
    }
  }
  return best;
}

}  // namespace rc::geo

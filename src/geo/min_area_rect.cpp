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

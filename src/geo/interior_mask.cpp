#include "geo/interior_mask.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace rc::geo {

namespace {

struct Edge {
  XY a;
  XY b;
};

// An x-range of a row in which the crossing count cannot be trusted: around
// a crossing (by the rounding of its position) and along an edge that ends
// on the row or runs along it. Nodes there are decided by GEOS.
struct Doubt {
  double lo;
  double hi;
};

class RowScanner {
 public:
  RowScanner(std::vector<Edge> edges, double eps) : edges_(std::move(edges)), eps_(eps) {}

  // The crossings of row y, sorted, and the merged ranges of doubt, sorted.
  void scan(double y, std::vector<double>& crossings, std::vector<Doubt>& doubts) const {
    crossings.clear();
    doubts.clear();
    for (const Edge& e : edges_) {
      const double lo = std::min(e.a.y, e.b.y);
      const double hi = std::max(e.a.y, e.b.y);
      if (y < lo - eps_ || y > hi + eps_) continue;
      if (std::abs(y - e.a.y) <= eps_ || std::abs(y - e.b.y) <= eps_) {
        doubts.push_back({std::min(e.a.x, e.b.x) - eps_, std::max(e.a.x, e.b.x) + eps_});
      }
      // Half-open rule: an edge counts when y lies in [lo, hi).
      if ((e.a.y > y) == (e.b.y > y)) continue;
      const double dx = e.b.x - e.a.x;
      const double dy = e.b.y - e.a.y;
      const double x = e.a.x + (y - e.a.y) * dx / dy;
      const double tol = eps_ * (1.0 + std::abs(dx / dy));
      crossings.push_back(x);
      doubts.push_back({x - tol, x + tol});
    }
    std::sort(crossings.begin(), crossings.end());
    std::sort(doubts.begin(), doubts.end(), [](const Doubt& p, const Doubt& q) { return p.lo < q.lo; });
    size_t merged = 0;
    for (const Doubt& d : doubts) {
      if (merged > 0 && d.lo <= doubts[merged - 1].hi) {
        doubts[merged - 1].hi = std::max(doubts[merged - 1].hi, d.hi);
      } else {
        doubts[merged++] = d;
      }
    }
    doubts.resize(merged);
  }

 private:
  std::vector<Edge> edges_;
  double eps_;
};

}  // namespace

std::vector<std::uint8_t> interior_mask(const Geom& area, std::span<const double> xs, std::span<const double> ys) {
  std::vector<std::uint8_t> mask(xs.size() * ys.size(), 0);
  if (mask.empty()) return mask;
  const std::vector<std::vector<XY>> rings = area.polygon_rings();
  if (rings.empty()) return mask;

  std::vector<Edge> edges;
  double scale = 1.0;
  for (const auto& ring : rings) {
    for (size_t i = 0; i + 1 < ring.size(); ++i) {
      if (ring[i] == ring[i + 1]) continue;
      edges.push_back({ring[i], ring[i + 1]});
      scale = std::max({scale, std::abs(ring[i].x), std::abs(ring[i].y)});
    }
  }
  for (double v : xs) scale = std::max(scale, std::abs(v));
  for (double v : ys) scale = std::max(scale, std::abs(v));
  // Far above the rounding of a crossing's position, far below any spacing
  // a terrain lattice has.
  const double eps = 1e-9 * scale;
  const RowScanner scanner(std::move(edges), eps);

  const Envelope box = area.bounds();
  std::optional<Prepared> exact;
  auto geos_inside = [&](double x, double y) {
    if (!exact) exact.emplace(area);
    return exact->contains_xy(x, y);
  };

  std::vector<double> crossings;
  std::vector<Doubt> doubts;
  for (size_t r = 0; r < ys.size(); ++r) {
    const double y = ys[r];
    if (y < box.miny - eps || y > box.maxy + eps) continue;
    scanner.scan(y, crossings, doubts);
    std::uint8_t* row = &mask[r * xs.size()];
    size_t passed = 0;  // crossings left of the node
    size_t doubt = 0;   // the first range of doubt not left of the node
    for (size_t c = 0; c < xs.size(); ++c) {
      const double x = xs[c];
      if (x < box.minx - eps || x > box.maxx + eps) continue;
      while (passed < crossings.size() && crossings[passed] < x) ++passed;
      while (doubt < doubts.size() && doubts[doubt].hi < x) ++doubt;
      const bool trusted = doubt == doubts.size() || x < doubts[doubt].lo;
      row[c] = trusted ? static_cast<std::uint8_t>(passed % 2) : static_cast<std::uint8_t>(geos_inside(x, y));
    }
  }
  return mask;
}

}  // namespace rc::geo

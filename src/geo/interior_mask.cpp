#include "geo/interior_mask.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>

#include "base/work_pool.h"

namespace rc::geo {

namespace {

struct Edge {
  XY a;
  XY b;
};

// The edges that can reach each row of a lattice, sorted out once: row r
// lists, in the edges' order, every edge whose y-range widened by `margin`
// holds ys[r]. An edge without a finite y-range, or rows that do not ascend,
// put the edge on every row, where the row's own test decides.
class RowEdges {
 public:
  RowEdges(std::vector<Edge> edges, std::span<const double> ys, double margin) : edges_(std::move(edges)) {
    const std::size_t rows = ys.size();
    bool ascending = true;
    for (std::size_t r = 0; r < rows; ++r) {
      if (!std::isfinite(ys[r]) || (r > 0 && ys[r] < ys[r - 1])) ascending = false;
    }
    std::vector<std::pair<std::size_t, std::size_t>> span(edges_.size());
    start_.assign(rows + 1, 0);
    for (std::size_t k = 0; k < edges_.size(); ++k) {
      const Edge& e = edges_[k];
      const double lo = std::min(e.a.y, e.b.y) - margin, hi = std::max(e.a.y, e.b.y) + margin;
      if (ascending && std::isfinite(e.a.y) && std::isfinite(e.b.y) && std::isfinite(lo) && std::isfinite(hi)) {
        span[k] = {static_cast<std::size_t>(std::lower_bound(ys.begin(), ys.end(), lo) - ys.begin()),
                   static_cast<std::size_t>(std::upper_bound(ys.begin(), ys.end(), hi) - ys.begin())};
      } else {
        span[k] = {0, rows};
      }
      for (std::size_t r = span[k].first; r < span[k].second; ++r) ++start_[r + 1];
    }
    for (std::size_t r = 0; r < rows; ++r) start_[r + 1] += start_[r];
    listed_.resize(start_.back());
    std::vector<std::size_t> fill(start_.begin(), start_.end() - 1);
    for (std::size_t k = 0; k < edges_.size(); ++k) {
      for (std::size_t r = span[k].first; r < span[k].second; ++r) listed_[fill[r]++] = static_cast<std::uint32_t>(k);
    }
  }

  // Calls f(edge) for every edge listed on row r.
  template <class F>
  void each(std::size_t r, F&& f) const {
    for (std::size_t k = start_[r]; k < start_[r + 1]; ++k) f(edges_[listed_[k]]);
  }

 private:
  std::vector<Edge> edges_;
  std::vector<std::size_t> start_;  // row r: listed_[start_[r] .. start_[r + 1])
  std::vector<std::uint32_t> listed_;
};

// An x-range of a row in which the crossing count cannot be trusted: around
// a crossing (by the rounding of its position) and along an edge that ends
// on the row or runs along it. Nodes there are decided by GEOS.
struct Doubt {
  double lo;
  double hi;
};

// The crossings of row y, sorted, and the merged ranges of doubt, sorted.
void scan_row(const RowEdges& edges, std::size_t r, double y, double eps, std::vector<double>& crossings,
              std::vector<Doubt>& doubts) {
  crossings.clear();
  doubts.clear();
  edges.each(r, [&](const Edge& e) {
    const double lo = std::min(e.a.y, e.b.y);
    const double hi = std::max(e.a.y, e.b.y);
    if (y < lo - eps || y > hi + eps) return;
    if (std::abs(y - e.a.y) <= eps || std::abs(y - e.b.y) <= eps) {
      doubts.push_back({std::min(e.a.x, e.b.x) - eps, std::max(e.a.x, e.b.x) + eps});
    }
    // Half-open rule: an edge counts when y lies in [lo, hi).
    if ((e.a.y > y) == (e.b.y > y)) return;
    const double dx = e.b.x - e.a.x;
    const double dy = e.b.y - e.a.y;
    const double x = e.a.x + (y - e.a.y) * dx / dy;
    const double tol = eps * (1.0 + std::abs(dx / dy));
    crossings.push_back(x);
    doubts.push_back({x - tol, x + tol});
  });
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

// Whether the ray from p towards +x crosses the edge a-b, for an edge that
// straddles p's row (a vertex at or above p's y counts as above). Along a
// row the answer is true for the nodes left of a point and false beyond it:
// (b.x - p.x) and its product with the fixed (a.y - b.y) are monotone in
// p.x, as rounded arithmetic is.
inline bool crosses_right(XY a, XY b, bool b_above, XY p) {
  return ((b.y - p.y) * (a.x - b.x) >= (b.x - p.x) * (a.y - b.y)) == b_above;
}

// Rows per part of a mask spread over the cores.
constexpr std::size_t kRowsPerPart = 16;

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
  const RowEdges row_edges(std::move(edges), ys, eps);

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
    scan_row(row_edges, r, y, eps, crossings, doubts);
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

bool inside_path(std::span<const XY> ring, XY p) {
  const std::size_t n = ring.size();
  if (n < 3) return false;
  bool inside = false;
  XY a = ring[n - 1];
  bool a_above = a.y >= p.y;
  for (const XY& b : ring) {
    const bool b_above = b.y >= p.y;
    // The edge a-b straddles the ray's line: does it cross on p's right?
    if (a_above != b_above && crosses_right(a, b, b_above, p)) inside = !inside;
    a = b;
    a_above = b_above;
  }
  return inside;
}

std::vector<std::uint8_t> path_mask(std::span<const XY> ring, std::span<const double> xs, std::span<const double> ys) {
  const std::size_t cols = xs.size();
  std::vector<std::uint8_t> mask(cols * ys.size(), 0);
  const std::size_t n = ring.size();
  if (mask.empty() || n < 3) return mask;
  std::vector<Edge> edges;
  edges.reserve(n);
  for (std::size_t k = 0; k < n; ++k) edges.push_back({ring[k == 0 ? n - 1 : k - 1], ring[k]});
  const RowEdges row_edges(std::move(edges), ys, 0.0);

  const std::size_t parts = (ys.size() + kRowsPerPart - 1) / kRowsPerPart;
  base::parallel_for(parts, [&](std::size_t part) {
    // flips[k] turns the answer of the nodes left of node k.
    std::vector<std::uint8_t> flips(cols + 1);
    const std::size_t r1 = std::min(ys.size(), (part + 1) * kRowsPerPart);
    for (std::size_t r = part * kRowsPerPart; r < r1; ++r) {
      std::fill(flips.begin(), flips.end(), 0);
      bool any = false;
      row_edges.each(r, [&](const Edge& e) {
        const bool a_above = e.a.y >= ys[r], b_above = e.b.y >= ys[r];
        if (a_above == b_above) return;
        // The nodes the edge lies right of: a run from the row's start.
        const auto first_not = std::partition_point(xs.begin(), xs.end(), [&](double x) {
          return crosses_right(e.a, e.b, b_above, {x, ys[r]});
        });
        flips[static_cast<std::size_t>(first_not - xs.begin())] ^= 1;
        any = true;
      });
      if (!any) continue;
      std::uint8_t* row = &mask[r * cols];
      std::uint8_t inside = 0;
      for (std::size_t c = cols; c-- > 0;) {
        inside ^= flips[c + 1];
        row[c] = inside;
      }
    }
  });
  return mask;
}

}  // namespace rc::geo

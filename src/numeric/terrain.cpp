/*
 * Lays out regular grids over a box and gives them heights from scattered samples, which can also
 * be queried point by point. A grid starts with node coordinates and NaN heights; interpolation
 * writes the heights, and masking sets nodes outside a ring back to NaN. A query uses the
 * triangulation built for given boxes when one of them holds its whole extent, otherwise the
 * triangulation of all samples, made on first need.
 */
#include "numeric/terrain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "base/numtext.h"
#include "geo/interior_mask.h"
#include "numeric/local_delaunay.h"
#include "numeric/numeric_error.h"

namespace rc::numeric {

// Nodes run from lo to the first one at or past hi, rounding aside: 0 to 10 at spacing 4 gives 0,
// 4, 8, 12, while 0 to 8 gives 0, 4, 8.
std::vector<double> grid_axis(double lo, double hi, double spacing) {
  if (!(spacing > 0) || !std::isfinite(spacing)) {
    throw NumericError("Bước lưới phải là số dương (nhận được " + base::format_real(spacing) + ").");
  }
  if (!std::isfinite(lo) || !std::isfinite(hi)) {
    throw NumericError("Khung bao của lưới không hợp lệ (tọa độ không phải số hữu hạn).");
  }
  const double stop = hi + spacing;
  // Count first, so that an absurd grid fails before memory is taken.
  const double estimate = std::floor((stop - lo) / spacing) + 2;
  if (estimate > static_cast<double>(kMaxGridNodes)) {
    throw NumericError("Lưới quá lớn: khoảng " + base::format_real(estimate) + " nút trên một trục với bước " +
                       base::format_real(spacing) + ".");
  }
  std::vector<double> axis;
  for (std::size_t k = 0;; ++k) {
    // Multiplying, rather than adding spacing repeatedly, keeps rounding errors from piling up
    // along the axis.
    const double v = lo + static_cast<double>(k) * spacing;
    if (!(v < stop)) break;
    axis.push_back(v);
  }
  return axis;
}

std::vector<double> TerrainGrid::xs() const {
  if (XI.empty()) return {};
  return std::vector<double>(XI.row(0), XI.row(0) + XI.cols());
}

std::vector<double> TerrainGrid::ys() const {
  std::vector<double> out;
  out.reserve(YI.rows());
  for (std::size_t r = 0; r < YI.rows(); ++r) out.push_back(YI(r, 0));
  return out;
}

namespace {

// The cells [lo, hi) along one ascending axis of nodes that cover [a, b] with
// one cell to spare on each side.
std::pair<std::size_t, std::size_t> cells_covering(const std::vector<double>& nodes, double a, double b) {
  // The negated test also sends NaN bounds to the empty range. With nodes 0, 10, 20, 30, 40, the
  // range 12 to 18 gives cells [0, 3); a range wholly off the axis still gives the edge cell, as
  // 50 to 60 gives [3, 4).
  if (nodes.size() < 2 || !(a <= b)) return {0, 0};
  const std::size_t cells = nodes.size() - 1;
  // Last node at or below a, one cell earlier.
  const auto first_above = std::upper_bound(nodes.begin(), nodes.end(), a) - nodes.begin();
  // The subtraction is unsigned and would wrap for an index below 2.
  const std::size_t lo = first_above >= 2 ? static_cast<std::size_t>(first_above) - 2 : 0;
  // First node at or above b, one cell further.
  const auto at_or_above = std::lower_bound(nodes.begin(), nodes.end(), b) - nodes.begin();
  const std::size_t hi = std::min(cells, static_cast<std::size_t>(at_or_above) + 1);
  if (lo >= hi) return {0, 0};
  return {lo, hi};
}

}  // namespace

CellWindow TerrainGrid::cells_around(const geo::Envelope& box) const {
  const auto [c0, c1] = cells_covering(xs(), box.minx, box.maxx);
  const auto [r0, r1] = cells_covering(ys(), box.miny, box.maxy);
  if (c0 >= c1 || r0 >= r1) return {};
  return {r0, r1, c0, c1};
}

TerrainGrid grid_layout(const geo::Envelope& box, double spacing) {
  const std::vector<double> xs = grid_axis(box.minx, box.maxx, spacing);
  const std::vector<double> ys = grid_axis(box.miny, box.maxy, spacing);
  // Two axes can each pass their own limit and still make too many nodes together; dividing keeps
  // the check itself from overflowing.
  if (!xs.empty() && ys.size() > kMaxGridNodes / xs.size()) {
    throw NumericError("Lưới quá lớn: " + std::to_string(ys.size()) + " x " + std::to_string(xs.size()) +
                       " nút với bước " + base::format_real(spacing) + ".");
  }
  TerrainGrid g;
  g.XI = Grid(ys.size(), xs.size());
  g.YI = Grid(ys.size(), xs.size());
  g.ZI = Grid(ys.size(), xs.size(), std::numeric_limits<double>::quiet_NaN());
  for (std::size_t r = 0; r < ys.size(); ++r) {
    double* xr = g.XI.row(r);
    double* yr = g.YI.row(r);
    for (std::size_t c = 0; c < xs.size(); ++c) {
      xr[c] = xs[c];
      yr[c] = ys[r];
    }
  }
  return g;
}

void interpolate_linear(TerrainGrid& g, const LinearInterpolator& lin) {
  if (g.ZI.rows() != g.XI.rows() || g.ZI.cols() != g.XI.cols()) g.ZI = Grid(g.XI.rows(), g.XI.cols());
  lin.on_grid(g.xs(), g.ys(), g.ZI);
}

void mask_outside_path(TerrainGrid& g, std::span<const geo::XY> ring) {
  // Mask and heights are paired by flat index, so both must order the nodes alike. Inside nodes
  // keep their value, NaN included.
  const std::vector<std::uint8_t> inside = geo::path_mask(ring, g.xs(), g.ys());
  double* z = g.ZI.data();
  for (std::size_t k = 0; k < inside.size(); ++k) {
    if (!inside[k]) z[k] = std::numeric_limits<double>::quiet_NaN();
  }
}

SampleHeights::SampleHeights(std::span<const geo::XY> xy, std::span<const double> z)
    : xy_(xy.begin(), xy.end()), z_(z.begin(), z.end()) {
  linear();
}

SampleHeights::SampleHeights(std::span<const geo::XY> xy, std::span<const double> z,
                             std::span<const geo::Envelope> boxes)
    : xy_(xy.begin(), xy.end()), z_(z.begin(), z.end()), boxes_(boxes.begin(), boxes.end()) {
  local_ = local_delaunay(xy_, z_, {{}, boxes_});
  if (!local_) linear();
}

const LinearInterpolator& SampleHeights::linear() const {
  // Concurrent first callers wait for a single build, and the reference stays valid as long as
  // this object. If the build throws, the next call tries again.
  std::call_once(whole_made_, [this] { whole_.emplace(xy_, z_); });
  return *whole_;
}

const NearestLookup& SampleHeights::nearest() const {
  std::call_once(nearest_made_, [this] { nearest_.emplace(xy_, z_); });
  return *nearest_;
}

std::size_t SampleHeights::triangulated() const { return local_ ? local_->size() : linear().size(); }

// One box must hold the whole query, edges included: boxes spanning 0 to 10 and 10 to 20 do not
// together cover 5 to 15.
bool SampleHeights::within_boxes(const geo::Envelope& box) const {
  return std::any_of(boxes_.begin(), boxes_.end(), [&](const geo::Envelope& b) {
    return b.minx <= box.minx && box.maxx <= b.maxx && b.miny <= box.miny && box.maxy <= b.maxy;
  });
}

const LinearInterpolator& SampleHeights::linear_over(const geo::Envelope& box) const {
  return local_ && within_boxes(box) ? *local_ : linear();
}

const LinearInterpolator& SampleHeights::linear_at(geo::XY p) const { return linear_over({p.x, p.y, p.x, p.y}); }

double SampleHeights::height_at(geo::XY p) const { return linear_at(p).filled_at(p); }

std::vector<double> SampleHeights::heights_at(std::span<const geo::XY> ps) const {
  std::vector<double> out;
  out.reserve(ps.size());
  for (const geo::XY& p : ps) out.push_back(height_at(p));
  return out;
}

TerrainGrid SampleHeights::linear_grid(const geo::Envelope& box, double spacing) const {
  TerrainGrid g = grid_layout(box, spacing);
  if (g.empty()) return g;
  const std::vector<double> xs = g.xs(), ys = g.ys();
  // The nodes' extent decides, not the box: the last node may lie almost a full spacing past it,
  // where a local triangulation need not reach.
  interpolate_linear(g, linear_over({xs.front(), ys.front(), xs.back(), ys.back()}));
  return g;
}

TerrainGrid SampleHeights::filled_grid(const geo::Envelope& box, double spacing) const {
  TerrainGrid g = grid_layout(box, spacing);
  if (g.empty()) return g;
  const std::vector<double> xs = g.xs(), ys = g.ys();
  // Interpolation and filling share one triangulation, so a grid never mixes heights from two.
  const LinearInterpolator& lin = linear_over({xs.front(), ys.front(), xs.back(), ys.back()});
  interpolate_linear(g, lin);
  lin.fill_missing(xs, ys, g.ZI);
  return g;
}

}  // namespace rc::numeric

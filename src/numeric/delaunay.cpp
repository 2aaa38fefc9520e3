/*
 * Turns scattered height samples into a triangulation and reads heights from it, at single points
 * or over a whole grid. The constructor drops samples that are not finite, sorts the rest along a
 * Hilbert curve, merges repeated positions and triangulates; judge_triangles and build_point_index
 * then derive the flags and lookup tables that the const queries read. A point in a triangle that
 * gives heights is interpolated on its plane, while other points can be filled from nearby sample
 * edges by fill_at. With fewer than three distinct samples, or samples on one line, there are no
 * triangles, and the queries test for that before they touch the tables.
 */
#include "numeric/delaunay.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "base/work_pool.h"
#include "numeric/delaunay_flips.h"
#include "numeric/local_delaunay.h"
#include "numeric/numeric_error.h"
#include "numeric/qhull_delaunay.h"

namespace rc::numeric {

namespace {

// Stands for "no height" in results and in grid nodes not yet written. It is unequal even to
// itself, so it has to be tested with std::isnan.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Tolerance of the inside test on barycentric coordinates (the one SciPy's
// linear interpolator uses).
constexpr double kBaryEps = 100 * DBL_EPSILON;
// A triangle whose sine of the angle at its first vertex is below this is
// treated as flat: its barycentric transform would be meaningless.
constexpr double kFlatSine = 1000 * DBL_EPSILON;

// Position along a Hilbert curve of order 16 through the unit square.
std::uint64_t hilbert_index(std::uint32_t x, std::uint32_t y) {
  // Both coordinates must be below n = 65536; the result then fits in 32 bits. Cell (0, 0) gives
  // 0, and cell (65535, 0) adds 3 * s * s at each of the 16 levels, which sums to 4294967295, the
  // last position on the curve.
  constexpr std::uint32_t n = 1u << 16;
  std::uint64_t d = 0;
  for (std::uint32_t s = n / 2; s > 0; s /= 2) {
    const std::uint32_t rx = (x & s) ? 1 : 0;
    const std::uint32_t ry = (y & s) ? 1 : 0;
    // Quadrants are visited in the order (0,0), (0,1), (1,1), (1,0): the expression gives 0, 1, 2
    // and 3 for them, and each quadrant of side s holds s * s cells.
    d += static_cast<std::uint64_t>(s) * s * ((3 * rx) ^ ry);
    // The two quadrants with ry == 0 hold a turned copy of the curve, so the coordinates are
    // mirrored or swapped before the next level. Without this, consecutive positions would not be
    // neighbouring cells.
    if (ry == 0) {
      if (rx == 1) {
        x = n - 1 - x;
        y = n - 1 - y;
      }
      std::swap(x, y);
    }
  }
  return d;
}

// The point farthest from pts[0], and its distance.
std::pair<size_t, double> farthest_from_first(const std::vector<geo::XY>& pts) {
  // Needs at least one point. A distance of 0 means that all points coincide with pts[0]; among
  // equal distances the lowest index is kept.
  const geo::XY p0 = pts[0];
  size_t far = 0;
  double far_d = 0;
  for (size_t i = 1; i < pts.size(); ++i) {
    const double d = std::hypot(pts[i].x - p0.x, pts[i].y - p0.y);
    if (d > far_d) {
      far_d = d;
      far = i;
    }
  }
  return {far, far_d};
}

// True when every point lies on one line through pts[0] (up to rounding).
bool all_collinear(const std::vector<geo::XY>& pts) {
  const geo::XY p0 = pts[0];
  const auto [far, far_d] = farthest_from_first(pts);
  if (far_d == 0) return true;
  const double ux = pts[far].x - p0.x, uy = pts[far].y - p0.y;
  for (const geo::XY& p : pts) {
    const double vx = p.x - p0.x, vy = p.y - p0.y;
    const double cross = ux * vy - uy * vx;
    // The cross product is |u| * |v| * sin(angle) and far_d is |u|, so this asks whether the sine
    // exceeds 1e-12. A point equal to pts[0] compares 0 with 0 and passes as collinear.
    if (std::abs(cross) > 1e-12 * far_d * std::hypot(vx, vy)) return false;
  }
  return true;
}

// True when every point lies so near one line that Qhull, whose rounding
// grows with the largest coordinate, cannot tell them from it: within 1e-9
// of the larger of the largest coordinate and the spread. Asked only after
// Qhull failed: samples along one line far from the frame's origin pass
// all_collinear's test by their rounding alone.
bool on_one_line_for_qhull(const std::vector<geo::XY>& pts) {
  const geo::XY p0 = pts[0];
  const auto [far, far_d] = farthest_from_first(pts);
  if (far_d == 0) return true;
  double scale = far_d;
  for (const geo::XY& p : pts) scale = std::max({scale, std::abs(p.x), std::abs(p.y)});
  // Dividing by far_d makes the direction a unit vector, so the cross product below is the point's
  // distance from the line in coordinate units. With coordinates around 2,000,000 the allowed
  // distance is 0.002.
  const double ux = (pts[far].x - p0.x) / far_d, uy = (pts[far].y - p0.y) / far_d;
  for (const geo::XY& p : pts) {
    if (std::abs(ux * (p.y - p0.y) - uy * (p.x - p0.x)) > 1e-9 * scale) return false;
  }
  return true;
}

// First index i with axis[i] >= v (or > v), found from a guess for a uniform
// axis and corrected by walking, so it is right for any ascending axis.
class AxisFinder {
 public:
  // The axis must not be empty, since its first value is read here. The span is not copied, so the
  // axis has to outlive the finder. A single-node axis gets a step factor of 0, which makes every
  // guess 0 and leaves the work to the walk.
  explicit AxisFinder(std::span<const double> axis) : a_(axis) {
    const size_t n = a_.size();
    origin_ = a_[0];
    inv_step_ = n > 1 ? static_cast<double>(n - 1) / (a_[n - 1] - a_[0]) : 0.0;
  }
  // Returns the axis length when every value is below v. Together with first_gt it gives the
  // half-open range of nodes in a closed interval: on the axis 0, 10, 20 the interval [10, 10]
  // gives first_ge = 1 and first_gt = 2, so node 1 alone.
  size_t first_ge(double v) const {
    size_t i = guess(v);
    while (i > 0 && a_[i - 1] >= v) --i;
    while (i < a_.size() && a_[i] < v) ++i;
    return i;
  }
  size_t first_gt(double v) const {
    size_t i = guess(v);
    while (i > 0 && a_[i - 1] > v) --i;
    while (i < a_.size() && a_[i] <= v) ++i;
    return i;
  }

 private:
  size_t guess(double v) const {
    const double g = (v - origin_) * inv_step_;
    // The negated test also catches NaN. Both bounds are checked before the cast because
    // converting a double outside the range of size_t is undefined.
    if (!(g > 0)) return 0;
    if (g >= static_cast<double>(a_.size())) return a_.size();
    return static_cast<size_t>(g);
  }
  std::span<const double> a_;
  double origin_;
  double inv_step_;
};

// The walks in AxisFinder rely on sorted values, so equal neighbours are refused as well as
// descending ones, and NaN or infinity anywhere in the axis.
void check_ascending(std::span<const double> axis, const char* name) {
  for (size_t i = 0; i < axis.size(); ++i) {
    if (!std::isfinite(axis[i]) || (i > 0 && !(axis[i] > axis[i - 1]))) {
      throw NumericError(std::string("Trục ") + name + " của lưới phải là dãy số hữu hạn tăng dần.");
    }
  }
}

// A point on a shared edge passes for the triangles on both sides because of the tolerance, so
// callers decide which one answers. A NaN coordinate fails the comparisons and counts as outside.
inline bool inside(double l0, double l1, double l2) {
  return l0 >= -kBaryEps && l1 >= -kBaryEps && l2 >= -kBaryEps && l0 <= 1 + kBaryEps && l1 <= 1 + kBaryEps &&
         l2 <= 1 + kBaryEps;
}

}  // namespace

// Collects Qhull's triangles in one orientation, drops the flat ones, and passes the same flatness
// test to settle_diagonals for use on the triangles it makes. A NumericError raised on the way is
// left to the caller.
std::vector<Triangle> delaunay_triangles(std::span<const geo::XY> pts) {
  // Counterclockwise, without flat ones (their barycentric transform would
  // be meaningless), each cell then cut as its own points decide
  // (delaunay_flips.h).
  const auto usable = [pts](const Triangle& ccw) {
    Triangle t = ccw;
    // Starting from the lowest index makes the verdict independent of the vertex the triangle was
    // listed from. Rotation keeps the cyclic order and so the orientation.
    std::rotate(t.v, std::min_element(t.v, t.v + 3), t.v + 3);
    const geo::XY a = pts[t.v[0]], b = pts[t.v[1]], c = pts[t.v[2]];
    const double e1x = b.x - a.x, e1y = b.y - a.y, e2x = c.x - a.x, e2y = c.y - a.y;
    return std::abs(e1x * e2y - e2x * e1y) > kFlatSine * std::hypot(e1x, e1y) * std::hypot(e2x, e2y);
  };
  const std::vector<QhullTriangle> raw = qhull_delaunay(pts);
  std::vector<Triangle> tris;
  tris.reserve(raw.size());
  for (const QhullTriangle& q : raw) {
    Triangle t{{q[0], q[1], q[2]}};
    // Swapping two corners reverses the orientation, which turns a clockwise triangle
    // counterclockwise.
    if (orientation(pts[t.v[0]], pts[t.v[1]], pts[t.v[2]]) < 0) std::swap(t.v[1], t.v[2]);
    if (usable(t)) tris.push_back(t);
  }
  settle_diagonals(pts, tris, usable);
  return tris;
}

// Without an order box the Hilbert cells are scaled to the samples' own extent, and tiled
// triangulation may be tried.
LinearInterpolator::LinearInterpolator(std::span<const geo::XY> xy, std::span<const double> z)
    : LinearInterpolator(xy, z, std::nullopt) {}

LinearInterpolator::LinearInterpolator(std::span<const geo::XY> xy, std::span<const double> z,
                                       const std::optional<geo::Envelope>& order_box) {
  if (xy.size() != z.size()) {
    throw NumericError("Số điểm mẫu (" + std::to_string(xy.size()) + ") khác số cao độ (" +
                       std::to_string(z.size()) + ").");
  }
  // Samples with finite position and height, in input order.
  std::vector<std::size_t> keep;
  keep.reserve(xy.size());
  double minx = std::numeric_limits<double>::infinity(), miny = minx;
  double maxx = -minx, maxy = -minx;
  for (std::size_t i = 0; i < xy.size(); ++i) {
    // One bad value in x, y or z drops the whole sample. The later steps compare and sort these
    // numbers, and a NaN would break the ordering that std::sort needs.
    if (!std::isfinite(xy[i].x) || !std::isfinite(xy[i].y) || !std::isfinite(z[i])) continue;
    keep.push_back(i);
    minx = std::min(minx, xy[i].x);
    maxx = std::max(maxx, xy[i].x);
    miny = std::min(miny, xy[i].y);
    maxy = std::max(maxy, xy[i].y);
  }
  // A triangulation of n points has fewer than 2n triangles, so with n at most 1073741823 both
  // sample and triangle numbers fit in std::uint32_t.
  if (keep.size() > std::numeric_limits<std::uint32_t>::max() / 4) {
    throw NumericError("Quá nhiều điểm mẫu để tam giác hóa (" + std::to_string(keep.size()) + ").");
  }
  // Leaves an interpolator without samples: fill_at then returns NaN, and locate finds no
  // triangle.
  if (keep.empty()) return;
  // With a given box a sample's Hilbert cell depends on the box and not on the other samples, so a
  // subset that keeps the input order is sorted in the same relative order as the full set under
  // that box.
  if (order_box) {
    minx = order_box->minx, miny = order_box->miny, maxx = order_box->maxx, maxy = order_box->maxy;
  }

  // Hilbert order; equal positions end up next to each other, first input first.
  struct Key {
    std::uint64_t h;
    std::size_t i;
  };
  std::vector<Key> keys;
  keys.reserve(keep.size());
  // A zero extent would divide by zero; a factor of 0 puts all samples in the first column or row
  // of cells instead.
  const double wx = maxx > minx ? 65535.0 / (maxx - minx) : 0.0;
  const double wy = maxy > miny ? 65535.0 / (maxy - miny) : 0.0;
  // The clamp keeps samples outside the order box in its border cells and the arguments of
  // hilbert_index below 65536. Over a range of 0 to 100, a value of 50 falls in cell 32767 and a
  // value of 120 in cell 65535.
  const auto cell = [](double v, double lo, double w) {
    return static_cast<std::uint32_t>(std::clamp((v - lo) * w, 0.0, 65535.0));
  };
  for (std::size_t i : keep) {
    keys.push_back({hilbert_index(cell(xy[i].x, minx, wx), cell(xy[i].y, miny, wy)), i});
  }
  // Equal positions share a Hilbert cell, so comparing x and y next makes them adjacent. The input
  // index settles the last ties, which makes the order total and the result repeatable although
  // std::sort is not stable.
  std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
    if (a.h != b.h) return a.h < b.h;
    if (xy[a.i].x != xy[b.i].x) return xy[a.i].x < xy[b.i].x;
    if (xy[a.i].y != xy[b.i].y) return xy[a.i].y < xy[b.i].y;
    return a.i < b.i;
  });
  pts_.reserve(keys.size());
  z_.reserve(keys.size());
  src_.reserve(keys.size());
  for (const Key& k : keys) {
    const geo::XY p = xy[k.i];
    // Looking at the last kept point is enough because equal positions are adjacent. The first in
    // input order wins with its height: samples of heights 5 and 7 at one place leave 5. src_
    // keeps the input index of each survivor.
    if (!pts_.empty() && pts_.back().x == p.x && pts_.back().y == p.y) continue;  // repeated position
    pts_.push_back(p);
    z_.push_back(z[k.i]);
    src_.push_back(k.i);
  }

  // Built before the early return below, because samples that form no triangle still give filled
  // heights through nearest_.
  if (!pts_.empty()) nearest_.emplace(pts_, z_);
  if (pts_.size() < 3 || all_collinear(pts_)) return;

  // A big set is triangulated by tiles side by side where that can be shown
  // to give the same triangles (local_delaunay.h); a subset made for a band
  // (with an order box) never is.
  std::optional<std::vector<Triangle>> by_tiles;
  if (!order_box) by_tiles = tiled_delaunay(pts_);
  if (by_tiles) {
    tris_ = std::move(*by_tiles);
  } else {
    // A failure on samples that nearly share a line ends like the collinear case, with tris_ still
    // empty; any other failure goes on to the caller. The assignment is not reached when the call
    // throws.
    try {
      tris_ = delaunay_triangles(pts_);
    } catch (const NumericError&) {
      if (on_one_line_for_qhull(pts_)) return;  // no triangle, as for samples exactly on a line
      throw;
    }
  }
  // Each triangle stored from its vertex of lowest index and the triangles in
  // the order of their vertices: the same triangles come out the same,
  // whatever order Qhull made them in.
  for (Triangle& t : tris_) std::rotate(t.v, std::min_element(t.v, t.v + 3), t.v + 3);
  // This order also settles ties later: triangles are listed by ascending index in each lookup
  // cell, and locate answers with the first match that gives heights.
  std::sort(tris_.begin(), tris_.end(), [](const Triangle& p, const Triangle& q) {
    return std::lexicographical_compare(p.v, p.v + 3, q.v, q.v + 3);
  });

  // From here on the tables store positions in tris_, so the triangles must not be reordered,
  // added or removed without rebuilding both.
  judge_triangles();
  build_point_index();
}

// Lists the triangles around each sample, then flags those whose planes may give heights. The
// lists are packed into one array by counting, summing and placing: triangles (0,1,2) and (0,2,3)
// give starts 0, 2, 3, 5, 6 and the list 0, 1, 0, 0, 1, 1. Needs nearest_ and the final order of
// tris_.
void LinearInterpolator::judge_triangles() {
  around_start_.assign(pts_.size() + 1, 0);
  for (const Triangle& t : tris_) {
    for (std::uint32_t v : t.v) ++around_start_[v + 1];
  }
  for (std::size_t i = 1; i < around_start_.size(); ++i) around_start_[i] += around_start_[i - 1];
  around_.resize(around_start_.back());
  // A moving copy of the starts marks the next free slot of each sample, so around_start_ itself
  // stays intact for lookups.
  std::vector<std::uint32_t> next(around_start_.begin(), around_start_.end() - 1);
  for (std::uint32_t ti = 0; ti < tris_.size(); ++ti) {
    for (std::uint32_t v : tris_[ti].v) around_[next[v]++] = ti;
  }

  const SampleNeighbours nb = nearest_->neighbours(kSpacingRank);
  // spacing_ is the measure for edges that are too long and limits how far fill_at carries a
  // slope; nearest_other_ decides which edges are fill edges.
  spacing_.resize(pts_.size());
  nearest_other_.resize(pts_.size());
  for (std::size_t i = 0; i < pts_.size(); ++i) {
    spacing_[i] = nb.distances_of(i).back();
    nearest_other_[i] = nb.distances_of(i).front();
  }

  const auto length = [&](std::uint32_t a, std::uint32_t b) {
    return std::hypot(pts_[b].x - pts_[a].x, pts_[b].y - pts_[a].y);
  };
  gives_height_.assign(tris_.size(), 0);
  for (std::size_t i = 0; i < tris_.size(); ++i) {
    const Triangle& t = tris_[i];
    double longest = 0;
    bool far = false;
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t a = t.v[k], b = t.v[(k + 1) % 3];
      const double d = length(a, b);
      longest = std::max(longest, d);
      // The smaller spacing of the two ends counts, so an edge from a dense group to a sparse one
      // is judged by the dense end. One such edge is enough to stop the triangle from giving
      // heights.
      if (d > kFarEdge * std::min(spacing_[a], spacing_[b])) far = true;
      // Kept for rim_edges, which widens its search by this length.
      if (is_fill_edge(a, b)) longest_fill_edge_ = std::max(longest_fill_edge_, d);
    }
    const geo::XY a = pts_[t.v[0]], b = pts_[t.v[1]], c = pts_[t.v[2]];
    const double twice_area = std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
    // The least altitude is twice the area over the longest edge.
    const bool sliver = twice_area < kSliver * longest * longest;
    gives_height_[i] = !far && !sliver;
  }
}

// The larger nearest distance of the two ends counts here, unlike the test for far edges, so an
// isolated sample can still hold an edge to its neighbours. The answer is the same for a-b and b-a
// and does not depend on whether the triangles beside it give heights.
bool LinearInterpolator::is_fill_edge(std::uint32_t a, std::uint32_t b) const {
  const double d = std::hypot(pts_[b].x - pts_[a].x, pts_[b].y - pts_[a].y);
  return d <= kFillEdge * std::max(nearest_other_[a], nearest_other_[b]);
}

// Lays a uniform grid of cells over the samples and lists in each cell the triangles whose
// bounding box touches it, so that locate scans one cell. There is about one cell per two
// triangles, shaped to the extent: 20000 triangles over 200 by 50 give 10000 cells, as 200 columns
// and 50 rows.
void LinearInterpolator::build_point_index() {
  if (tris_.empty()) return;
  double minx = pts_[0].x, maxx = minx, miny = pts_[0].y, maxy = miny;
  for (const geo::XY& p : pts_) {
    minx = std::min(minx, p.x);
    maxx = std::max(maxx, p.x);
    miny = std::min(miny, p.y);
    maxy = std::max(maxy, p.y);
  }
  // The tiny floor keeps the divisions below defined when the extent is zero in one direction.
  const double w = std::max(maxx - minx, 1e-300), h = std::max(maxy - miny, 1e-300);
  const double cells = std::max(1.0, static_cast<double>(tris_.size()) / 2.0);
  bnx_ = static_cast<size_t>(std::clamp(std::round(std::sqrt(cells * w / h)), 1.0, 4096.0));
  bny_ = static_cast<size_t>(std::clamp(std::round(cells / static_cast<double>(bnx_)), 1.0, 4096.0));
  bx0_ = minx;
  by0_ = miny;
  binv_w_ = static_cast<double>(bnx_) / w;
  binv_h_ = static_cast<double>(bny_) / h;

  // Triangles are entered slightly beyond their bounding box, so a point whose cell is rounded
  // across a border still finds them. The margin grows with the coordinates, as rounding does.
  const double tol = 1e-12 * (w + h + std::abs(minx) + std::abs(miny));
  auto cell_range = [&](const Triangle& t, size_t& x0, size_t& x1, size_t& y0, size_t& y1) {
    const geo::XY a = pts_[t.v[0]], b = pts_[t.v[1]], c = pts_[t.v[2]];
    auto cx = [&](double x) {
      // A value on the upper border computes to bnx_ and is brought back to the last cell;
      // clamping before the cast also keeps negative values out of size_t.
      return static_cast<size_t>(std::clamp(std::floor((x - bx0_) * binv_w_), 0.0, static_cast<double>(bnx_ - 1)));
    };
    auto cy = [&](double y) {
      return static_cast<size_t>(std::clamp(std::floor((y - by0_) * binv_h_), 0.0, static_cast<double>(bny_ - 1)));
    };
    x0 = cx(std::min({a.x, b.x, c.x}) - tol);
    x1 = cx(std::max({a.x, b.x, c.x}) + tol);
    y0 = cy(std::min({a.y, b.y, c.y}) - tol);
    y1 = cy(std::max({a.y, b.y, c.y}) + tol);
  };

  // Counts first and places second, with the same cell_range in both passes. If the two disagreed,
  // the second would write outside the slots that the first reserved.
  bstart_.assign(bnx_ * bny_ + 1, 0);
  for (const Triangle& t : tris_) {
    size_t x0, x1, y0, y1;
    cell_range(t, x0, x1, y0, y1);
    for (size_t y = y0; y <= y1; ++y)
      for (size_t x = x0; x <= x1; ++x) ++bstart_[y * bnx_ + x + 1];
  }
  for (size_t i = 1; i < bstart_.size(); ++i) bstart_[i] += bstart_[i - 1];
  btris_.resize(bstart_.back());
  std::vector<std::uint32_t> fill(bstart_.begin(), bstart_.end() - 1);
  for (std::uint32_t ti = 0; ti < tris_.size(); ++ti) {
    size_t x0, x1, y0, y1;
    cell_range(tris_[ti], x0, x1, y0, y1);
    for (size_t y = y0; y <= y1; ++y)
      for (size_t x = x0; x <= x1; ++x) btris_[fill[y * bnx_ + x]++] = ti;
  }
}

// Returns the index of the triangle holding p, or -1, with l1 and l2 as the weights of its second
// and third vertices; the first has 1 - l1 - l2. A point beyond the extent is looked up in a
// border cell and normally fails the inside test there. The early return leaves l1 and l2
// untouched.
long LinearInterpolator::locate(geo::XY p, double& l1, double& l2) const {
  if (tris_.empty() || !std::isfinite(p.x) || !std::isfinite(p.y)) return -1;
  const auto bx = static_cast<size_t>(std::clamp(std::floor((p.x - bx0_) * binv_w_), 0.0, static_cast<double>(bnx_ - 1)));
  const auto by = static_cast<size_t>(std::clamp(std::floor((p.y - by0_) * binv_h_), 0.0, static_cast<double>(bny_ - 1)));
  const size_t cell = by * bnx_ + bx;
  // On the border between a triangle that gives heights and one that does
  // not, the first answers.
  long without_height = -1;
  double w1 = 0, w2 = 0;
  for (std::uint32_t k = bstart_[cell]; k < bstart_[cell + 1]; ++k) {
    const Triangle& t = tris_[btris_[k]];
    const geo::XY a = pts_[t.v[0]], b = pts_[t.v[1]], c = pts_[t.v[2]];
    const double e1x = b.x - a.x, e1y = b.y - a.y, e2x = c.x - a.x, e2y = c.y - a.y;
    // For a = (0,0), b = (4,0), c = (0,2) and p = (1,1), the determinant is 8, so m1 = 2/8 = 0.25,
    // m2 = 4/8 = 0.5, and 0.25 remains for a.
    const double inv = 1.0 / (e1x * e2y - e2x * e1y);
    const double dx = p.x - a.x, dy = p.y - a.y;
    const double m1 = (dx * e2y - e2x * dy) * inv;
    const double m2 = (e1x * dy - dx * e1y) * inv;
    if (!inside(1.0 - m1 - m2, m1, m2)) continue;
    if (gives_height_[btris_[k]]) {
      l1 = m1;
      l2 = m2;
      return static_cast<long>(btris_[k]);
    }
    // Only remembered, with its weights, while the scan goes on: a later triangle in the cell may
    // hold the same point and give a height.
    if (without_height < 0) without_height = static_cast<long>(btris_[k]), w1 = m1, w2 = m2;
  }
  l1 = w1;
  l2 = w2;
  return without_height;
}

// Gives NaN outside the triangulation, but a filled height in a triangle whose own plane is not
// used.
double LinearInterpolator::at(geo::XY p) const {
  double l1 = 0, l2 = 0;
  const long ti = locate(p, l1, l2);
  if (ti < 0) return kNaN;
  if (!gives_height_[static_cast<size_t>(ti)]) return fill_at(p);
  const Triangle& t = tris_[static_cast<size_t>(ti)];
  const double za = z_[t.v[0]];
  // With weights 0.25 and 0.5 and vertex heights 10, 14 and 12 this gives 10 + 1 + 1 = 12. Working
  // with differences from za returns za exactly at the first vertex.
  return za + l1 * (z_[t.v[1]] - za) + l2 * (z_[t.v[2]] - za);
}

// Also returns a triangle that gives no heights of its own, so a result here does not mean that
// at(p) used its plane.
std::optional<Triangle> LinearInterpolator::triangle_at(geo::XY p) const {
  double l1 = 0, l2 = 0;
  const long ti = locate(p, l1, l2);
  if (ti < 0) return std::nullopt;
  return tris_[static_cast<size_t>(ti)];
}

std::vector<double> LinearInterpolator::at(std::span<const geo::XY> ps) const {
  std::vector<double> out;
  out.reserve(ps.size());
  for (const geo::XY& p : ps) out.push_back(at(p));
  return out;
}

// Fills points outside the triangulation too. Points inside a triangle without heights have
// already been filled by at.
double LinearInterpolator::filled_at(geo::XY p) const {
  const double v = at(p);
  return std::isnan(v) ? fill_at(p) : v;
}

std::vector<double> LinearInterpolator::filled_at(std::span<const geo::XY> ps) const {
  std::vector<double> out;
  out.reserve(ps.size());
  for (const geo::XY& p : ps) out.push_back(filled_at(p));
  return out;
}

namespace {

// The slope of the plane through three points in space: dz/dx, dz/dy.
std::pair<double, double> plane_slope(geo::XY a, geo::XY b, geo::XY c, double za, double zb, double zc) {
  // Solves the two edge equations by Cramer's rule, so the three points must not lie on one line.
  // For (0,0), (4,0), (0,2) with heights 10, 14, 12 the determinant is 8 and both slopes are 8/8 =
  // 1.
  const double e1x = b.x - a.x, e1y = b.y - a.y, e2x = c.x - a.x, e2y = c.y - a.y;
  const double dz1 = zb - za, dz2 = zc - za;
  const double det = e1x * e2y - e2x * e1y;
  return {(dz1 * e2y - dz2 * e1y) / det, (e1x * dz2 - e2x * dz1) / det};
}

}  // namespace

// Finds the nearest point on a fill edge close to p, takes the height there by interpolation along
// the edge, and adds the slope of a neighbouring triangle over a limited distance.
double LinearInterpolator::fill_at(geo::XY p) const {
  if (pts_.empty() || !std::isfinite(p.x) || !std::isfinite(p.y)) return kNaN;
  // Samples that make no triangle (all on one line) have no edges either.
  if (tris_.empty()) return nearest_->height_at(p);
  std::array<std::size_t, kFillCandidates> near{};
  const std::size_t found = nearest_->nearest_indexes(p, near);

  // The nearest point of the fill edges of the nearest samples (a sample
  // that no fill edge holds stands for itself); of equal distances the edge
  // of the lowest samples.
  struct Foot {
    double d2 = std::numeric_limits<double>::infinity();
    std::uint32_t a = 0, b = 0;
    double t = 0;
  } best;
  // Handles an edge, or a single sample when a == b, where the zero length gives t = 0. Ordering
  // the ends makes t run from the lower sample whichever end was found first. For the edge
  // (0,0)-(10,0), p = (3,4) gives t = 0.3 and d2 = 16, while p = (13,4) is clamped to t = 1 with
  // d2 = 25.
  const auto consider = [&](std::uint32_t a, std::uint32_t b) {
    if (b < a) std::swap(a, b);
    const geo::XY pa = pts_[a], pb = pts_[b];
    const double ex = pb.x - pa.x, ey = pb.y - pa.y, len2 = ex * ex + ey * ey;
    const double t = len2 > 0 ? std::clamp(((p.x - pa.x) * ex + (p.y - pa.y) * ey) / len2, 0.0, 1.0) : 0.0;
    const double dx = p.x - (pa.x + t * ex), dy = p.y - (pa.y + t * ey);
    const double d2 = dx * dx + dy * dy;
    if (d2 < best.d2 || (d2 == best.d2 && (a < best.a || (a == best.a && b < best.b)))) best = {d2, a, b, t};
  };
  for (std::size_t k = 0; k < found; ++k) {
    const auto a = static_cast<std::uint32_t>(near[k]);
    bool has_edge = false;
    // Edges are taken from all triangles around the sample, including those without heights. An
    // edge met twice does no harm, since an equal candidate does not replace the best.
    for (std::uint32_t j = around_start_[a]; j < around_start_[a + 1]; ++j) {
      for (std::uint32_t b : tris_[around_[j]].v) {
        if (b != a && is_fill_edge(a, b)) {
          consider(a, b);
          has_edge = true;
        }
      }
    }
    if (!has_edge) consider(a, a);
  }
  const double za = z_[best.a];
  double z = za + best.t * (z_[best.b] - za);
  // On the edge itself, or when a lone sample is nearest, there is nothing to carry on.
  if (best.a == best.b || best.d2 == 0) return z;

  // The slope of a triangle that gives heights beside the edge (the one on
  // the far side from p first), else of one at the edge's end nearer the
  // foot, carried on from the edge for at most the edge's length: a plane is
  // carried on exactly.
  const geo::XY pa = pts_[best.a], pb = pts_[best.b];
  const double p_side = orientation(pa, pb, p);
  long beside = -1;
  for (std::uint32_t j = around_start_[best.a]; j < around_start_[best.a + 1]; ++j) {
    const std::uint32_t ti = around_[j];
    const Triangle& t = tris_[ti];
    if (!gives_height_[ti] || std::find(t.v, t.v + 3, best.b) == t.v + 3) continue;
    // The corner opposite the edge tells on which side the triangle lies. A triangle on p's own
    // side is kept as second choice while the loop looks for one across the edge.
    const std::uint32_t c = t.v[0] != best.a && t.v[0] != best.b ? t.v[0] : t.v[1] != best.a && t.v[1] != best.b ? t.v[1] : t.v[2];
    beside = ti;
    if ((orientation(pa, pb, pts_[c]) > 0) != (p_side > 0)) break;
  }
  // Reached without a result when neither side of the edge gives heights. The end nearer the foot
  // is tried first, and the beside < 0 condition stops both loops at the first triangle found.
  for (const std::uint32_t end : {best.t <= 0.5 ? best.a : best.b, best.t <= 0.5 ? best.b : best.a}) {
    for (std::uint32_t j = around_start_[end]; beside < 0 && j < around_start_[end + 1]; ++j) {
      if (gives_height_[around_[j]]) beside = around_[j];
    }
  }
  // With no slope to borrow, the height at the foot is carried on level.
  if (beside < 0) return z;
  const Triangle& t = tris_[static_cast<std::size_t>(beside)];
  const auto [gx, gy] = plane_slope(pts_[t.v[0]], pts_[t.v[1]], pts_[t.v[2]], z_[t.v[0]], z_[t.v[1]], z_[t.v[2]]);
  const double dx = p.x - (pa.x + best.t * (pb.x - pa.x)), dy = p.y - (pa.y + best.t * (pb.y - pa.y));
  const double away = std::sqrt(best.d2);
  // The limit is the greatest of the edge's length and the spacings of its two ends. With a reach
  // of 10 and p at 25 from the foot, carry is 0.4, so the height changes as over the first 10 and
  // stays level beyond.
  const double reach = std::max({std::hypot(pb.x - pa.x, pb.y - pa.y), spacing_[best.a], spacing_[best.b]});
  const double carry = away > reach ? reach / away : 1.0;
  return z + (gx * dx + gy * dy) * carry;
}

// Rows follow ys and columns follow xs. Nodes outside every triangle stay NaN.
Grid LinearInterpolator::on_grid(std::span<const double> xs, std::span<const double> ys) const {
  Grid out(ys.size(), xs.size(), kNaN);
  on_grid(xs, ys, out);
  return out;
}

// Calls f(node, m1, m2) for each grid node inside the triangle, with the node numbered row by row
// and the weights as in locate. Both axes must be non-empty and ascending, which on_grid checks
// first. Each row is narrowed to a short column range before nodes are tested, so large triangles
// do not cost their whole bounding box.
template <class F>
void LinearInterpolator::scan_triangle(const Triangle& t, std::span<const double> xs, std::span<const double> ys,
                                       F&& f) const {
  const AxisFinder fx(xs), fy(ys);
  const double scale = std::abs(xs.front()) + std::abs(xs.back()) + std::abs(ys.front()) + std::abs(ys.back());
  const size_t ncols = xs.size();
  const geo::XY a = pts_[t.v[0]], b = pts_[t.v[1]], c = pts_[t.v[2]];
  const double e1x = b.x - a.x, e1y = b.y - a.y, e2x = c.x - a.x, e2y = c.y - a.y;
  const double inv = 1.0 / (e1x * e2y - e2x * e1y);

  const double xmin = std::min({a.x, b.x, c.x}), xmax = std::max({a.x, b.x, c.x});
  const double ymin = std::min({a.y, b.y, c.y}), ymax = std::max({a.y, b.y, c.y});
  // Candidates reach a hair beyond the triangle; the exact test decides.
  const double tol = 1e-13 * (scale + (xmax - xmin) + (ymax - ymin));
  const size_t r0 = fy.first_ge(ymin - tol), r1 = fy.first_gt(ymax + tol);
  if (r0 >= r1) return;
  const size_t cmin = fx.first_ge(xmin - tol), cmax = fx.first_gt(xmax + tol);
  if (cmin >= cmax) return;

  // With dx = x - a.x on a row at dy = y - a.y, each barycentric coordinate
  // is alpha + beta * dx.
  const double b1 = e2y * inv, b2 = -e1y * inv, b0 = -b1 - b2;
  for (size_t r = r0; r < r1; ++r) {
    const double dy = ys[r] - a.y;
    const double a1 = -e2x * dy * inv, a2 = e1x * dy * inv, a0 = 1.0 - a1 - a2;
    double lo = -std::numeric_limits<double>::infinity(), hi = -lo;
    bool empty = false;
    // Cuts the range of dx to where one coordinate lies within its tolerated bounds; a negative
    // slope swaps the two ends, and a zero slope accepts or refuses the whole row. For (0,0),
    // (4,0), (0,2) at dy = 1, the first coordinate is 0.5 - 0.25 * dx and the second 0.25 * dx,
    // which leaves dx from 0 to 2 apart from the tolerance.
    auto clip = [&](double al, double be) {
      if (be > 0) {
        lo = std::max(lo, (-kBaryEps - al) / be);
        hi = std::min(hi, (1 + kBaryEps - al) / be);
      } else if (be < 0) {
        hi = std::min(hi, (-kBaryEps - al) / be);
        lo = std::max(lo, (1 + kBaryEps - al) / be);
      } else if (al < -kBaryEps || al > 1 + kBaryEps) {
        empty = true;
      }
    };
    clip(a0, b0);
    clip(a1, b1);
    clip(a2, b2);
    if (empty || lo > hi) continue;
    const size_t c0 = std::max(cmin, fx.first_ge(a.x + lo - tol));
    const size_t c1 = std::min(cmax, fx.first_gt(a.x + hi + tol));
    for (size_t col = c0; col < c1; ++col) {
      const double dx = xs[col] - a.x;
      const double m1 = (dx * e2y - e2x * dy) * inv;
      const double m2 = (e1x * dy - dx * e1y) * inv;
      // The same formulas and test as in locate, so the range above only saves work and does not
      // decide membership.
      if (inside(1.0 - m1 - m2, m1, m2)) f(r * ncols + col, m1, m2);
    }
  }
}

// Overwrites all of out. The size is checked before anything is written, but the axes are checked
// after the NaN fill, so a bad axis throws with out already cleared.
void LinearInterpolator::on_grid(std::span<const double> xs, std::span<const double> ys, Grid& out) const {
  if (out.rows() != ys.size() || out.cols() != xs.size()) {
    throw NumericError("Kích thước lưới cao độ không khớp với các trục của lưới.");
  }
  std::fill(out.values().begin(), out.values().end(), kNaN);
  if (xs.empty() || ys.empty() || tris_.empty()) return;
  check_ascending(xs, "x");
  check_ascending(ys, "y");
  double* const zout = out.data();

  // Nodes in triangles that give no height are filled last, where no
  // triangle that gives heights holds them (on a shared border).
  std::vector<std::size_t> to_fill;
  for (std::size_t i = 0; i < tris_.size(); ++i) {
    if (!gives_height_[i]) scan_triangle(tris_[i], xs, ys, [&](std::size_t node, double, double) { to_fill.push_back(node); });
  }
  // On a shared edge the later triangle's value stays; both planes agree there up to rounding,
  // since they share the two end heights.
  for (std::size_t i = 0; i < tris_.size(); ++i) {
    if (!gives_height_[i]) continue;
    const Triangle& t = tris_[i];
    const double za = z_[t.v[0]], dzb = z_[t.v[1]] - za, dzc = z_[t.v[2]] - za;
    scan_triangle(t, xs, ys, [&](std::size_t node, double m1, double m2) { zout[node] = za + m1 * dzb + m2 * dzc; });
  }
  if (to_fill.empty()) return;
  // A node on the border of two triangles without heights was listed twice. Each node may remain
  // only once, because fill_nodes hands parts of the list to different workers.
  std::sort(to_fill.begin(), to_fill.end());
  to_fill.erase(std::unique(to_fill.begin(), to_fill.end()), to_fill.end());
  std::erase_if(to_fill, [&](std::size_t node) { return !std::isnan(zout[node]); });
  fill_nodes(xs, to_fill, out, ys);
}

// Fills the NaN nodes already in out and leaves the other heights alone, so it can complete a grid
// from another source. Returns how many nodes were NaN on entry; they stay NaN if there are no
// samples. The axes serve only as positions here, so they need not ascend.
std::size_t LinearInterpolator::fill_missing(std::span<const double> xs, std::span<const double> ys, Grid& out) const {
  if (out.rows() != ys.size() || out.cols() != xs.size()) {
    throw NumericError("Kích thước lưới cao độ không khớp với các trục của lưới.");
  }
  std::vector<std::size_t> missing;
  const double* const z = out.data();
  for (std::size_t node = 0; node < out.size(); ++node) {
    if (std::isnan(z[node])) missing.push_back(node);
  }
  fill_nodes(xs, missing, out, ys);
  return missing.size();
}

// Each part writes only its own nodes and fill_at only reads, so the parts need no locking as long
// as no node is repeated. 5000 nodes make parts of 2048, 2048 and 904; an empty list makes none.
void LinearInterpolator::fill_nodes(std::span<const double> xs, std::span<const std::size_t> nodes, Grid& out,
                                    std::span<const double> ys) const {
  constexpr std::size_t kNodesPerPart = 2048;
  const std::size_t ncols = xs.size();
  double* const z = out.data();
  base::WorkPool::shared().run((nodes.size() + kNodesPerPart - 1) / kNodesPerPart, [&](std::size_t part, std::size_t) {
    const std::size_t end = std::min(nodes.size(), (part + 1) * kNodesPerPart);
    for (std::size_t k = part * kNodesPerPart; k < end; ++k) {
      const std::size_t node = nodes[k];
      // Undoes the row-by-row numbering: with 10 columns, node 23 is column 3 of row 2.
      z[node] = fill_at({xs[node % ncols], ys[node / ncols]});
    }
  });
}

// Compares bounding boxes only, so a listed triangle may still miss the box with its actual area.
// The result is ascending and without repeats. The negated comparisons refuse a reversed box as
// well as one with NaN bounds.
std::vector<std::uint32_t> LinearInterpolator::triangles_meeting(const geo::Envelope& box) const {
  std::vector<std::uint32_t> out;
  if (tris_.empty() || !(box.minx <= box.maxx) || !(box.miny <= box.maxy)) return out;
  const auto cx = [&](double x) {
    return static_cast<size_t>(std::clamp(std::floor((x - bx0_) * binv_w_), 0.0, static_cast<double>(bnx_ - 1)));
  };
  const auto cy = [&](double y) {
    return static_cast<size_t>(std::clamp(std::floor((y - by0_) * binv_h_), 0.0, static_cast<double>(bny_ - 1)));
  };
  for (size_t y = cy(box.miny); y <= cy(box.maxy); ++y) {
    for (size_t x = cx(box.minx); x <= cx(box.maxx); ++x) {
      const size_t cell = y * bnx_ + x;
      out.insert(out.end(), btris_.begin() + bstart_[cell], btris_.begin() + bstart_[cell + 1]);
    }
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  // A cell can reach well beyond the box, and a box outside the extent is clamped to border cells,
  // so the candidates still need their own test.
  std::erase_if(out, [&](std::uint32_t ti) {
    const Triangle& t = tris_[ti];
    const geo::XY a = pts_[t.v[0]], b = pts_[t.v[1]], c = pts_[t.v[2]];
    const geo::Envelope tb{std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::max({a.x, b.x, c.x}),
                           std::max({a.y, b.y, c.y})};
    return !tb.meets(box);
  });
  return out;
}

std::vector<std::uint32_t> LinearInterpolator::triangles_without_height(const geo::Envelope& box) const {
  std::vector<std::uint32_t> out = triangles_meeting(box);
  std::erase_if(out, [&](std::uint32_t ti) { return gives_height_[ti] != 0; });
  return out;
}

// Lists the edges where the area with heights ends: those with exactly one height-giving triangle
// beside them, and fill edges with none. An edge is kept when its bounding box, widened by its own
// length, meets the given box.
std::vector<SampleEdge> LinearInterpolator::rim_edges(const geo::Envelope& box) const {
  std::vector<SampleEdge> out;
  if (tris_.empty()) return out;
  const double g = longest_fill_edge_;
  // A fill edge outside the box can still reach it by its own length, so the search is widened by
  // the longest one.
  const geo::Envelope grown{box.minx - g, box.miny - g, box.maxx + g, box.maxy + g};
  // How many triangles that give heights lie beside edge a-b.
  const auto beside = [&](std::uint32_t a, std::uint32_t b) {
    int n = 0;
    for (std::uint32_t j = around_start_[a]; j < around_start_[a + 1]; ++j) {
      const Triangle& t = tris_[around_[j]];
      if (gives_height_[around_[j]] && std::find(t.v, t.v + 3, b) != t.v + 3) ++n;
    }
    return n;
  };
  for (std::uint32_t ti : triangles_meeting(grown)) {
    const Triangle& t = tris_[ti];
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t a = std::min(t.v[k], t.v[(k + 1) % 3]), b = std::max(t.v[k], t.v[(k + 1) % 3]);
      const int n = beside(a, b);
      // Two height-giving neighbours make an inner edge. With none, only a fill edge counts, since
      // fill_at draws on no other kind.
      if (n >= 2 || (n == 0 && !is_fill_edge(a, b))) continue;
      const double len = std::hypot(pts_[b].x - pts_[a].x, pts_[b].y - pts_[a].y);
      const geo::Envelope eb{std::min(pts_[a].x, pts_[b].x) - len, std::min(pts_[a].y, pts_[b].y) - len,
                             std::max(pts_[a].x, pts_[b].x) + len, std::max(pts_[a].y, pts_[b].y) + len};
      if (eb.meets(box)) out.push_back({a, b});
    }
  }
  // Neighbouring triangles report the same edge, each time with the lower sample first, so sorting
  // brings the copies together for removal.
  std::sort(out.begin(), out.end(), [](const SampleEdge& p, const SampleEdge& q) { return p.a < q.a || (p.a == q.a && p.b < q.b); });
  out.erase(std::unique(out.begin(), out.end(), [](const SampleEdge& p, const SampleEdge& q) { return p.a == q.a && p.b == q.b; }),
            out.end());
  return out;
}

// Takes the hull within the box, cuts out the triangles that give no heights, and adds a band
// around each rim edge. Without triangles the result is an empty polygon, even though fill_at can
// still answer there. The bands are not clipped, so the area can extend past the box.
geo::Geom LinearInterpolator::area_with_heights(const geo::Geom& hull, const geo::Envelope& box) const {
  const geo::Geos& geos = hull.ctx();
  if (tris_.empty()) return geos.empty_polygon();
  std::vector<geo::Geom> gaps;
  for (std::uint32_t ti : triangles_without_height(box)) {
    const Triangle& t = tris_[ti];
    const geo::XY corners[3] = {pts_[t.v[0]], pts_[t.v[1]], pts_[t.v[2]]};
    gaps.push_back(geos.polygon_closed(corners));
  }
  std::vector<geo::Geom> parts;
  parts.push_back(gaps.empty() ? hull.clip_by_rect(box) : hull.clip_by_rect(box).difference(geos.union_of(gaps)));
  for (const SampleEdge& e : rim_edges(box)) {
    const geo::XY ends[2] = {pts_[e.a], pts_[e.b]};
    // The band is as wide as the smallest of the edge's length and the two spacings, whereas
    // fill_at carries slopes as far as the greatest of them.
    const double reach = std::min({std::hypot(ends[1].x - ends[0].x, ends[1].y - ends[0].y), spacing_[e.a], spacing_[e.b]});
    parts.push_back(geos.line_string(ends).buffer(reach, 4));
  }
  return geos.union_of(parts);
}

}  // namespace rc::numeric

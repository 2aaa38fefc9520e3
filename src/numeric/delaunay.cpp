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

#include "numeric/delaunay_flips.h"
#include "numeric/local_delaunay.h"
#include "numeric/numeric_error.h"
#include "numeric/qhull_delaunay.h"

namespace rc::numeric {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Tolerance of the inside test on barycentric coordinates (the one SciPy's
// linear interpolator uses).
constexpr double kBaryEps = 100 * DBL_EPSILON;
// A triangle whose sine of the angle at its first vertex is below this is
// treated as flat: its barycentric transform would be meaningless.
constexpr double kFlatSine = 1000 * DBL_EPSILON;

// Position along a Hilbert curve of order 16 through the unit square.
std::uint64_t hilbert_index(std::uint32_t x, std::uint32_t y) {
  constexpr std::uint32_t n = 1u << 16;
  std::uint64_t d = 0;
  for (std::uint32_t s = n / 2; s > 0; s /= 2) {
    const std::uint32_t rx = (x & s) ? 1 : 0;
    const std::uint32_t ry = (y & s) ? 1 : 0;
    d += static_cast<std::uint64_t>(s) * s * ((3 * rx) ^ ry);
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
  explicit AxisFinder(std::span<const double> axis) : a_(axis) {
    const size_t n = a_.size();
    origin_ = a_[0];
    inv_step_ = n > 1 ? static_cast<double>(n - 1) / (a_[n - 1] - a_[0]) : 0.0;
  }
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
    if (!(g > 0)) return 0;
    if (g >= static_cast<double>(a_.size())) return a_.size();
    return static_cast<size_t>(g);
  }
  std::span<const double> a_;
  double origin_;
  double inv_step_;
};

void check_ascending(std::span<const double> axis, const char* name) {
  for (size_t i = 0; i < axis.size(); ++i) {
    if (!std::isfinite(axis[i]) || (i > 0 && !(axis[i] > axis[i - 1]))) {
      throw NumericError(std::string("Trục ") + name + " của lưới phải là dãy số hữu hạn tăng dần.");
    }
  }
}

inline bool inside(double l0, double l1, double l2) {
  return l0 >= -kBaryEps && l1 >= -kBaryEps && l2 >= -kBaryEps && l0 <= 1 + kBaryEps && l1 <= 1 + kBaryEps &&
         l2 <= 1 + kBaryEps;
}

}  // namespace

std::vector<Triangle> delaunay_triangles(std::span<const geo::XY> pts) {
  // Counterclockwise, without flat ones (their barycentric transform would
  // be meaningless), each cell then cut as its own points decide
  // (delaunay_flips.h).
  const auto usable = [pts](const Triangle& ccw) {
    Triangle t = ccw;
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
    if (orientation(pts[t.v[0]], pts[t.v[1]], pts[t.v[2]]) < 0) std::swap(t.v[1], t.v[2]);
    if (usable(t)) tris.push_back(t);
  }
  settle_diagonals(pts, tris, usable);
  return tris;
}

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
    if (!std::isfinite(xy[i].x) || !std::isfinite(xy[i].y) || !std::isfinite(z[i])) continue;
    keep.push_back(i);
    minx = std::min(minx, xy[i].x);
    maxx = std::max(maxx, xy[i].x);
    miny = std::min(miny, xy[i].y);
    maxy = std::max(maxy, xy[i].y);
  }
  if (keep.size() > std::numeric_limits<std::uint32_t>::max() / 4) {
    throw NumericError("Quá nhiều điểm mẫu để tam giác hóa (" + std::to_string(keep.size()) + ").");
  }
  if (keep.empty()) return;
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
  const double wx = maxx > minx ? 65535.0 / (maxx - minx) : 0.0;
  const double wy = maxy > miny ? 65535.0 / (maxy - miny) : 0.0;
  const auto cell = [](double v, double lo, double w) {
    return static_cast<std::uint32_t>(std::clamp((v - lo) * w, 0.0, 65535.0));
  };
  for (std::size_t i : keep) {
    keys.push_back({hilbert_index(cell(xy[i].x, minx, wx), cell(xy[i].y, miny, wy)), i});
  }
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
    if (!pts_.empty() && pts_.back().x == p.x && pts_.back().y == p.y) continue;  // repeated position
    pts_.push_back(p);
    z_.push_back(z[k.i]);
    src_.push_back(k.i);
  }

  if (pts_.size() < 3 || all_collinear(pts_)) return;

  // A big set is triangulated by tiles side by side where that can be shown
  // to give the same triangles (local_delaunay.h); a subset made for a band
  // (with an order box) never is.
  std::optional<std::vector<Triangle>> by_tiles;
  if (!order_box) by_tiles = tiled_delaunay(pts_);
  if (by_tiles) {
    tris_ = std::move(*by_tiles);
  } else {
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
  std::sort(tris_.begin(), tris_.end(), [](const Triangle& p, const Triangle& q) {
    return std::lexicographical_compare(p.v, p.v + 3, q.v, q.v + 3);
  });

  build_point_index();
}

void LinearInterpolator::build_point_index() {
  if (tris_.empty()) return;
  double minx = pts_[0].x, maxx = minx, miny = pts_[0].y, maxy = miny;
  for (const geo::XY& p : pts_) {
    minx = std::min(minx, p.x);
    maxx = std::max(maxx, p.x);
    miny = std::min(miny, p.y);
    maxy = std::max(maxy, p.y);
  }
  const double w = std::max(maxx - minx, 1e-300), h = std::max(maxy - miny, 1e-300);
  const double cells = std::max(1.0, static_cast<double>(tris_.size()) / 2.0);
  bnx_ = static_cast<size_t>(std::clamp(std::round(std::sqrt(cells * w / h)), 1.0, 4096.0));
  bny_ = static_cast<size_t>(std::clamp(std::round(cells / static_cast<double>(bnx_)), 1.0, 4096.0));
  bx0_ = minx;
  by0_ = miny;
  binv_w_ = static_cast<double>(bnx_) / w;
  binv_h_ = static_cast<double>(bny_) / h;

  const double tol = 1e-12 * (w + h + std::abs(minx) + std::abs(miny));
  auto cell_range = [&](const Triangle& t, size_t& x0, size_t& x1, size_t& y0, size_t& y1) {
    const geo::XY a = pts_[t.v[0]], b = pts_[t.v[1]], c = pts_[t.v[2]];
    auto cx = [&](double x) {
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

long LinearInterpolator::locate(geo::XY p, double& l1, double& l2) const {
  if (tris_.empty() || !std::isfinite(p.x) || !std::isfinite(p.y)) return -1;
  const auto bx = static_cast<size_t>(std::clamp(std::floor((p.x - bx0_) * binv_w_), 0.0, static_cast<double>(bnx_ - 1)));
  const auto by = static_cast<size_t>(std::clamp(std::floor((p.y - by0_) * binv_h_), 0.0, static_cast<double>(bny_ - 1)));
  const size_t cell = by * bnx_ + bx;
  for (std::uint32_t k = bstart_[cell]; k < bstart_[cell + 1]; ++k) {
    const Triangle& t = tris_[btris_[k]];
    const geo::XY a = pts_[t.v[0]], b = pts_[t.v[1]], c = pts_[t.v[2]];
    const double e1x = b.x - a.x, e1y = b.y - a.y, e2x = c.x - a.x, e2y = c.y - a.y;
    const double inv = 1.0 / (e1x * e2y - e2x * e1y);
    const double dx = p.x - a.x, dy = p.y - a.y;
    const double m1 = (dx * e2y - e2x * dy) * inv;
    const double m2 = (e1x * dy - dx * e1y) * inv;
    if (inside(1.0 - m1 - m2, m1, m2)) {
      l1 = m1;
      l2 = m2;
      return static_cast<long>(btris_[k]);
    }
  }
  return -1;
}

double LinearInterpolator::at(geo::XY p) const {
  double l1 = 0, l2 = 0;
  const long ti = locate(p, l1, l2);
  if (ti < 0) return kNaN;
  const Triangle& t = tris_[static_cast<size_t>(ti)];
  const double za = z_[t.v[0]];
  return za + l1 * (z_[t.v[1]] - za) + l2 * (z_[t.v[2]] - za);
}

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

Grid LinearInterpolator::on_grid(std::span<const double> xs, std::span<const double> ys) const {
  Grid out(ys.size(), xs.size(), kNaN);
  on_grid(xs, ys, out);
  return out;
}

void LinearInterpolator::on_grid(std::span<const double> xs, std::span<const double> ys, Grid& out) const {
  if (out.rows() != ys.size() || out.cols() != xs.size()) {
    throw NumericError("Kích thước lưới cao độ không khớp với các trục của lưới.");
  }
  std::fill(out.values().begin(), out.values().end(), kNaN);
  if (xs.empty() || ys.empty() || tris_.empty()) return;
  check_ascending(xs, "x");
  check_ascending(ys, "y");

  const AxisFinder fx(xs), fy(ys);
  const double scale = std::abs(xs.front()) + std::abs(xs.back()) + std::abs(ys.front()) + std::abs(ys.back());
  const size_t ncols = xs.size();
  double* const zout = out.data();

  for (const Triangle& t : tris_) {
    const geo::XY a = pts_[t.v[0]], b = pts_[t.v[1]], c = pts_[t.v[2]];
    const double za = z_[t.v[0]], dzb = z_[t.v[1]] - za, dzc = z_[t.v[2]] - za;
    const double e1x = b.x - a.x, e1y = b.y - a.y, e2x = c.x - a.x, e2y = c.y - a.y;
    const double inv = 1.0 / (e1x * e2y - e2x * e1y);

    const double xmin = std::min({a.x, b.x, c.x}), xmax = std::max({a.x, b.x, c.x});
    const double ymin = std::min({a.y, b.y, c.y}), ymax = std::max({a.y, b.y, c.y});
    // Candidates reach a hair beyond the triangle; the exact test decides.
    const double tol = 1e-13 * (scale + (xmax - xmin) + (ymax - ymin));
    const size_t r0 = fy.first_ge(ymin - tol), r1 = fy.first_gt(ymax + tol);
    if (r0 >= r1) continue;
    const size_t cmin = fx.first_ge(xmin - tol), cmax = fx.first_gt(xmax + tol);
    if (cmin >= cmax) continue;

    // With dx = x - a.x on a row at dy = y - a.y, each barycentric coordinate
    // is alpha + beta * dx.
    const double b1 = e2y * inv, b2 = -e1y * inv, b0 = -b1 - b2;
    for (size_t r = r0; r < r1; ++r) {
      const double dy = ys[r] - a.y;
      const double a1 = -e2x * dy * inv, a2 = e1x * dy * inv, a0 = 1.0 - a1 - a2;
      double lo = -std::numeric_limits<double>::infinity(), hi = -lo;
      bool empty = false;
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
      double* const zrow = zout + r * ncols;
      for (size_t col = c0; col < c1; ++col) {
        const double dx = xs[col] - a.x;
        const double m1 = (dx * e2y - e2x * dy) * inv;
        const double m2 = (e1x * dy - dx * e1y) * inv;
        if (inside(1.0 - m1 - m2, m1, m2)) zrow[col] = za + m1 * dzb + m2 * dzc;
      }
    }
  }
}

}  // namespace rc::numeric

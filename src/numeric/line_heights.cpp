#include "numeric/line_heights.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "numeric/delaunay.h"
#include "numeric/numeric_error.h"

namespace rc::numeric {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Fewer samples than this are triangulated whole: it costs less than the
// band and its checks.
constexpr std::size_t kWholeBelow = 4000;
// Band half-widths tried, in typical sample spacings: a lattice's triangle
// holding a position has its circle within about 1.5 spacings of it.
constexpr double kBandSpacings[] = {4.0, 16.0};
// A band holding more than this share of the samples is no saving.
constexpr double kMostSamples = 0.5;
// A circle's box covering more cells than this is not worth checking.
constexpr double kMaxCellsPerCircle = 4096;
// A sample outside the band this close to a circle (relative to its radius)
// counts as in it: the check errs on the side of the whole triangulation.
constexpr double kCircleSlack = 1e-9;

struct Circle {
  double x, y, r;
};

std::optional<Circle> circumcircle(geo::XY a, geo::XY b, geo::XY c) {
  const double bx = b.x - a.x, by = b.y - a.y, cx = c.x - a.x, cy = c.y - a.y;
  const double d = 2 * (bx * cy - by * cx);
  if (d == 0 || !std::isfinite(d)) return std::nullopt;
  const double b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
  const double ux = (cy * b2 - by * c2) / d, uy = (bx * c2 - cx * b2) / d;
  return Circle{a.x + ux, a.y + uy, std::hypot(ux, uy)};
}

double cross(geo::XY o, geo::XY a, geo::XY b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

std::vector<double> whole(std::span<const geo::XY> xy, std::span<const double> z, std::span<const geo::XY> at) {
  const LinearInterpolator lin(xy, z);
  if (lin.triangles().empty()) {
    throw NumericError("không dựng được lưới tam giác từ các điểm cao độ: cần ít nhất ba điểm không thẳng hàng (có " +
                       std::to_string(lin.size()) + " điểm dùng được).");
  }
  return lin.at(at);
}

// The samples LinearInterpolator keeps (finite, the first of each position),
// in input order, and their bounding box.
struct Usable {
  std::vector<std::size_t> index;
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
};

Usable usable_samples(std::span<const geo::XY> xy, std::span<const double> z) {
  std::vector<std::size_t> finite;
  finite.reserve(xy.size());
  for (std::size_t i = 0; i < xy.size(); ++i) {
    if (std::isfinite(xy[i].x) && std::isfinite(xy[i].y) && std::isfinite(z[i])) finite.push_back(i);
  }
  // Of samples at one position the first in input order stays.
  std::vector<std::size_t> order = finite;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return xy[a].x < xy[b].x || (xy[a].x == xy[b].x && xy[a].y < xy[b].y);
  });
  std::vector<char> repeated(xy.size(), 0);
  for (std::size_t k = 1; k < order.size(); ++k) {
    if (xy[order[k]] == xy[order[k - 1]]) repeated[order[k]] = 1;
  }
  Usable u;
  u.index.reserve(finite.size());
  for (std::size_t i : finite) {
    if (repeated[i]) continue;
    u.index.push_back(i);
    u.x0 = std::min(u.x0, xy[i].x), u.x1 = std::max(u.x1, xy[i].x);
    u.y0 = std::min(u.y0, xy[i].y), u.y1 = std::max(u.y1, xy[i].y);
  }
  return u;
}

// The corners of the usable samples' convex hull (Andrew's monotone chain),
// as sample indexes.
std::vector<std::size_t> hull_corners(std::span<const geo::XY> xy, const Usable& u) {
  std::vector<std::size_t> p = u.index;
  std::sort(p.begin(), p.end(), [&](std::size_t a, std::size_t b) {
    return xy[a].x < xy[b].x || (xy[a].x == xy[b].x && xy[a].y < xy[b].y);
  });
  if (p.size() < 3) return p;
  std::vector<std::size_t> h(2 * p.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    while (k >= 2 && cross(xy[h[k - 2]], xy[h[k - 1]], xy[p[i]]) <= 0) --k;
    h[k++] = p[i];
  }
  for (std::size_t i = p.size() - 1, t = k + 1; i-- > 0;) {
    while (k >= t && cross(xy[h[k - 2]], xy[h[k - 1]], xy[p[i]]) <= 0) --k;
    h[k++] = p[i];
  }
  h.resize(k - 1);
  return h;
}

// Square cells of side `width` over the samples' box, with the samples of
// each cell. The band is the cells next to the cell of any position; its
// samples (at least every sample within `width` of a position) and the
// corners of the hull are triangulated, so that positions near the hull's
// edge find the triangles the whole triangulation has there.
struct Band {
  double width = 0;
  std::size_t nx = 0, ny = 0;
  std::vector<char> marked;
  std::vector<std::uint32_t> start;  // samples of cell c: cell_samples[start[c] .. start[c + 1])
  std::vector<std::size_t> cell_samples;
  std::vector<std::size_t> samples;  // triangulated
  std::vector<char> in_band;         // by sample index
};

// Nothing when the band would hold most of the samples.
std::optional<Band> band_around(std::span<const geo::XY> xy, const Usable& u, const std::vector<std::size_t>& hull,
                                std::span<const geo::XY> at, double width) {
  Band b;
  b.width = width;
  b.nx = static_cast<std::size_t>((u.x1 - u.x0) / width) + 1;
  b.ny = static_cast<std::size_t>((u.y1 - u.y0) / width) + 1;
  if (!(static_cast<double>(b.nx) * static_cast<double>(b.ny) <= 4.0 * static_cast<double>(u.index.size()) + 16)) {
    return std::nullopt;
  }
  b.marked.assign(b.nx * b.ny, 0);
  for (const geo::XY& q : at) {
    if (!std::isfinite(q.x) || !std::isfinite(q.y)) continue;
    const double fx = std::floor((q.x - u.x0) / width), fy = std::floor((q.y - u.y0) / width);
    for (double cy = fy - 1; cy <= fy + 1; ++cy) {
      for (double cx = fx - 1; cx <= fx + 1; ++cx) {
        if (cx < 0 || cy < 0 || cx >= static_cast<double>(b.nx) || cy >= static_cast<double>(b.ny)) continue;
        b.marked[static_cast<std::size_t>(cy) * b.nx + static_cast<std::size_t>(cx)] = 1;
      }
    }
  }

  auto cell_of = [&](std::size_t i) {
    const auto cx = std::min(b.nx - 1, static_cast<std::size_t>((xy[i].x - u.x0) / width));
    const auto cy = std::min(b.ny - 1, static_cast<std::size_t>((xy[i].y - u.y0) / width));
    return cy * b.nx + cx;
  };
  b.start.assign(b.nx * b.ny + 1, 0);
  for (std::size_t i : u.index) ++b.start[cell_of(i) + 1];
  for (std::size_t c = 0; c < b.nx * b.ny; ++c) b.start[c + 1] += b.start[c];
  b.cell_samples.resize(u.index.size());
  std::vector<std::uint32_t> fill(b.start.begin(), b.start.end() - 1);
  for (std::size_t i : u.index) b.cell_samples[fill[cell_of(i)]++] = i;

  const auto most = static_cast<std::size_t>(kMostSamples * static_cast<double>(u.index.size()));
  b.in_band.assign(xy.size(), 0);
  for (std::size_t i : u.index) {
    if (!b.marked[cell_of(i)]) continue;
    b.samples.push_back(i);
    b.in_band[i] = 1;
    if (b.samples.size() > most) return std::nullopt;
  }
  for (std::size_t i : hull) {
    if (b.in_band[i]) continue;
    b.samples.push_back(i);
    b.in_band[i] = 1;
  }
  return b;
}

// Whether no sample of the whole set lies in the circle, apart from the
// band's own (which the band's triangulation already keeps out of it).
bool circle_empty(const Circle& c, const Band& b, const Usable& u, std::span<const geo::XY> xy) {
  const double r = c.r * (1 + kCircleSlack);
  const double fx0 = std::floor((c.x - r - u.x0) / b.width), fx1 = std::floor((c.x + r - u.x0) / b.width);
  const double fy0 = std::floor((c.y - r - u.y0) / b.width), fy1 = std::floor((c.y + r - u.y0) / b.width);
  const double last_x = static_cast<double>(b.nx - 1), last_y = static_cast<double>(b.ny - 1);
  if (fx1 < 0 || fy1 < 0 || fx0 > last_x || fy0 > last_y) return true;  // wholly outside the samples' box
  const double x0 = std::max(0.0, fx0), x1 = std::min(last_x, fx1);
  const double y0 = std::max(0.0, fy0), y1 = std::min(last_y, fy1);
  if ((x1 - x0 + 1) * (y1 - y0 + 1) > kMaxCellsPerCircle) return false;
  for (double cy = y0; cy <= y1; ++cy) {
    for (double cx = x0; cx <= x1; ++cx) {
      const std::size_t cell = static_cast<std::size_t>(cy) * b.nx + static_cast<std::size_t>(cx);
      if (b.marked[cell]) continue;
      // Only cells the circle meets can hold a sample in it.
      const double left = u.x0 + cx * b.width, bottom = u.y0 + cy * b.width;
      const double px = std::clamp(c.x, left, left + b.width), py = std::clamp(c.y, bottom, bottom + b.width);
      if (std::hypot(px - c.x, py - c.y) > r) continue;
      for (std::uint32_t k = b.start[cell]; k < b.start[cell + 1]; ++k) {
        const std::size_t i = b.cell_samples[k];
        if (b.in_band[i]) continue;
        if (std::hypot(xy[i].x - c.x, xy[i].y - c.y) < r) return false;
      }
    }
  }
  return true;
}

// The heights from the band's triangulation, or nothing when some position's
// triangle cannot be shown to be the whole triangulation's. A position
// outside the band's hull, which is the whole hull, is outside in both.
std::optional<std::vector<double>> from_band(std::span<const geo::XY> xy, std::span<const double> z, const Band& b,
                                             const Usable& u, std::span<const geo::XY> at) {
  std::vector<geo::XY> bxy;
  std::vector<double> bz;
  bxy.reserve(b.samples.size());
  bz.reserve(b.samples.size());
  for (std::size_t i : b.samples) {
    bxy.push_back(xy[i]);
    bz.push_back(z[i]);
  }
  const LinearInterpolator lin(bxy, bz);
  if (lin.triangles().empty()) return std::nullopt;
  std::vector<double> out(at.size(), kNaN);
  const auto pts = lin.points();
  for (std::size_t k = 0; k < at.size(); ++k) {
    const geo::XY q = at[k];
    if (!std::isfinite(q.x) || !std::isfinite(q.y)) continue;
    const std::optional<Triangle> t = lin.triangle_at(q);
    if (!t) continue;
    const std::optional<Circle> c = circumcircle(pts[t->v[0]], pts[t->v[1]], pts[t->v[2]]);
    if (!c || !circle_empty(*c, b, u, xy)) return std::nullopt;
    out[k] = lin.at(q);
  }
  return out;
}

}  // namespace

LineHeights linear_heights_along(std::span<const geo::XY> xy, std::span<const double> z,
                                 std::span<const geo::XY> at) {
  if (xy.size() != z.size()) {
    throw NumericError("Số vị trí (" + std::to_string(xy.size()) + ") và số cao độ (" + std::to_string(z.size()) +
                       ") của các điểm mẫu không khớp.");
  }
  if (xy.size() >= kWholeBelow) {
    const Usable u = usable_samples(xy, z);
    const double area = (u.x1 - u.x0) * (u.y1 - u.y0);
    if (u.index.size() >= kWholeBelow && area > 0 && std::isfinite(area)) {
      const double spacing = std::sqrt(area / static_cast<double>(u.index.size()));
      const std::vector<std::size_t> hull = hull_corners(xy, u);
      for (double spacings : kBandSpacings) {
        const std::optional<Band> band = band_around(xy, u, hull, at, spacings * spacing);
        if (!band) break;
        if (auto z_band = from_band(xy, z, *band, u, at)) return {std::move(*z_band), band->samples.size()};
      }
    }
  }
  return {whole(xy, z, at), xy.size()};
}

}  // namespace rc::numeric

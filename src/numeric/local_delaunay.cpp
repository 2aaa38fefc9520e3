#include "numeric/local_delaunay.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "geo/min_area_rect.h"

namespace rc::numeric {

namespace {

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

// The samples with a finite position and height, in input order, and their
// bounding box. Of samples at one position LinearInterpolator keeps the first
// in input order: a band holds all of them or none (they share a cell), and
// of a hull corner the first is taken, so a band keeps the same one.
struct Usable {
  std::vector<std::size_t> index;
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
};

Usable usable_samples(std::span<const geo::XY> xy, std::span<const double> z) {
  Usable u;
  u.index.reserve(xy.size());
  for (std::size_t i = 0; i < xy.size(); ++i) {
    if (!std::isfinite(xy[i].x) || !std::isfinite(xy[i].y) || !std::isfinite(z[i])) continue;
    u.index.push_back(i);
    u.x0 = std::min(u.x0, xy[i].x), u.x1 = std::max(u.x1, xy[i].x);
    u.y0 = std::min(u.y0, xy[i].y), u.y1 = std::max(u.y1, xy[i].y);
  }
  return u;
}

// The corners of the usable samples' convex hull, as sample indexes.
std::vector<std::size_t> hull_corners(std::span<const geo::XY> xy, const Usable& u) {
  std::vector<geo::XY> pts;
  pts.reserve(u.index.size());
  for (std::size_t i : u.index) pts.push_back(xy[i]);
  std::vector<std::size_t> corners = geo::convex_hull_indexes_of_many(pts);
  for (std::size_t& c : corners) c = u.index[c];
  return corners;
}

// Square cells of side `width` over the samples' box, with the samples of
// each cell. The band is the cells next to the cell of any position and the
// cells within `width` of any box; its samples (at least every sample within
// `width` of a position or a box) and the corners of the hull are
// triangulated, so that places near the hull's edge find the triangles the
// whole triangulation has there.
struct Band {
  double width = 0;
  std::size_t nx = 0, ny = 0;
  std::vector<char> marked;
  std::vector<std::uint32_t> start;  // samples of cell c: cell_samples[start[c] .. start[c + 1])
  std::vector<std::size_t> cell_samples;
  std::vector<std::size_t> samples;  // triangulated, in input order
  std::vector<char> in_band;         // by sample index
};

// Nothing when the band would hold most of the samples.
std::optional<Band> band_around(std::span<const geo::XY> xy, const Usable& u, const std::vector<std::size_t>& hull,
                                const Reach& reach, double width) {
  Band b;
  b.width = width;
  b.nx = static_cast<std::size_t>((u.x1 - u.x0) / width) + 1;
  b.ny = static_cast<std::size_t>((u.y1 - u.y0) / width) + 1;
  if (!(static_cast<double>(b.nx) * static_cast<double>(b.ny) <= 4.0 * static_cast<double>(u.index.size()) + 16)) {
    return std::nullopt;
  }
  b.marked.assign(b.nx * b.ny, 0);
  // Marks the cells fx0 .. fx1 by fy0 .. fy1 (cell numbers along x and y,
  // counted from the samples' box), cut to the cells there are.
  const auto mark = [&](double fx0, double fx1, double fy0, double fy1) {
    const double last_x = static_cast<double>(b.nx - 1), last_y = static_cast<double>(b.ny - 1);
    if (!(fx1 >= 0 && fy1 >= 0 && fx0 <= last_x && fy0 <= last_y)) return;
    const auto x0 = static_cast<std::size_t>(std::max(0.0, fx0)), x1 = static_cast<std::size_t>(std::min(last_x, fx1));
    const auto y0 = static_cast<std::size_t>(std::max(0.0, fy0)), y1 = static_cast<std::size_t>(std::min(last_y, fy1));
    for (std::size_t cy = y0; cy <= y1; ++cy) {
      std::fill(b.marked.begin() + static_cast<std::ptrdiff_t>(cy * b.nx + x0),
                b.marked.begin() + static_cast<std::ptrdiff_t>(cy * b.nx + x1 + 1), 1);
    }
  };
  const auto cell_x = [&](double x) { return std::floor((x - u.x0) / width); };
  const auto cell_y = [&](double y) { return std::floor((y - u.y0) / width); };
  for (const geo::XY& q : reach.positions) {
    if (!std::isfinite(q.x) || !std::isfinite(q.y)) continue;
    // The position's cell and the eight around it.
    const double fx = cell_x(q.x), fy = cell_y(q.y);
    mark(fx - 1, fx + 1, fy - 1, fy + 1);
  }
  for (const geo::Envelope& e : reach.boxes) {
    if (!(e.minx <= e.maxx) || !(e.miny <= e.maxy)) continue;
    mark(cell_x(e.minx - width), cell_x(e.maxx + width), cell_y(e.miny - width), cell_y(e.maxy + width));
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
  std::size_t count = 0;
  for (std::size_t i : u.index) {
    if (!b.marked[cell_of(i)]) continue;
    b.in_band[i] = 1;
    if (++count > most) return std::nullopt;
  }
  for (std::size_t i : hull) b.in_band[i] = 1;
  for (std::size_t i : u.index) {
    if (b.in_band[i]) b.samples.push_back(i);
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

bool triangle_checks(const LinearInterpolator& lin, const Triangle& t, const Band& b, const Usable& u,
                     std::span<const geo::XY> xy) {
  const auto pts = lin.points();
  const std::optional<Circle> c = circumcircle(pts[t.v[0]], pts[t.v[1]], pts[t.v[2]]);
  return c && circle_empty(*c, b, u, xy);
}

// The band's triangulation, or nothing when some triangle at a position or
// over a box cannot be shown to be the whole triangulation's. A place outside
// the band's hull, which is the whole hull, is outside in both.
std::optional<LinearInterpolator> from_band(std::span<const geo::XY> xy, std::span<const double> z, const Band& b,
                                            const Usable& u, const Reach& reach) {
  std::vector<geo::XY> bxy;
  std::vector<double> bz;
  bxy.reserve(b.samples.size());
  bz.reserve(b.samples.size());
  for (std::size_t i : b.samples) {
    bxy.push_back(xy[i]);
    bz.push_back(z[i]);
  }
  LinearInterpolator lin(bxy, bz, geo::Envelope{u.x0, u.y0, u.x1, u.y1});
  if (lin.triangles().empty()) return std::nullopt;
  for (const geo::XY& q : reach.positions) {
    if (!std::isfinite(q.x) || !std::isfinite(q.y)) continue;
    const std::optional<Triangle> t = lin.triangle_at(q);
    if (t && !triangle_checks(lin, *t, b, u, xy)) return std::nullopt;
  }
  if (!reach.boxes.empty()) {
    // Every triangle that comes near a box, by a margin far wider than the
    // rounding a point query allows for.
    const double scale = std::max({std::abs(u.x0), std::abs(u.x1), std::abs(u.y0), std::abs(u.y1), 1.0});
    const double grow = 1e-9 * scale;
    const auto pts = lin.points();
    for (const Triangle& t : lin.triangles()) {
      const geo::XY a = pts[t.v[0]], p = pts[t.v[1]], c = pts[t.v[2]];
      const geo::Envelope tb{std::min({a.x, p.x, c.x}), std::min({a.y, p.y, c.y}), std::max({a.x, p.x, c.x}),
                             std::max({a.y, p.y, c.y})};
      const bool near = std::any_of(reach.boxes.begin(), reach.boxes.end(), [&](const geo::Envelope& e) {
        return tb.meets({e.minx - grow, e.miny - grow, e.maxx + grow, e.maxy + grow});
      });
      if (near && !triangle_checks(lin, t, b, u, xy)) return std::nullopt;
    }
  }
  return lin;
}

}  // namespace

std::optional<LinearInterpolator> local_delaunay(std::span<const geo::XY> xy, std::span<const double> z,
                                                 const Reach& reach) {
  if (xy.size() != z.size() || xy.size() < kWholeBelow) return std::nullopt;
  const Usable u = usable_samples(xy, z);
  const double area = (u.x1 - u.x0) * (u.y1 - u.y0);
  if (u.index.size() < kWholeBelow || !(area > 0) || !std::isfinite(area)) return std::nullopt;
  const double spacing = std::sqrt(area / static_cast<double>(u.index.size()));
  const std::vector<std::size_t> hull = hull_corners(xy, u);
  for (double spacings : kBandSpacings) {
    const std::optional<Band> band = band_around(xy, u, hull, reach, spacings * spacing);
    if (!band) break;
    if (auto lin = from_band(xy, z, *band, u, reach)) return lin;
  }
  return std::nullopt;
}

}  // namespace rc::numeric

#include "numeric/local_delaunay.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/work_pool.h"
#include "geo/min_area_rect.h"
#include "numeric/delaunay_flips.h"
#include "numeric/numeric_error.h"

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
// A circle meeting more cells than this is not worth checking.
constexpr double kMaxCellsPerCircle = 4096;
// Sets of at least this many samples are triangulated by tiles when the
// pool has two threads or more.
constexpr std::size_t kTiledFrom = 100'000;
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

// Whether no sample of the whole set lies in the circle through the
// triangle's corners a, b, c (counterclockwise), apart from the band's own
// (which the band's triangulation already keeps out of it). The cells the
// circle meets are visited row by row, so that a huge circle of a sliver
// along the samples' edge costs the thin lens it has over them; a sample near
// the circle is settled by the in-circle predicate, and one it cannot tell
// counts as inside.
bool circle_empty(const Circle& c, geo::XY a, geo::XY p, geo::XY q, const Band& b, const Usable& u,
                  std::span<const geo::XY> xy) {
  const double r = c.r * (1 + kCircleSlack);
  const double fy0 = std::floor((c.y - r - u.y0) / b.width), fy1 = std::floor((c.y + r - u.y0) / b.width);
  const double last_x = static_cast<double>(b.nx - 1), last_y = static_cast<double>(b.ny - 1);
  if (fy1 < 0 || fy0 > last_y) return true;  // wholly outside the samples' box
  const double y0 = std::max(0.0, fy0), y1 = std::min(last_y, fy1);
  double visited = 0;
  for (double cy = y0; cy <= y1; ++cy) {
    const double bottom = u.y0 + cy * b.width;
    const double dy = std::max({0.0, bottom - c.y, c.y - (bottom + b.width)});
    if (dy > r) continue;
    const double half = std::sqrt((r - dy) * (r + dy));
    const double fx0 = std::floor((c.x - half - u.x0) / b.width) - 1, fx1 = std::floor((c.x + half - u.x0) / b.width) + 1;
    if (fx1 < 0 || fx0 > last_x) continue;
    const double x0 = std::max(0.0, fx0), x1 = std::min(last_x, fx1);
    visited += x1 - x0 + 1;
    if (visited > kMaxCellsPerCircle) return false;
    for (double cx = x0; cx <= x1; ++cx) {
      const std::size_t cell = static_cast<std::size_t>(cy) * b.nx + static_cast<std::size_t>(cx);
      if (b.marked[cell]) continue;
      // Only cells the circle meets can hold a sample in it.
      const double left = u.x0 + cx * b.width;
      const double px = std::clamp(c.x, left, left + b.width), py = std::clamp(c.y, bottom, bottom + b.width);
      if (std::hypot(px - c.x, py - c.y) > r) continue;
      for (std::uint32_t k = b.start[cell]; k < b.start[cell + 1]; ++k) {
        const std::size_t i = b.cell_samples[k];
        if (b.in_band[i]) continue;
        if (std::hypot(xy[i].x - c.x, xy[i].y - c.y) < r && in_circle(a, p, q, xy[i]) >= 0) return false;
      }
    }
  }
  return true;
}

bool triangle_checks(std::span<const geo::XY> pts, const Triangle& t, const Band& b, const Usable& u,
                     std::span<const geo::XY> xy) {
  const std::optional<Circle> c = circumcircle(pts[t.v[0]], pts[t.v[1]], pts[t.v[2]]);
  return c && circle_empty(*c, pts[t.v[0]], pts[t.v[1]], pts[t.v[2]], b, u, xy);
}

// Whether triangle t of lin comes near one of the boxes, by a margin far
// wider than the rounding a point query allows for.
bool near_boxes(std::span<const geo::XY> pts, const Triangle& t, const Usable& u,
                std::span<const geo::Envelope> boxes) {
  const double scale = std::max({std::abs(u.x0), std::abs(u.x1), std::abs(u.y0), std::abs(u.y1), 1.0});
  const double grow = 1e-9 * scale;
  const geo::XY a = pts[t.v[0]], p = pts[t.v[1]], c = pts[t.v[2]];
  const geo::Envelope tb{std::min({a.x, p.x, c.x}), std::min({a.y, p.y, c.y}), std::max({a.x, p.x, c.x}),
                         std::max({a.y, p.y, c.y})};
  return std::any_of(boxes.begin(), boxes.end(), [&](const geo::Envelope& e) {
    return tb.meets({e.minx - grow, e.miny - grow, e.maxx + grow, e.maxy + grow});
  });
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
    if (t && !triangle_checks(lin.points(), *t, b, u, xy)) return std::nullopt;
  }
  for (const Triangle& t : lin.triangles()) {
    if (near_boxes(lin.points(), t, u, reach.boxes) && !triangle_checks(lin.points(), t, b, u, xy)) {
      return std::nullopt;
    }
  }
  return lin;
}

// The samples within `width` of the edges of the samples' convex hull (its
// corners among them), in input order. Along an edge of a lattice the samples
// lie nearly on one line, and the whole triangulation cuts slivers between
// them that reach far along the edge: a band holding all of them finds the
// same slivers.
std::vector<std::size_t> rim_samples(std::span<const geo::XY> xy, const Usable& u, const std::vector<std::size_t>& hull,
                                     double width) {
  const auto nx = static_cast<std::size_t>((u.x1 - u.x0) / width) + 1;
  const auto ny = static_cast<std::size_t>((u.y1 - u.y0) / width) + 1;
  // The cells along each edge, and those next to them.
  std::vector<char> near_edge(nx * ny, 0);
  for (std::size_t k = 0; k < hull.size(); ++k) {
    const geo::XY a = xy[hull[k]], b = xy[hull[(k + 1) % hull.size()]];
    const double steps = std::ceil(2 * std::hypot(b.x - a.x, b.y - a.y) / width) + 1;
    for (double s = 0; s <= steps; ++s) {
      const double f = s / steps;
      const auto cx = static_cast<long>((a.x + f * (b.x - a.x) - u.x0) / width);
      const auto cy = static_cast<long>((a.y + f * (b.y - a.y) - u.y0) / width);
      for (long y = std::max(0L, cy - 1); y <= std::min(static_cast<long>(ny) - 1, cy + 1); ++y) {
        for (long x = std::max(0L, cx - 1); x <= std::min(static_cast<long>(nx) - 1, cx + 1); ++x) {
          near_edge[static_cast<std::size_t>(y) * nx + static_cast<std::size_t>(x)] = 1;
        }
      }
    }
  }
  const auto to_edge = [&](geo::XY p) {
    double best = INFINITY;
    for (std::size_t k = 0; k < hull.size(); ++k) {
      const geo::XY a = xy[hull[k]], b = xy[hull[(k + 1) % hull.size()]];
      const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
      const double f = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
      best = std::min(best, std::hypot(p.x - a.x - f * dx, p.y - a.y - f * dy));
    }
    return best;
  };
  std::vector<std::size_t> rim;
  for (std::size_t i : u.index) {
    const auto cx = std::min(nx - 1, static_cast<std::size_t>((xy[i].x - u.x0) / width));
    const auto cy = std::min(ny - 1, static_cast<std::size_t>((xy[i].y - u.y0) / width));
    if (near_edge[cy * nx + cx] && to_edge(xy[i]) <= width) rim.push_back(i);
  }
  return rim;
}

// The triangles over one tile, as indexes into the whole set: those of the
// tile's band that come near the tile, once each is shown to be the whole
// triangulation's; nothing when that cannot be shown with any band width.
// The band keeps the whole set's order, so that a cell of four points on one
// circle is cut the same way in both.
std::optional<std::vector<Triangle>> tile_triangles(std::span<const geo::XY> xy, const Usable& u,
                                                    const std::vector<std::size_t>& rim, const geo::Envelope& tile,
                                                    double spacing) {
  const std::span<const geo::Envelope> boxes(&tile, 1);
  for (double spacings : kBandSpacings) {
    const std::optional<Band> band = band_around(xy, u, rim, {{}, boxes}, spacings * spacing);
    if (!band) break;
    std::vector<geo::XY> pts;
    pts.reserve(band->samples.size());
    for (std::size_t i : band->samples) pts.push_back(xy[i]);
    std::vector<Triangle> out;
    if (pts.size() < 3) return out;  // a corner of the box that no sample reaches
    bool shown = true;
    try {
      for (const Triangle& t : delaunay_triangles(pts)) {
        if (!near_boxes(pts, t, u, boxes)) continue;
        if (!triangle_checks(pts, t, *band, u, xy)) {
          shown = false;
          break;
        }
        Triangle whole{};
        for (int k = 0; k < 3; ++k) whole.v[k] = static_cast<std::uint32_t>(band->samples[t.v[k]]);
        out.push_back(whole);
      }
    } catch (const NumericError&) {
      return std::nullopt;  // Qhull could not take the band
    }
    if (shown) return out;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<Triangle>> tiled_delaunay(std::span<const geo::XY> pts) {
  const std::size_t threads = base::WorkPool::shared().threads();
  if (threads < 2 || pts.size() < kTiledFrom) return std::nullopt;
  const std::vector<double> z(pts.size(), 0.0);  // heights play no part in the triangles
  const Usable u = usable_samples(pts, z);
  const double w = u.x1 - u.x0, h = u.y1 - u.y0;
  if (u.index.size() != pts.size() || !(w > 0 && h > 0) || !std::isfinite(w * h)) return std::nullopt;
  const double spacing = std::sqrt(w * h / static_cast<double>(pts.size()));
  const std::vector<std::size_t> rim = rim_samples(pts, u, hull_corners(pts, u), spacing);

  // About two tiles for each thread, as square as the box allows.
  const double tiles = 2.0 * static_cast<double>(threads);
  const auto nx = static_cast<std::size_t>(std::clamp(std::round(std::sqrt(tiles * w / h)), 1.0, 64.0));
  const auto ny = static_cast<std::size_t>(std::clamp(std::round(tiles / static_cast<double>(nx)), 1.0, 64.0));
  if (nx * ny < 2) return std::nullopt;
  const auto at = [](double lo, double span, std::size_t k, std::size_t n) {
    return k == n ? lo + span : lo + span * static_cast<double>(k) / static_cast<double>(n);
  };
  std::vector<geo::Envelope> boxes;
  for (std::size_t j = 0; j < ny; ++j) {
    for (std::size_t i = 0; i < nx; ++i) {
      boxes.push_back({at(u.x0, w, i, nx), at(u.y0, h, j, ny), at(u.x0, w, i + 1, nx), at(u.y0, h, j + 1, ny)});
    }
  }
  const std::vector<std::optional<std::vector<Triangle>>> parts = base::parallel_map(
      boxes.size(), [&](std::size_t k) { return tile_triangles(pts, u, rim, boxes[k], spacing); });

  // Triangles over two tiles come from both: each is kept once.
  std::vector<Triangle> all;
  for (const auto& part : parts) {
    if (!part) return std::nullopt;
    all.insert(all.end(), part->begin(), part->end());
  }
  for (Triangle& t : all) std::rotate(t.v, std::min_element(t.v, t.v + 3), t.v + 3);
  std::sort(all.begin(), all.end(), [](const Triangle& p, const Triangle& q) {
    return std::lexicographical_compare(p.v, p.v + 3, q.v, q.v + 3);
  });
  all.erase(std::unique(all.begin(), all.end(),
                        [](const Triangle& p, const Triangle& q) { return std::equal(p.v, p.v + 3, q.v); }),
            all.end());
  return all;
}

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

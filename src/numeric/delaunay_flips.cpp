#include "numeric/delaunay_flips.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace rc::numeric {

namespace {

// Half the distance from 1 to the next double: the relative rounding of one
// operation.
constexpr double kEps = std::numeric_limits<double>::epsilon() / 2;
// Bounds of the rounding error of the two determinants, relative to the sums
// of the absolute values of their terms (the known bounds, with room to
// spare).
constexpr double kOrientBound = (4 + 32 * kEps) * kEps;
constexpr double kInCircleBound = (12 + 128 * kEps) * kEps;

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

int sign_beyond(double det, double bound) {
  if (det > bound) return 1;
  if (det < -bound) return -1;
  return 0;
}

// The position of vertex v in triangle t (0, 1 or 2); 3 when t lacks it.
int slot(const Triangle& t, std::uint32_t v) {
  for (int k = 0; k < 3; ++k) {
    if (t.v[k] == v) return k;
  }
  return 3;
}

// The triangles around each vertex, and each triangle's neighbour across
// each of its edges (edge k runs from v[k] to v[k + 1]).
class Mesh {
 public:
  Mesh(std::size_t points, std::vector<Triangle>& tris) : tris_(tris), nb_(tris.size()) {
    std::vector<std::uint32_t> start(points + 1, 0);
    for (const Triangle& t : tris_) {
      for (std::uint32_t v : t.v) ++start[v + 1];
    }
    for (std::size_t i = 0; i < points; ++i) start[i + 1] += start[i];
    std::vector<std::uint32_t> around(start.back());
    std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
    for (std::uint32_t i = 0; i < tris_.size(); ++i) {
      for (std::uint32_t v : tris_[i].v) around[fill[v]++] = i;
    }
    for (std::uint32_t i = 0; i < tris_.size(); ++i) {
      for (int k = 0; k < 3; ++k) {
        const std::uint32_t a = tris_[i].v[k], b = tris_[i].v[(k + 1) % 3];
        nb_[i][k] = kNone;
        // The triangle with the edge the other way round, b to a.
        for (std::uint32_t j = start[b]; j < start[b + 1]; ++j) {
          const Triangle& u = tris_[around[j]];
          const int s = slot(u, b);
          if (u.v[(s + 1) % 3] == a) {
            nb_[i][k] = around[j];
            break;
          }
        }
      }
    }
  }

  std::uint32_t neighbour(std::uint32_t t, int k) const { return nb_[t][k]; }

  // Replaces the neighbour `was` of t by `now`.
  void repoint(std::uint32_t t, std::uint32_t was, std::uint32_t now) {
    if (t == kNone) return;
    for (std::uint32_t& n : nb_[t]) {
      if (n == was) n = now;
    }
  }

  // The triangles t = (p, q, r) and u = (q, p, s), sharing the edge p q
  // (edge k of t), become (p, s, r) and (s, q, r).
  void flip(std::uint32_t t, int k, std::uint32_t u) {
    const std::uint32_t p = tris_[t].v[k], q = tris_[t].v[(k + 1) % 3], r = tris_[t].v[(k + 2) % 3];
    const int j = slot(tris_[u], q);  // u's edge q p
    const std::uint32_t s = tris_[u].v[(j + 2) % 3];
    const std::uint32_t n_qr = nb_[t][(k + 1) % 3], n_rp = nb_[t][(k + 2) % 3];
    const std::uint32_t n_ps = nb_[u][(j + 1) % 3], n_sq = nb_[u][(j + 2) % 3];
    tris_[t] = {{p, s, r}};
    nb_[t] = {n_ps, u, n_rp};
    tris_[u] = {{s, q, r}};
    nb_[u] = {n_sq, n_qr, t};
    repoint(n_ps, u, t);
    repoint(n_qr, t, u);
  }

 private:
  std::vector<Triangle>& tris_;
  std::vector<std::array<std::uint32_t, 3>> nb_;
};

}  // namespace

int in_circle(geo::XY a, geo::XY b, geo::XY c, geo::XY d) {
  const double adx = a.x - d.x, ady = a.y - d.y;
  const double bdx = b.x - d.x, bdy = b.y - d.y;
  const double cdx = c.x - d.x, cdy = c.y - d.y;
  const double bdxcdy = bdx * cdy, cdxbdy = cdx * bdy, alift = adx * adx + ady * ady;
  const double cdxady = cdx * ady, adxcdy = adx * cdy, blift = bdx * bdx + bdy * bdy;
  const double adxbdy = adx * bdy, bdxady = bdx * ady, clift = cdx * cdx + cdy * cdy;
  const double det = alift * (bdxcdy - cdxbdy) + blift * (cdxady - adxcdy) + clift * (adxbdy - bdxady);
  const double permanent = (std::abs(bdxcdy) + std::abs(cdxbdy)) * alift +
                           (std::abs(cdxady) + std::abs(adxcdy)) * blift +
                           (std::abs(adxbdy) + std::abs(bdxady)) * clift;
  return sign_beyond(det, kInCircleBound * permanent);
}

int orientation(geo::XY a, geo::XY b, geo::XY c) {
  const double left = (a.x - c.x) * (b.y - c.y), right = (a.y - c.y) * (b.x - c.x);
  return sign_beyond(left - right, kOrientBound * (std::abs(left) + std::abs(right)));
}

void settle_diagonals(std::span<const geo::XY> pts, std::vector<Triangle>& tris,
                      const std::function<bool(const Triangle&)>& keeps) {
  Mesh mesh(pts.size(), tris);
  std::vector<std::pair<std::uint32_t, int>> edges;
  edges.reserve(tris.size() * 2);
  for (std::uint32_t t = 0; t < tris.size(); ++t) {
    for (int k = 0; k < 3; ++k) {
      if (const std::uint32_t u = mesh.neighbour(t, k); u != kNone && t < u) edges.emplace_back(t, k);
    }
  }
  // Lawson's flips end after a number of flips that grows with the square of
  // the points at worst and is a small share of the edges here (Qhull's
  // triangulation is Delaunay but for its cocircular cells); the bound only
  // guards against a cycle that rounding could make.
  std::size_t flips_left = 8 * tris.size() + 1000;
  while (!edges.empty() && flips_left > 0) {
    const auto [t, k] = edges.back();
    edges.pop_back();
    const std::uint32_t u = mesh.neighbour(t, k);
    if (u == kNone) continue;
    const std::uint32_t p = tris[t].v[k], q = tris[t].v[(k + 1) % 3], r = tris[t].v[(k + 2) % 3];
    const std::uint32_t s = tris[u].v[(slot(tris[u], q) + 2) % 3];
    // The cell counterclockwise from its vertex of lowest index; the present
    // diagonal joins p and q.
    std::array<std::uint32_t, 4> cell{p, s, q, r};
    std::rotate(cell.begin(), std::min_element(cell.begin(), cell.end()), cell.end());
    // The diagonal from cell[0] to cell[2] unless cell[3] lies inside the
    // circle through the other three.
    const bool want_first = in_circle(pts[cell[0]], pts[cell[1]], pts[cell[2]], pts[cell[3]]) <= 0;
    const bool have_first = (p == cell[0] || p == cell[2]);
    if (want_first == have_first) continue;
    // Only a convex cell can take the other diagonal.
    if (orientation(pts[p], pts[s], pts[r]) <= 0 || orientation(pts[s], pts[q], pts[r]) <= 0) continue;
    if (!keeps({{p, s, r}}) || !keeps({{s, q, r}})) continue;
    mesh.flip(t, k, u);
    --flips_left;
    // The cell's outer edges may want another diagonal now: t = (p, s, r),
    // u = (s, q, r).
    edges.emplace_back(t, 0);
    edges.emplace_back(t, 2);
    edges.emplace_back(u, 0);
    edges.emplace_back(u, 1);
  }
}

}  // namespace rc::numeric

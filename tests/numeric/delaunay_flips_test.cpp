// The triangulation settled by its own points: the in-circle and orientation
// signs, every edge of a finished triangulation Delaunay by them, cells of
// points on one circle cut through their lowest vertex, and a subset of the
// samples that holds a cell cutting it as all the samples do.
#include "numeric/delaunay_flips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "site/sample_lattice.h"

namespace rc::numeric {
namespace {

using geo::XY;

TEST(DelaunayFlips, SignsOfTheTwoTests) {
  const struct {
    const char* what;
    XY a, b, c, d;
    int in_circle, orientation;  // of d against a, b, c (2: no circle); of a, b, c
  } cases[] = {
      {"inside", {0, 0}, {4, 0}, {0, 4}, {1, 1}, 1, 1},
      {"outside", {0, 0}, {4, 0}, {0, 4}, {5, 5}, -1, 1},
      {"on the circle (a square's fourth corner)", {0, 0}, {4, 0}, {4, 4}, {0, 4}, 0, 1},
      {"on the circle, far from the origin", {500000, 2300000}, {500004, 2300000}, {500004, 2300004},
       {500000, 2300004}, 0, 1},
      {"a hair inside", {0, 0}, {4, 0}, {4, 4}, {0.0, 4 - 1e-9}, 1, 1},
      {"clockwise", {0, 0}, {0, 4}, {4, 0}, {1, 1}, -1, -1},
      {"on one line", {0, 0}, {1, 1}, {2, 2}, {5, 0}, 2, 0},
      {"on one line, far from the origin", {500000, 2300000}, {500001, 2300001}, {500002, 2300002}, {0, 0}, 2, 0},
  };
  for (const auto& c : cases) {
    if (c.in_circle != 2) {
      EXPECT_EQ(in_circle(c.a, c.b, c.c, c.d), c.in_circle) << c.what;
    }
    EXPECT_EQ(orientation(c.a, c.b, c.c), c.orientation) << c.what;
  }
}

using Edge = std::pair<std::uint32_t, std::uint32_t>;

// The triangles across each edge, for the tests below.
std::map<Edge, std::vector<std::uint32_t>> edges_of(std::span<const Triangle> tris) {
  std::map<Edge, std::vector<std::uint32_t>> out;
  for (std::uint32_t i = 0; i < tris.size(); ++i) {
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t a = tris[i].v[k], b = tris[i].v[(k + 1) % 3];
      out[{std::min(a, b), std::max(a, b)}].push_back(i);
    }
  }
  return out;
}

std::uint32_t third(const Triangle& t, Edge e) {
  for (std::uint32_t v : t.v) {
    if (v != e.first && v != e.second) return v;
  }
  return e.first;
}

// Every edge between two triangles: the fourth point is not inside the
// circle of the three, and a cell on one circle keeps the diagonal through
// its lowest vertex.
void expect_settled(std::span<const XY> pts, std::span<const Triangle> tris, std::size_t& ties) {
  for (const auto& [e, across] : edges_of(tris)) {
    ASSERT_LE(across.size(), 2u);
    if (across.size() < 2) continue;
    const Triangle& t = tris[across[0]];
    const std::uint32_t r = third(t, e), s = third(tris[across[1]], e);
    // t counterclockwise: its edge from p to q, then r.
    std::uint32_t p = e.first, q = e.second;
    const int at = static_cast<int>(std::find(t.v, t.v + 3, p) - t.v);
    if (t.v[(at + 1) % 3] != q) std::swap(p, q);
    const int side = in_circle(pts[p], pts[q], pts[r], pts[s]);
    EXPECT_LE(side, 0) << "edge " << p << "-" << q << " is not Delaunay";
    if (side == 0 && orientation(pts[p], pts[s], pts[r]) > 0 && orientation(pts[s], pts[q], pts[r]) > 0) {
      ++ties;
      EXPECT_EQ(std::min(p, q), std::min({p, q, r, s})) << "a tie cut away from its lowest vertex";
    }
  }
}

// A projected lattice moved near the origin.
std::vector<XY> projected_lattice(std::size_t side) {
  std::vector<XY> out = site::projected_lattice(side);
  for (XY& p : out) p = {p.x - 580000, p.y - 2320000};
  return out;
}

std::vector<XY> exact_lattice(int cols, int rows) {
  std::vector<XY> out;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) out.push_back({2.0 * c, 2.0 * r});
  return out;
}

std::vector<XY> rounded(std::size_t n) {
  std::mt19937_64 rng(17);
  std::uniform_real_distribution<double> ux(0, 70), uy(0, 45);
  std::vector<XY> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back({500000.0 + std::round(ux(rng)), 2300000.0 + std::round(uy(rng))});
  return out;
}

std::vector<XY> random_points(std::size_t n) {
  std::mt19937_64 rng(23);
  std::uniform_real_distribution<double> u(0, 1000);
  std::vector<XY> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back({u(rng), u(rng)});
  return out;
}

TEST(DelaunayFlips, EveryEdgeIsDelaunayAndEveryTieIsCutThroughItsLowestVertex) {
  const struct {
    const char* what;
    std::vector<XY> pts;
    std::size_t least_ties;
  } cases[] = {
      {"exact lattice: every cell a tie", exact_lattice(40, 30), 39 * 29},
      {"projected lattice", projected_lattice(40), 0},
      {"rounded, with repeated positions", rounded(2000), 100},
      {"random", random_points(2000), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const LinearInterpolator lin(c.pts, std::vector<double>(c.pts.size(), 1.0));
    std::size_t ties = 0;
    expect_settled(lin.points(), lin.triangles(), ties);
    EXPECT_GE(ties, c.least_ties);
  }
}

TEST(DelaunayFlips, FlipsAWrongDiagonalAndLeavesASettledOneAlone) {
  // A square cut along the diagonal away from its lowest vertex, and a cell
  // whose fourth point lies inside the circle of the other three.
  const std::vector<XY> square{{0, 0}, {2, 0}, {2, 2}, {0, 2}};
  const auto all_kept = [](const Triangle&) { return true; };
  std::vector<Triangle> tris{{{0, 1, 3}}, {{1, 2, 3}}};
  settle_diagonals(square, tris, all_kept);
  std::set<std::set<std::uint32_t>> got;
  for (const Triangle& t : tris) got.insert({t.v[0], t.v[1], t.v[2]});
  EXPECT_EQ(got, (std::set<std::set<std::uint32_t>>{{0, 1, 2}, {0, 2, 3}}));
  const std::vector<Triangle> settled = tris;
  settle_diagonals(square, tris, all_kept);
  EXPECT_EQ(got.size(), 2u);
  for (std::size_t i = 0; i < tris.size(); ++i) EXPECT_TRUE(std::equal(tris[i].v, tris[i].v + 3, settled[i].v));

  const std::vector<XY> kite{{0, 0}, {10, 0}, {5, 1}, {5, -1}};  // thin: 2-3 is Delaunay, 0-1 is not
  std::vector<Triangle> wrong{{{0, 3, 1}}, {{0, 1, 2}}};
  settle_diagonals(kite, wrong, all_kept);
  got.clear();
  for (const Triangle& t : wrong) got.insert({t.v[0], t.v[1], t.v[2]});
  EXPECT_EQ(got, (std::set<std::set<std::uint32_t>>{{0, 2, 3}, {1, 2, 3}}));
  // A flip the caller refuses is not made.
  std::vector<Triangle> kept{{{0, 3, 1}}, {{0, 1, 2}}};
  settle_diagonals(kite, kept, [](const Triangle&) { return false; });
  EXPECT_EQ(kept[0].v[1], 3u);
}

TEST(DelaunayFlips, ASubsetHoldingACellCutsItAsAllTheSamplesDo) {
  // The middle of a projected lattice and of an exact one, alone and with a
  // wide ring of samples around it: every triangle away from the subset's
  // own edge is the same in both, when the subset keeps the whole set's
  // order (its box as the order box), which decides the ties.
  for (const bool exact : {false, true}) {
    SCOPED_TRACE(exact ? "exact lattice" : "projected lattice");
    const std::vector<XY> all = exact ? exact_lattice(60, 60) : projected_lattice(60);
    std::vector<XY> middle;
    for (std::size_t i = 0; i < all.size(); ++i) {
      const std::size_t r = i / 60, c = i % 60;
      if (r >= 20 && r < 40 && c >= 20 && c < 40) middle.push_back(all[i]);
    }
    const std::vector<double> z_all(all.size(), 0.0), z_middle(middle.size(), 0.0);
    geo::Envelope box{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (const XY& p : all) {
      box.minx = std::min(box.minx, p.x), box.maxx = std::max(box.maxx, p.x);
      box.miny = std::min(box.miny, p.y), box.maxy = std::max(box.maxy, p.y);
    }
    const LinearInterpolator whole(all, z_all), part(middle, z_middle, box);
    const auto corners = [](const LinearInterpolator& lin, const Triangle& t) {
      std::array<XY, 3> v{lin.points()[t.v[0]], lin.points()[t.v[1]], lin.points()[t.v[2]]};
      std::sort(v.begin(), v.end(), [](XY a, XY b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
      return std::array<double, 6>{v[0].x, v[0].y, v[1].x, v[1].y, v[2].x, v[2].y};
    };
    std::set<std::array<double, 6>> in_whole;
    for (const Triangle& t : whole.triangles()) in_whole.insert(corners(whole, t));
    // Away from the subset's edge: corners within rows and columns 22 .. 37.
    const XY lo = all[22 * 60 + 22], hi = all[37 * 60 + 37];
    std::size_t inner = 0;
    for (const Triangle& t : part.triangles()) {
      const auto k = corners(part, t);
      bool away = true;
      for (int i = 0; i < 3; ++i) away = away && k[2 * i] >= lo.x - 1 && k[2 * i] <= hi.x + 1 &&
                                          k[2 * i + 1] >= lo.y - 1 && k[2 * i + 1] <= hi.y + 1;
      if (!away) continue;
      ++inner;
      EXPECT_TRUE(in_whole.count(k)) << k[0] << " " << k[1];
    }
    EXPECT_GT(inner, 300u);
  }
}

}  // namespace
}  // namespace rc::numeric

#include "numeric/delaunay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "numeric/numeric_error.h"
#include "oracle_io.h"
#include "support/test_support.h"

namespace rc::numeric {
namespace {

using geo::XY;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double plane(XY p) { return 3.0 + 0.5 * p.x - 0.25 * p.y; }

// Random samples in [0, w] x [0, h] with the four corners first, so that
// the hull is the whole box.
std::vector<XY> box_samples(size_t n, double w, double h, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> ux(0, w), uy(0, h);
  std::vector<XY> pts{{0, 0}, {w, 0}, {w, h}, {0, h}};
  while (pts.size() < n) pts.push_back({ux(rng), uy(rng)});
  return pts;
}

std::vector<double> heights(const std::vector<XY>& pts, double (*f)(XY)) {
  std::vector<double> z;
  for (XY p : pts) z.push_back(f(p));
  return z;
}

std::vector<double> axis(double lo, double step, size_t n) {
  std::vector<double> a;
  for (size_t i = 0; i < n; ++i) a.push_back(lo + static_cast<double>(i) * step);
  return a;
}

// Whether p lies in a triangle that gives heights (the one at() uses).
bool gives_height_at(const LinearInterpolator& lin, XY p) {
  const std::optional<Triangle> t = lin.triangle_at(p);
  if (!t) return false;
  const auto tris = lin.triangles();
  for (size_t i = 0; i < tris.size(); ++i) {
    if (std::equal(tris[i].v, tris[i].v + 3, t->v)) return lin.gives_height(i);
  }
  return false;
}

TEST(LinearInterpolator, ReproducesAPlaneInsideTheHullAndGivesNaNOutside) {
  const auto pts = box_samples(400, 100, 60, 1);
  const LinearInterpolator lin(pts, heights(pts, plane));
  EXPECT_EQ(lin.size(), 400u);
  EXPECT_GT(lin.triangles().size(), 700u);

  // Exact wherever the triangle gives heights; the fill keeps the plane
  // within one spacing of the samples, and nearly so a little beyond.
  std::mt19937_64 rng(2);
  std::uniform_real_distribution<double> ux(0, 100), uy(0, 60);
  int exact = 0;
  for (int i = 0; i < 2000; ++i) {
    const XY p{ux(rng), uy(rng)};
    const double tol = gives_height_at(lin, p) ? 1e-9 : 1.0;
    EXPECT_NEAR(lin.at(p), plane(p), tol) << p.x << " " << p.y;
    exact += std::abs(lin.at(p) - plane(p)) <= 1e-9;
  }
  EXPECT_GE(exact, 1990);
  // On the hull's border, and at its corners.
  for (XY p : {XY{50, 0}, XY{100, 30}, XY{0, 0}, XY{100, 60}, XY{0, 17.25}}) {
    EXPECT_NEAR(lin.at(p), plane(p), 1e-9) << p.x << " " << p.y;
  }
  for (XY p : {XY{-0.001, 30}, XY{50, 60.001}, XY{1e9, 0}, XY{kNaN, 1}}) {
    EXPECT_TRUE(std::isnan(lin.at(p))) << p.x << " " << p.y;
  }
}

TEST(LinearInterpolator, TrianglesAreCounterclockwiseAndCoverTheHull) {
  const auto pts = box_samples(300, 80, 50, 3);
  const LinearInterpolator lin(pts, heights(pts, plane));
  double area = 0;
  for (const Triangle& t : lin.triangles()) {
    const XY a = lin.points()[t.v[0]], b = lin.points()[t.v[1]], c = lin.points()[t.v[2]];
    const double twice = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    EXPECT_GT(twice, 0);
    area += twice / 2;
  }
  EXPECT_NEAR(area, 80.0 * 50.0, 1e-6);
}

TEST(LinearInterpolator, GridQueryAgreesWithPointQueries) {
  const auto pts = box_samples(500, 200, 120, 4);
  std::vector<double> z;
  for (XY p : pts) z.push_back(std::sin(p.x / 17.0) * 20 + std::cos(p.y / 11.0) * 5);
  // Drop the corners from the hull: a grid that reaches beyond it.
  const std::vector<XY> inner(pts.begin() + 4, pts.end());
  const std::vector<double> zin(z.begin() + 4, z.end());
  const LinearInterpolator lin(inner, zin);
  const auto xs = axis(-7.5, 2.5, 90), ys = axis(-3, 2, 66);
  const Grid g = lin.on_grid(xs, ys);
  ASSERT_EQ(g.rows(), ys.size());
  ASSERT_EQ(g.cols(), xs.size());
  size_t inside = 0;
  for (size_t r = 0; r < ys.size(); ++r) {
    for (size_t c = 0; c < xs.size(); ++c) {
      const double want = lin.at({xs[c], ys[r]});
      if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(g(r, c))) << r << " " << c;
      } else {
        ++inside;
        EXPECT_NEAR(g(r, c), want, 1e-12) << r << " " << c;
      }
    }
  }
  EXPECT_GT(inside, 4000u);
  EXPECT_LT(inside, xs.size() * ys.size());
}

TEST(LinearInterpolator, RegularLatticeOfSamplesCoversItsWholeBox) {
  // Step 1 scatters exactly this: every lattice cell has four co-circular
  // corners, so the triangulation is not unique; any choice must give the
  // plane's heights, with no node of the box left out.
  std::vector<XY> pts;
  for (int r = 0; r <= 20; ++r)
    for (int c = 0; c <= 30; ++c) pts.push_back({1000.0 + 2.5 * c, -500.0 + 2.5 * r});
  const LinearInterpolator lin(pts, heights(pts, plane));
  EXPECT_EQ(lin.triangles().size(), 2u * 20 * 30);

  // A grid on the lattice itself and one between its nodes.
  for (double step : {2.5, 0.5, 1.0 / 3.0}) {
    const auto xs = axis(1000.0, step, static_cast<size_t>(std::floor(75.0 / step + 1e-9)) + 1);
    const auto ys = axis(-500.0, step, static_cast<size_t>(std::floor(50.0 / step + 1e-9)) + 1);
    const Grid g = lin.on_grid(xs, ys);
    for (size_t r = 0; r < ys.size(); ++r) {
      for (size_t c = 0; c < xs.size(); ++c) {
        ASSERT_NEAR(g(r, c), plane({xs[c], ys[r]}), 1e-9) << step << ": " << xs[c] << " " << ys[r];
      }
    }
  }
  for (XY p : pts) EXPECT_NEAR(lin.at(p), plane(p), 1e-9);
  EXPECT_TRUE(std::isnan(lin.at({999.0, -490.0})));
}

TEST(LinearInterpolator, RepeatedPositionsKeepTheFirstSample) {
  const std::vector<XY> pts{{0, 0}, {10, 0}, {0, 10}, {0, 0}, {10, 10}, {10, 0}};
  const std::vector<double> z{1, 2, 3, 99, 4, 77};
  const LinearInterpolator lin(pts, z);
  EXPECT_EQ(lin.size(), 4u);
  EXPECT_DOUBLE_EQ(lin.at({0, 0}), 1);
  EXPECT_DOUBLE_EQ(lin.at({10, 0}), 2);
  EXPECT_DOUBLE_EQ(lin.at({5, 0}), 1.5);
  std::vector<size_t> src(lin.source_indexes().begin(), lin.source_indexes().end());
  std::sort(src.begin(), src.end());
  EXPECT_EQ(src, (std::vector<size_t>{0, 1, 2, 4}));
}

TEST(LinearInterpolator, SamplesWithoutAHeightAreLeftOut) {
  // A missing height in the middle would otherwise turn four triangles NaN.
  const std::vector<XY> pts{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, 5}, {5, 5.5}};
  const std::vector<double> z{0, 10, 20, 10, kNaN, std::numeric_limits<double>::infinity()};
  const LinearInterpolator lin(pts, z);
  EXPECT_EQ(lin.size(), 4u);
  for (XY p : {XY{5, 5}, XY{2, 7}, XY{9, 1}, XY{5, 5.5}}) EXPECT_NEAR(lin.at(p), p.x + p.y, 1e-12);
  const Grid g = lin.on_grid(axis(0, 1, 11), axis(0, 1, 11));
  for (double v : g.values()) EXPECT_FALSE(std::isnan(v));
}

TEST(LinearInterpolator, TooFewOrCollinearSamplesGiveNoTriangle) {
  std::vector<std::vector<XY>> cases{
      {},
      {{1, 1}},
      {{0, 0}, {1, 1}},
      {{0, 0}, {1, 1}, {0, 0}},
      {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {0.5, 0.5}},
      {{0.1, 0.3}, {0.2, 0.6}, {0.3, 0.9}},
  };
  // 50 samples along a line 100 units from the origin, 0.7 long, bent by
  // 1e-13 of a unit: all_collinear's rounding test takes them for a bend,
  // Qhull (whose rounding grows with the coordinates) finds its first
  // simplex flat. Off by a millionth they make thin triangles.
  auto far_line = [](double bend) {
    std::vector<XY> pts;
    for (int i = 0; i < 50; ++i) {
      const double t = i / 50.0;
      pts.push_back({100 + t * 0.7, 50 + t * 0.3 + ((i % 3) - 1) * bend});
    }
    return pts;
  };
  cases.push_back(far_line(1e-13));
  EXPECT_FALSE(LinearInterpolator(far_line(1e-6), std::vector<double>(50, 5.0)).triangles().empty());
  for (const auto& pts : cases) {
    const LinearInterpolator lin(pts, std::vector<double>(pts.size(), 5.0));
    EXPECT_TRUE(lin.triangles().empty()) << pts.size();
    EXPECT_TRUE(std::isnan(lin.at({0, 0})));
    const Grid g = lin.on_grid(axis(0, 1, 3), axis(0, 1, 3));
    for (double v : g.values()) EXPECT_TRUE(std::isnan(v));
  }
}

TEST(LinearInterpolator, RejectsMismatchedInputAndBadAxes) {
  const std::vector<XY> pts{{0, 0}, {1, 0}, {0, 1}};
  EXPECT_THROW(LinearInterpolator(pts, std::vector<double>{1, 2}), NumericError);
  const LinearInterpolator lin(pts, std::vector<double>{1, 2, 3});
  EXPECT_THROW(lin.on_grid(std::vector<double>{0, 1, 1}, std::vector<double>{0, 1}), NumericError);
  EXPECT_THROW(lin.on_grid(std::vector<double>{0, kNaN}, std::vector<double>{0, 1}), NumericError);
  Grid wrong(2, 2);
  EXPECT_THROW(lin.on_grid(std::vector<double>{0, 1, 2}, std::vector<double>{0, 1}, wrong), NumericError);
}

// ------------------------------------------------------------ SciPy oracle

class GriddataOracle : public ::testing::Test {
 protected:
  std::vector<double> scipy(const std::vector<XY>& pts, const std::vector<double>& z, const std::vector<XY>& q) {
    std::vector<double> s, qq;
    for (size_t i = 0; i < pts.size(); ++i) s.insert(s.end(), {pts[i].x, pts[i].y, z[i]});
    for (XY p : q) qq.insert(qq.end(), {p.x, p.y});
    test::write_doubles(dir_ / "samples.bin", s);
    test::write_doubles(dir_ / "queries.bin", qq);
    const auto res = rc::test::run_python_tool(
        "num_griddata.py",
        {(dir_ / "samples.bin").string(), (dir_ / "queries.bin").string(), (dir_ / "out.bin").string()});
    EXPECT_EQ(res.exit_code, 0) << res.err;
    return test::read_doubles(dir_ / "out.bin");
  }
  rc::test::ScratchDir dir_;
};

TEST_F(GriddataOracle, RandomSamplesMatchSciPyLinearInterpolation) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> ux(0, 500), uy(0, 300);
  std::vector<XY> pts;
  std::vector<double> z;
  for (int i = 0; i < 3000; ++i) {
    const XY p{ux(rng), uy(rng)};
    pts.push_back(p);
    z.push_back(120 + 15 * std::sin(p.x / 40.0) * std::cos(p.y / 25.0) + 0.02 * p.x);
  }
  const LinearInterpolator lin(pts, z);
  // Grid nodes well beyond the hull, and random points.
  const auto xs = axis(-20, 5, 109), ys = axis(-20, 5, 69);
  std::vector<XY> q;
  for (double y : ys)
    for (double x : xs) q.push_back({x, y});
  std::uniform_real_distribution<double> vx(-50, 550), vy(-50, 350);
  for (int i = 0; i < 3000; ++i) q.push_back({vx(rng), vy(rng)});

  const std::vector<double> want = scipy(pts, z, q);
  ASSERT_EQ(want.size(), q.size());
  // Where the triangle joins samples far apart for their spacing (about a
  // tenth of the area, for samples this uneven), the fill answers instead,
  // on the grid as at single points.
  const Grid g = lin.on_grid(xs, ys);
  size_t inside = 0, filled = 0;
  for (size_t i = 0; i < q.size(); ++i) {
    const double got = i < g.size() ? g.values()[i] : lin.at(q[i]);
    ASSERT_EQ(std::isnan(got), std::isnan(want[i])) << q[i].x << " " << q[i].y;
    if (std::isnan(want[i])) continue;
    ++inside;
    if (gives_height_at(lin, q[i])) {
      ASSERT_NEAR(got, want[i], 1e-9) << q[i].x << " " << q[i].y;
    } else {
      ++filled;
      ASSERT_EQ(got, lin.fill_at(q[i])) << q[i].x << " " << q[i].y;
    }
  }
  EXPECT_GT(inside, q.size() / 2);
  EXPECT_LT(filled, inside / 6);
}

TEST_F(GriddataOracle, LatticeSamplesGiveThePlaneLikeSciPy) {
  std::vector<XY> pts;
  for (int r = 0; r <= 12; ++r)
    for (int c = 0; c <= 15; ++c) pts.push_back({-30.0 + 5.0 * c, 40.0 + 5.0 * r});
  const auto z = heights(pts, plane);
  const LinearInterpolator lin(pts, z);
  std::vector<XY> q;
  for (double y = 35; y <= 105; y += 1.25)
    for (double x = -35; x <= 50; x += 1.25) q.push_back({x, y});
  const std::vector<double> want = scipy(pts, z, q);
  ASSERT_EQ(want.size(), q.size());
  for (size_t i = 0; i < q.size(); ++i) {
    const double got = lin.at(q[i]);
    ASSERT_EQ(std::isnan(got), std::isnan(want[i])) << q[i].x << " " << q[i].y;
    if (!std::isnan(got)) {
      ASSERT_NEAR(got, plane(q[i]), 1e-9);
      ASSERT_NEAR(want[i], plane(q[i]), 1e-9);
    }
  }
}

}  // namespace
}  // namespace rc::numeric

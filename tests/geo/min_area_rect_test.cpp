#include "geo/min_area_rect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <stdexcept>
#include <vector>

#include "geo/geos.h"

namespace rc::geo {
namespace {

double dist(XY a, XY b) { return std::hypot(a.x - b.x, a.y - b.y); }
double rect_area(const std::array<XY, 4>& r) { return dist(r[0], r[1]) * dist(r[1], r[2]); }

// The least bounding-box area over orientations 0 .. 180 degrees in fine steps.
double scanned_min_area(const std::vector<XY>& pts) {
  double best = INFINITY;
  for (int k = 0; k < 18000; ++k) {
    const double t = k * std::numbers::pi / 18000, c = std::cos(t), s = std::sin(t);
    double u0 = INFINITY, u1 = -INFINITY, v0 = INFINITY, v1 = -INFINITY;
    for (const XY& p : pts) {
      const double u = p.x * c + p.y * s, v = -p.x * s + p.y * c;
      u0 = std::min(u0, u), u1 = std::max(u1, u), v0 = std::min(v0, v), v1 = std::max(v1, v);
    }
    best = std::min(best, (u1 - u0) * (v1 - v0));
  }
  return best;
}

// The rectangle holds every point, runs counter-clockwise with right angles,
// and its first side lies on the line of two hull points.
void expect_well_formed(const std::array<XY, 4>& r, const std::vector<XY>& pts, const char* what) {
  const XY u{r[1].x - r[0].x, r[1].y - r[0].y}, v{r[3].x - r[0].x, r[3].y - r[0].y};
  const double lu = std::hypot(u.x, u.y), lv = std::hypot(v.x, v.y);
  EXPECT_GT(u.x * v.y - u.y * v.x, 0) << what;  // counter-clockwise
  EXPECT_NEAR((u.x * v.x + u.y * v.y) / (lu * lv), 0, 1e-9) << what;
  EXPECT_NEAR(r[2].x, r[1].x + v.x, 1e-9) << what;
  EXPECT_NEAR(r[2].y, r[1].y + v.y, 1e-9) << what;
  int on_first_side = 0;
  for (const XY& p : pts) {
    const double a = ((p.x - r[0].x) * u.x + (p.y - r[0].y) * u.y) / lu;
    const double b = ((p.x - r[0].x) * v.x + (p.y - r[0].y) * v.y) / lv;
    EXPECT_GE(a, -1e-9) << what;
    EXPECT_LE(a, lu + 1e-9) << what;
    EXPECT_GE(b, -1e-9) << what;
    EXPECT_LE(b, lv + 1e-9) << what;
    if (std::abs(b) < 1e-9) ++on_first_side;
  }
  EXPECT_GE(on_first_side, 2) << what;
}

TEST(MinimumAreaRectangle, CornersStartOnTheFirstLeastHullEdgeAndRunCounterClockwise) {
  struct Case {
    const char* what;
    std::vector<XY> pts;
    std::array<XY, 4> want;
  };
  const Case cases[] = {
      // Hull from (0, 0): the bottom edge comes first and wins the tie with
      // the other three sides.
      {"axis rectangle", {{4, 2}, {0, 2}, {1, 1}, {4, 0}, {0, 0}}, {{{0, 0}, {4, 0}, {4, 2}, {0, 2}}}},
      {"square", {{0, 0}, {3, 0}, {3, 3}, {0, 3}}, {{{0, 0}, {3, 0}, {3, 3}, {0, 3}}}},
      // The top side is parallel to the bottom one and gives the same box:
      // the first of equal areas wins.
      {"trapezoid", {{8, 2}, {0, 0}, {2, 2}, {10, 0}}, {{{0, 0}, {10, 0}, {10, 2}, {0, 2}}}},
      // A quadrilateral turned by the 3-4-5 angle: its long side (0, 0) -> (8, 6)
      // alone gives the least area, 10 x 2.
      {"tilted", {{4.4, 5.8}, {0, 0}, {8, 6}, {1, 2}}, {{{0, 0}, {8, 6}, {6.8, 7.6}, {-1.2, 1.6}}}},
      {"points on one line", {{3, 3}, {0, 0}, {1, 1}}, {{{0, 0}, {3, 3}, {3, 3}, {0, 0}}}},
      {"one point", {{2, 5}, {2, 5}}, {{{2, 5}, {2, 5}, {2, 5}, {2, 5}}}},
  };
  for (const Case& c : cases) {
    const auto got = minimum_area_rectangle(c.pts);
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(got[k].x, c.want[k].x, 1e-12) << c.what << " corner " << k;
      EXPECT_NEAR(got[k].y, c.want[k].y, 1e-12) << c.what << " corner " << k;
    }
  }
  EXPECT_THROW(minimum_area_rectangle(std::vector<XY>{}), std::invalid_argument);
}

TEST(MinimumAreaRectangle, LeastAreaOverEveryOrientationNeverMoreThanGeosRotatedRectangle) {
  std::mt19937_64 rng(5);
  std::normal_distribution<double> n(0, 1);
  std::uniform_real_distribution<double> u(0, 1);
  Geos geos;
  auto geos_rectangle_area = [&geos](const std::vector<XY>& pts) {
    std::vector<Geom> points;
    for (const XY& p : pts) points.push_back(geos.point(p));
    const Geom cloud = geos.collection(GEOS_MULTIPOINT, points);
    return geos.geom("minimum rotated rectangle", GEOSMinimumRotatedRectangle_r, cloud.get()).area();
  };
  for (int trial = 0; trial < 25; ++trial) {
    std::vector<XY> pts;
    const double sx = 1 + 20 * u(rng), sy = 1 + 5 * u(rng), t = u(rng) * 3, c = std::cos(t), s = std::sin(t);
    const int count = 3 + static_cast<int>(u(rng) * 60);
    for (int i = 0; i < count; ++i) {
      const double x = n(rng) * sx, y = n(rng) * sy;
      pts.push_back({500 + x * c - y * s, 1200 + x * s + y * c});
    }
    const auto r = minimum_area_rectangle(pts);
    expect_well_formed(r, pts, "random cloud");
    const double area = rect_area(r);
    EXPECT_LE(area, scanned_min_area(pts) * (1 + 1e-9)) << trial;
    EXPECT_GE(area, scanned_min_area(pts) * (1 - 1e-3)) << trial;  // the scan comes close

    EXPECT_LE(area, geos_rectangle_area(pts) * (1 + 1e-9)) << trial;
  }
  // GEOS 3.11's rectangle is the one of least width (2.53 x 3.79 here), not
  // the one of least area (2.83 x 2.83).
  const std::vector<XY> kite{{2, 2}, {5, 1}, {6, 2}, {4, 4}};
  EXPECT_NEAR(geos_rectangle_area(kite), 9.6, 1e-9);
  EXPECT_NEAR(rect_area(minimum_area_rectangle(kite)), 8, 1e-9);
}


// The hull of many points is the hull of convex_hull_ccw, found after the
// points inside the polygon of their extremes have been left out: on a
// random scatter, a lattice (with many points on the hull's edges), a
// jittered lattice far from the origin (projected elevation samples), a
// disc, points on one line, one point repeated, and a few points.
TEST(ConvexHullOfMany, SameHullAsThePlainSort) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<std::pair<const char*, std::vector<XY>>> cases;
  {
    std::vector<XY> pts;
    for (int i = 0; i < 200'000; ++i) pts.push_back({1000 * u(rng), 400 * u(rng)});
    cases.push_back({"random scatter", pts});
  }
  {
    std::vector<XY> pts;
    for (int r = 0; r < 300; ++r)
      for (int c = 0; c < 400; ++c) pts.push_back({c * 2.0, r * 2.0});
    cases.push_back({"lattice", pts});
  }
  {
    std::vector<XY> pts;
    for (int r = 0; r < 300; ++r)
      for (int c = 0; c < 300; ++c) pts.push_back({500000 + c * 5.0 + u(rng), 2300000 + r * 5.0 + u(rng)});
    cases.push_back({"jittered lattice far out", pts});
  }
  {
    std::vector<XY> pts;
    for (int i = 0; i < 50'000; ++i) {
      const double t = 2 * std::numbers::pi * (u(rng) + 1) / 2, r = std::sqrt((u(rng) + 1) / 2);
      pts.push_back({r * std::cos(t), r * std::sin(t)});
    }
    cases.push_back({"disc", pts});
  }
  {
    std::vector<XY> pts;
    for (int i = 0; i < 1000; ++i) pts.push_back({i * 0.5, i * 0.25});
    cases.push_back({"one line", pts});
  }
  cases.push_back({"one point repeated", std::vector<XY>(500, XY{3, 4})});
  cases.push_back({"three points", {{0, 0}, {1, 0}, {0, 1}}});
  for (const auto& [name, pts] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(convex_hull_of_many(pts), convex_hull_ccw(pts));
  }
  EXPECT_TRUE(convex_hull_of_many({}).empty());
}

}  // namespace
}  // namespace rc::geo

// Heights along a line from the samples near it: the same heights as the
// triangulation of all the samples, for less work where the samples allow it.
#include "numeric/line_heights.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "numeric/delaunay.h"
#include "numeric/numeric_error.h"

namespace rc::numeric {
namespace {

using geo::XY;

struct Samples {
  std::vector<XY> xy;
  std::vector<double> z;
};

double hills(double x, double y) { return 200 + 30 * std::sin(x / 90) * std::cos(y / 70) + 0.05 * x; }

// A lattice of n x n samples `spacing` apart, each moved by up to `jitter`
// as a survey's points are.
Samples lattice(int n, double spacing, double jitter, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> d(-jitter, jitter);
  Samples s;
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) {
      const XY p{c * spacing + d(rng), r * spacing + d(rng)};
      s.xy.push_back(p);
      s.z.push_back(hills(p.x, p.y));
    }
  }
  return s;
}

Samples uniform(int n, double size, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> d(0, size);
  Samples s;
  for (int i = 0; i < n; ++i) {
    const XY p{d(rng), d(rng)};
    s.xy.push_back(p);
    s.z.push_back(hills(p.x, p.y));
  }
  return s;
}

// Points every metre along a polyline.
std::vector<XY> along(const std::vector<XY>& line) {
  std::vector<XY> out;
  for (size_t k = 0; k + 1 < line.size(); ++k) {
    const double len = std::hypot(line[k + 1].x - line[k].x, line[k + 1].y - line[k].y);
    for (double t = 0; t < len; t += 1.0) {
      out.push_back({line[k].x + (line[k + 1].x - line[k].x) * t / len, line[k].y + (line[k + 1].y - line[k].y) * t / len});
    }
  }
  out.push_back(line.back());
  return out;
}

void expect_same_as_whole(const Samples& s, const std::vector<XY>& at, const LineHeights& got) {
  const LinearInterpolator whole(s.xy, s.z);
  ASSERT_EQ(got.z.size(), at.size());
  size_t inside = 0;
  for (size_t i = 0; i < at.size(); ++i) {
    if (!std::isnan(whole.at(at[i]))) ++inside;
    const double want = whole.filled_at(at[i]);
    EXPECT_NEAR(got.z[i], want, 1e-9 * std::abs(want)) << i << " at " << at[i].x << ", " << at[i].y;
  }
  EXPECT_GT(inside, 0u);
}

TEST(LineHeights, SameHeightsAsTheWholeTriangulationFromABand) {
  const struct {
    const char* name;
    Samples samples;
    std::vector<XY> line;
  } cases[] = {
      {"survey lattice", lattice(100, 10, 3, 1), {{15, 20}, {400, 380}, {700, 90}, {985, 985}}},
      {"uniform random", uniform(10000, 1000, 2), {{100, 500}, {900, 510}}},
      {"line along the lattice rows", lattice(90, 12, 0.5, 3), {{0, 240}, {1068, 240}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<XY> at = along(c.line);
    const LineHeights got = linear_heights_along(c.samples.xy, c.samples.z, at);
    expect_same_as_whole(c.samples, at, got);
    EXPECT_LT(got.triangulated, c.samples.xy.size() / 3) << "the band should have served";
  }
}

TEST(LineHeights, AtTheHullsEdgeAndBeyondItAsTheWholeTriangulation) {
  Samples s = lattice(80, 10, 2, 4);
  const struct {
    const char* name;
    std::vector<XY> line;
  } cases[] = {
      // Leaving the samples' hull: positions outside it get the fill.
      {"beyond the hull", {{400, 400}, {400, 900}}},
      // Along the hull's edge, in and out of it.
      {"on the edge", {{0, 1}, {790, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<XY> at = along(c.line);
    const LineHeights got = linear_heights_along(s.xy, s.z, at);
    expect_same_as_whole(s, at, got);
  }
  // Positions clearly beyond the hull need no triangle: the band serves.
  const std::vector<XY> beyond = along({{400, 400}, {400, 900}});
  const LineHeights b = linear_heights_along(s.xy, s.z, beyond);
  EXPECT_LT(b.triangulated, s.xy.size() / 3);
  EXPECT_FALSE(std::isnan(b.z.back()));
}

TEST(LineHeights, UnevenSamplesGiveTheSameHeights) {
  // A dense patch beside sparse samples: big triangles next to small ones.
  Samples s = lattice(70, 5, 1, 5);
  std::mt19937 rng(6);
  std::uniform_real_distribution<double> d(-2000, 2500);
  for (int i = 0; i < 60; ++i) {
    const XY p{d(rng), d(rng)};
    s.xy.push_back(p);
    s.z.push_back(hills(p.x, p.y));
  }
  const std::vector<XY> at = along({{-500, -400}, {20, 30}, {330, 300}, {1500, 900}});
  expect_same_as_whole(s, at, linear_heights_along(s.xy, s.z, at));
}

// Samples rounded to whole metres, some at one position: many cells have four
// corners on one circle, where either diagonal makes a Delaunay
// triangulation. The heights differ from the whole triangulation's only
// there.
TEST(LineHeights, RoundedSamplesDifferOnlyWhereFourLieOnOneCircle) {
  Samples s = lattice(90, 10, 3, 8);
  for (XY& p : s.xy) p = {std::round(p.x), std::round(p.y)};
  for (size_t i = 0; i < s.xy.size(); ++i) s.z[i] = hills(s.xy[i].x, s.xy[i].y) + (i % 7) * 0.1;
  const std::vector<XY> at = along({{-50, 20}, {300, 610}, {880, 100}, {400, 950}});
  const LineHeights got = linear_heights_along(s.xy, s.z, at);
  EXPECT_LT(got.triangulated, s.xy.size()) << "the band should have served";
  const LinearInterpolator whole(s.xy, s.z);
  const auto pts = whole.points();
  size_t same = 0;
  for (size_t i = 0; i < at.size(); ++i) {
    const double want = whole.filled_at(at[i]);
    if (std::abs(got.z[i] - want) <= 1e-9 * std::abs(want)) {
      ++same;
      continue;
    }
    // A fourth sample on the circle of the whole triangulation's triangle.
    const auto t = whole.triangle_at(at[i]);
    ASSERT_TRUE(t) << i;
    const XY a = pts[t->v[0]], b = pts[t->v[1]], c = pts[t->v[2]];
    const double bx = b.x - a.x, by = b.y - a.y, cx = c.x - a.x, cy = c.y - a.y, d = 2 * (bx * cy - by * cx);
    const double ux = (cy * (bx * bx + by * by) - by * (cx * cx + cy * cy)) / d;
    const double uy = (bx * (cx * cx + cy * cy) - cx * (bx * bx + by * by)) / d;
    const double r = std::hypot(ux, uy);
    int on_circle = 0;
    for (const XY& p : pts) on_circle += std::abs(std::hypot(p.x - a.x - ux, p.y - a.y - uy) - r) < 1e-9 * r;
    EXPECT_GE(on_circle, 4) << "position " << i << " differs without a choice of diagonal";
  }
  EXPECT_GT(same, at.size() * 9 / 10);
}

TEST(LineHeights, FewSamplesAreTriangulatedWhole) {
  const Samples s = lattice(20, 10, 2, 7);
  const std::vector<XY> at = along({{10, 10}, {150, 170}});
  const LineHeights got = linear_heights_along(s.xy, s.z, at);
  EXPECT_EQ(got.triangulated, s.xy.size());
  expect_same_as_whole(s, at, got);
}

TEST(LineHeights, SamplesWithoutATriangleOrOfTwoLengthsAreRefused) {
  const std::vector<XY> at{{0.5, 0.5}};
  const double nan = std::nan("");
  const struct {
    const char* name;
    std::vector<XY> xy;
    std::vector<double> z;
  } cases[] = {
      {"none", {}, {}},
      {"two", {{0, 0}, {1, 0}}, {1, 2}},
      {"three on one line", {{0, 0}, {1, 1}, {2, 2}}, {1, 2, 3}},
      {"three at two places", {{0, 0}, {1, 0}, {1, 0}}, {1, 2, 3}},
      {"third height missing", {{0, 0}, {1, 0}, {0, 1}}, {1, 2, nan}},
      {"lengths differ", {{0, 0}, {1, 0}, {0, 1}}, {1, 2}},
  };
  for (const auto& c : cases) EXPECT_THROW(linear_heights_along(c.xy, c.z, at), NumericError) << c.name;
  Samples many;
  for (int i = 0; i < 5000; ++i) {
    many.xy.push_back({i * 1.0, i * 2.0});
    many.z.push_back(i);
  }
  EXPECT_THROW(linear_heights_along(many.xy, many.z, at), NumericError) << "5000 on one line";
  const std::vector<XY> three{{0, 0}, {1, 0}, {0, 1}};
  EXPECT_NO_THROW(linear_heights_along(three, std::vector<double>{1, 2, 3}, at));
}

}  // namespace
}  // namespace rc::numeric

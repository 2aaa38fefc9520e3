#include "numeric/terrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <vector>

#include "geo/interior_mask.h"
#include "numeric/numeric_error.h"
#include "numeric/resample.h"
#include "oracle_io.h"
#include "support/test_support.h"

namespace rc::numeric {
namespace {

using geo::XY;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(GridAxis, StepsFromTheLowCornerWhileBelowTheHighCornerPlusOneStep) {
  struct Case {
    double lo, hi, s;
    std::vector<double> want;
  };
  const Case cases[] = {
      // The far corner is a node when it falls on a step...
      {0, 10, 2, {0, 2, 4, 6, 8, 10}},
      // ...and otherwise the last node lies past it, by less than a step.
      {0, 9, 2, {0, 2, 4, 6, 8, 10}},
      {0, 10.5, 5, {0, 5, 10, 15}},
      {-3.5, -1, 1, {-3.5, -2.5, -1.5, -0.5}},
      // A box of no width still has one node.
      {7, 7, 5, {7}},
      {1.5, 3.5, 1.0, {1.5, 2.5, 3.5}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(grid_axis(c.lo, c.hi, c.s), c.want) << c.lo << " " << c.hi << " " << c.s;
  }
}

TEST(GridAxis, RefusesBadSpacingBoundsAndAbsurdSizes) {
  for (double s : {0.0, -2.0, kNaN, kInf}) EXPECT_THROW(grid_axis(0, 10, s), NumericError) << s;
  EXPECT_THROW(grid_axis(kNaN, 10, 2), NumericError);
  EXPECT_THROW(grid_axis(0, kInf, 2), NumericError);
  EXPECT_THROW(grid_axis(0, 1e12, 2), NumericError);
  EXPECT_THROW(grid_layout({0, 0, 4e5, 4e5}, 2.0), NumericError);  // 4e10 nodes
}

TEST(GridLayout, RowsFollowYAndColumnsFollowX) {
  const TerrainGrid g = grid_layout({100, -20, 110, -14}, 2.0);
  ASSERT_EQ(g.rows(), 4u);  // -20, -18, -16, -14
  ASSERT_EQ(g.cols(), 6u);  // 100 ... 110
  for (size_t r = 0; r < g.rows(); ++r) {
    for (size_t c = 0; c < g.cols(); ++c) {
      EXPECT_EQ(g.XI(r, c), 100 + 2.0 * c);
      EXPECT_EQ(g.YI(r, c), -20 + 2.0 * r);
      EXPECT_TRUE(std::isnan(g.ZI(r, c)));
    }
  }
  EXPECT_EQ(g.xs(), (std::vector<double>{100, 102, 104, 106, 108, 110}));
  EXPECT_EQ(g.ys(), (std::vector<double>{-20, -18, -16, -14}));
}

// Samples on a 10 m lattice over [0, 40] x [0, 30] with heights x + 2y.
struct LatticeSamples {
  std::vector<XY> xy;
  std::vector<double> z;
  LatticeSamples() {
    for (int r = 0; r <= 3; ++r)
      for (int c = 0; c <= 4; ++c) {
        xy.push_back({10.0 * c, 10.0 * r});
        z.push_back(10.0 * c + 20.0 * r);
      }
  }
};

TEST(GridLayout, CellsAroundABoxSpareOneCellOnEverySideAndStayOnTheGrid) {
  // Nodes x = 0, 2, ..., 20 (10 cells) and y = 100, 102, ..., 110 (5 cells).
  const TerrainGrid g = grid_layout({0, 100, 19.5, 109.5}, 2.0);
  ASSERT_EQ(g.cols(), 11u);
  ASSERT_EQ(g.rows(), 6u);
  struct Case {
    const char* what;
    geo::Envelope box;
    CellWindow want;
  };
  const Case cases[] = {
      {"inside, between nodes", {5, 103, 9, 105}, {0, 4, 1, 6}},
      {"edges on nodes", {6, 104, 10, 106}, {1, 4, 2, 6}},
      {"just past a node", {6.001, 104.001, 9.999, 105.999}, {1, 4, 2, 6}},
      {"the whole grid and more", {-50, 0, 50, 200}, {0, 5, 0, 10}},
      {"a point", {7, 103, 7, 103}, {0, 3, 2, 5}},
      {"beside the grid: its edge cells", {30, 103, 40, 104}, {0, 3, 9, 10}},
      {"not a box", {9, 103, 7, 104}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(g.cells_around(c.box), c.want) << c.what;
  EXPECT_EQ(TerrainGrid{}.cells_around({0, 0, 1, 1}), CellWindow{});
}

// Samples of the plane z = x + 2y on a 10 m lattice: inside the lattice
// the plane itself; beyond it the plane carried on from the lattice's edge
// for one spacing, then level.
TEST(SampleHeights, LinearInsideTheHullAndThePlaneCarriedOnForOneSpacingOutside) {
  const LatticeSamples s;
  const SampleHeights h(s.xy, s.z);
  const struct {
    XY p;
    double want;
  } cases[] = {
      {{12.5, 7.5}, 12.5 + 15},
      {{40, 30}, 100},
      {{47, 2}, 47 + 4},     // 7 m east of the lattice
      {{-5, 26}, -5 + 52},   // 5 m west
      {{45, 35}, 45 + 70},   // beyond the corner
      {{40, 40}, 40 + 80},   // exactly one spacing north
      // Farther, the plane as far as one spacing of the edge's samples (the
      // diagonal of a cell, for samples on the lattice's edge) beyond it.
      {{100, 15}, 40 + std::sqrt(200.0) + 30},  // 60 m east
      {{20, -30}, 20 - 2 * std::sqrt(200.0)},   // 30 m south
  };
  for (const auto& c : cases) EXPECT_NEAR(h.height_at(c.p), c.want, 1e-9) << c.p.x << " " << c.p.y;
  EXPECT_EQ(h.heights_at(std::vector<XY>{{47, 2}, {0, 0}}), (std::vector<double>{h.height_at({47, 2}), 0}));
}

TEST(SampleHeights, LinearGridLeavesNodesOutsideTheHullMissing) {
  const LatticeSamples s;
  const SampleHeights h(s.xy, s.z);
  const TerrainGrid g = h.linear_grid({-5, -5, 45, 32}, 5.0);  // x -5..45, y -5..35
  ASSERT_EQ(g.cols(), 11u);
  ASSERT_EQ(g.rows(), 9u);
  for (size_t r = 0; r < g.rows(); ++r) {
    for (size_t c = 0; c < g.cols(); ++c) {
      const double x = g.XI(r, c), y = g.YI(r, c);
      const bool inside = x >= 0 && x <= 40 && y >= 0 && y <= 30;
      if (inside) {
        EXPECT_NEAR(g.ZI(r, c), x + 2 * y, 1e-12);
      } else {
        EXPECT_TRUE(std::isnan(g.ZI(r, c))) << x << " " << y;
      }
    }
  }
}

TEST(SampleHeights, FilledGridTakesTheFillWhereLinearGivesNothing) {
  const LatticeSamples s;
  const SampleHeights h(s.xy, s.z);
  const TerrainGrid g = h.filled_grid({-5, -5, 45, 32}, 5.0);
  for (size_t r = 0; r < g.rows(); ++r) {
    for (size_t c = 0; c < g.cols(); ++c) {
      const XY p{g.XI(r, c), g.YI(r, c)};
      EXPECT_EQ(g.ZI(r, c), h.linear().filled_at(p));
      // Every node lies within one spacing of the lattice: the plane.
      EXPECT_NEAR(g.ZI(r, c), p.x + 2 * p.y, 1e-9);
    }
  }
  TerrainGrid again = h.linear_grid({-5, -5, 45, 32}, 5.0);
  EXPECT_EQ(h.linear().fill_missing(again.xs(), again.ys(), again.ZI), 11u * 9 - 9u * 7);
  EXPECT_EQ(again.ZI.values(), g.ZI.values());
}

TEST(InsidePath, AgreesWithMatplotlibAlsoOnEdgesAndVertices) {
  // A ring with a notch, an edge along a grid line and a slanted edge; the
  // points are the nodes of a lattice that runs through the vertices and
  // along the edges, and random points.
  const std::vector<XY> ring = {{0, 0}, {30, 0}, {30, 20}, {20, 20}, {20, 10}, {10, 10}, {10, 20}, {0, 30}};
  std::vector<XY> points;
  for (int r = -2; r <= 32; ++r) {
    for (int c = -2; c <= 32; ++c) points.push_back({c * 1.0, r * 1.0});
  }
  std::uint32_t seed = 7;
  for (int i = 0; i < 2000; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const double x = (seed >> 8) / 16777216.0 * 34 - 2;
    seed = seed * 1664525u + 1013904223u;
    points.push_back({x, (seed >> 8) / 16777216.0 * 34 - 2});
  }
  rc::test::ScratchDir dir;
  std::vector<double> ring_raw, points_raw;
  for (const XY& p : ring) ring_raw.insert(ring_raw.end(), {p.x, p.y});
  for (const XY& p : points) points_raw.insert(points_raw.end(), {p.x, p.y});
  test::write_doubles(dir / "ring.bin", ring_raw);
  test::write_doubles(dir / "points.bin", points_raw);
  const auto r = rc::test::run_python_tool(
      "num_inside_path.py", {(dir / "ring.bin").string(), (dir / "points.bin").string(), (dir / "out.bin").string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::ifstream f(dir / "out.bin", std::ios::binary);
  const std::string ref((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ASSERT_EQ(ref.size(), points.size());
  size_t inside = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    EXPECT_EQ(geo::inside_path(ring, points[i]), ref[i] == 1) << points[i].x << " " << points[i].y;
    inside += ref[i] == 1;
  }
  EXPECT_GT(inside, points.size() / 4);
  EXPECT_LT(inside, points.size() * 3 / 4);
  // A closing vertex repeated at the end changes nothing; too few vertices
  // enclose nothing.
  std::vector<XY> closed = ring;
  closed.push_back(ring.front());
  for (const XY& p : points) ASSERT_EQ(geo::inside_path(closed, p), geo::inside_path(ring, p));
  EXPECT_FALSE(geo::inside_path(std::vector<XY>{{0, 0}, {5, 5}}, {1, 1}));
}

TEST(InsidePath, MaskLeavesOnlyTheNodesInsideTheRing) {
  TerrainGrid g = grid_layout({0, 0, 10, 10}, 5);
  std::fill(g.ZI.values().begin(), g.ZI.values().end(), 1.0);
  mask_outside_path(g, std::vector<XY>{{-1, -1}, {6, -1}, {6, 6}, {-1, 6}});
  // Nodes (0,0), (5,0), (0,5), (5,5) inside; the rest masked.
  for (size_t r = 0; r < g.rows(); ++r) {
    for (size_t c = 0; c < g.cols(); ++c) EXPECT_EQ(std::isnan(g.ZI(r, c)), r > 1 || c > 1) << r << " " << c;
  }
}

TEST(ResampleLine, CutsEachSegmentIntoWholeStepsAndEndsOnTheLastVertex) {
  struct Case {
    std::vector<XY> line;
    std::vector<XY> want;
  };
  const Case cases[] = {
      {{}, {}},
      {{{3, 4}}, {{3, 4}}},
      // 2.5 m: floor gives 2 pieces of 1.25 m.
      {{{0, 0}, {2.5, 0}}, {{0, 0}, {1.25, 0}, {2.5, 0}}},
      // Shorter than a step: only its start.
      {{{0, 0}, {0, 0.4}}, {{0, 0}, {0, 0.4}}},
      {{{0, 0}, {3, 0}, {3, 0.5}, {3, 2.5}},
       {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 0.5}, {3, 1.5}, {3, 2.5}}},
      // A repeated vertex is a zero-length segment: one piece, its start.
      {{{0, 0}, {0, 0}, {0, 2}}, {{0, 0}, {0, 0}, {0, 1}, {0, 2}}},
  };
  for (const Case& c : cases) EXPECT_EQ(resample_line(c.line, 1.0), c.want) << c.line.size();
}

TEST(ResampleLine, RefusesABadStepOrAnAbsurdLength) {
  const std::vector<XY> line{{0, 0}, {10, 0}};
  for (double s : {0.0, -1.0, kNaN, kInf}) EXPECT_THROW(resample_line(line, s), NumericError) << s;
  EXPECT_THROW(resample_line(std::vector<XY>{{0, 0}, {1e12, 0}}, 1.0), NumericError);
  EXPECT_THROW(resample_line(std::vector<XY>{{0, 0}, {kInf, 0}}, 1.0), NumericError);
}

}  // namespace
}  // namespace rc::numeric

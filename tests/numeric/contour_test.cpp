#include "numeric/contour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/numtext.h"
#include "numeric/numeric_error.h"
#include "oracle_io.h"
#include "support/test_support.h"

namespace rc::numeric {
namespace {

using geo::XY;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// X, Y and Z of a grid with node (r, c) at (x0 + c*dx, y0 + r*dy).
struct TestGrid {
  Grid X, Y, Z;
  TestGrid(size_t rows, size_t cols, double x0, double y0, double dx, double dy)
      : X(rows, cols), Y(rows, cols), Z(rows, cols) {
    for (size_t r = 0; r < rows; ++r)
      for (size_t c = 0; c < cols; ++c) {
        X(r, c) = x0 + dx * static_cast<double>(c);
        Y(r, c) = y0 + dy * static_cast<double>(r);
      }
  }
  // Z from rows listed bottom (r = 0) first.
  TestGrid(std::vector<std::vector<double>> z) : TestGrid(z.size(), z[0].size(), 0, 0, 1, 1) {
    for (size_t r = 0; r < z.size(); ++r)
      for (size_t c = 0; c < z[r].size(); ++c) Z(r, c) = z[r][c];
  }
  template <class F>
  void fill(F f) {
    for (size_t i = 0; i < Z.size(); ++i) Z.values()[i] = f(X.values()[i], Y.values()[i]);
  }
  std::vector<Polyline> trace(double level, ContourOptions o = {}) const { return trace_level(X, Y, Z, level, o); }
};

double signed_area(const Polyline& l) {
  double a = 0;
  for (size_t i = 0; i + 1 < l.size(); ++i) a += l[i].x * l[i + 1].y - l[i + 1].x * l[i].y;
  return a / 2;
}

TEST(TraceLevel, SmallGridsGiveTheExpectedLines) {
  const std::vector<std::vector<double>> rising_x{{0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3}};
  struct Case {
    const char* what;
    std::vector<std::vector<double>> z;
    double level;
    std::vector<Polyline> want;
  };
  const Case cases[] = {
      // Higher ground on the left of the direction of travel.
      {"rising in x", rising_x, 1.5, {{{1.5, 2}, {1.5, 1}, {1.5, 0}}}},
      {"rising in y", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, 1.5, {{{0, 1.5}, {1, 1.5}, {2, 1.5}}}},
      // A node at the level is not above it: the line runs through the nodes.
      {"level on nodes", rising_x, 1.0, {{{1, 2}, {1, 1}, {1, 0}}}},
      {"level at the minimum", rising_x, 0.0, {{{0, 2}, {0, 1}, {0, 0}}}},
      {"level at the maximum", rising_x, 3.0, {}},
      {"level above", rising_x, 7.0, {}},
      {"level below", rising_x, -0.5, {}},
      {"level NaN", rising_x, kNaN, {}},
      // A loop shrunk onto one node has a single distinct point: left out.
      {"pit at the level", {{0, 0, 0}, {0, -1, 0}, {0, 0, 0}}, -1.0, {}},
      // Peak: a closed loop through the four edge midpoints, counterclockwise.
      {"peak", {{0, 0, 0}, {0, 2, 0}, {0, 0, 0}}, 1.0, {{{0.5, 1}, {1, 0.5}, {1.5, 1}, {1, 1.5}, {0.5, 1}}}},
      // Missing node: the triangles of the cells around it are contoured.
      {"one missing node", {{0, 1, 2, 3}, {0, 1, kNaN, 3}, {0, 1, 2, 3}}, 1.5,
       {{{1.5, 0.5}, {1.5, 0}}, {{1.5, 2}, {1.5, 1.5}}}},
      {"all missing", {{kNaN, kNaN}, {kNaN, kNaN}}, 0.0, {}},
      {"single row", {{0, 1, 2, 3}}, 1.5, {}},
      // Saddle, mean 0.5: with the centre above, the two high corners join.
      {"saddle centre above", {{1, 0}, {0, 1}}, 0.25, {{{0.75, 0}, {1, 0.25}}, {{0.25, 1}, {0, 0.75}}}},
      // With the centre below, each high corner is cut off on its own.
      {"saddle centre below", {{1, 0}, {0, 1}}, 0.75, {{{0.25, 0}, {0, 0.25}}, {{0.75, 1}, {1, 0.75}}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TestGrid(c.z).trace(c.level), c.want) << c.what;
  }
}

TEST(TraceLevel, WithoutCornerMaskACellWithAMissingCornerIsAHole) {
  const TestGrid g({{0, 1, 2, 3, 4}, {0, 1, 2, 3, kNaN}, {0, 1, 2, 3, 4}});
  EXPECT_EQ(g.trace(1.5, {.corner_mask = false}), (std::vector<Polyline>{{{1.5, 2}, {1.5, 1}, {1.5, 0}}}));
  EXPECT_TRUE(g.trace(3.5, {.corner_mask = false}).empty());
  EXPECT_EQ(g.trace(3.5), (std::vector<Polyline>{{{3.5, 0.5}, {3.5, 0}}, {{3.5, 2}, {3.5, 1.5}}}));
}

TEST(TraceLevel, HillGivesOneClosedCounterclockwiseLoopAndPitAClockwiseOne) {
  TestGrid g(41, 51, -100, 50, 2.0, 2.5);
  for (double sign : {1.0, -1.0}) {
    g.fill([&](double x, double y) { return sign * (50 - std::hypot(x + 50, y - 100)); });
    const auto lines = g.trace(sign * 20.0);
    ASSERT_EQ(lines.size(), 1u);
    const Polyline& l = lines[0];
    EXPECT_EQ(l.front(), l.back());  // exactly
    EXPECT_GT(l.size(), 40u);
    EXPECT_NEAR(std::abs(signed_area(l)), M_PI * 30 * 30, 0.02 * M_PI * 900);
    EXPECT_GT(signed_area(l) * sign, 0);
    for (const XY& p : l) EXPECT_NEAR(std::hypot(p.x + 50, p.y - 100), 30, 0.3);
  }
}

// Where a loop closes, its last crossing is computed in the cell before its
// first, across the same edge: it must come out as the very same point, so
// that the loop ends exactly on its first point without a second vertex a
// rounding error away from it. A peak and a pit of one node whose crossings
// at a third of an edge round differently from either end of the edge, and
// many loops over an uneven grid, at levels between the nodes' heights.
void expect_clean_loops(const std::vector<Polyline>& lines, size_t& loops) {
  for (const Polyline& l : lines) {
    const double gap = std::hypot(l.back().x - l.front().x, l.back().y - l.front().y);
    if (gap > 1e-6) continue;  // an open line, ending on the grid's edge
    ++loops;
    EXPECT_EQ(l.front(), l.back());
    ASSERT_GE(l.size(), 4u);
    for (size_t i = 1; i < l.size(); ++i) {
      EXPECT_GT(std::hypot(l[i].x - l[i - 1].x, l[i].y - l[i - 1].y), 1e-9) << "vertex " << i << " of " << l.size();
    }
  }
}

TEST(TraceLevel, ClosedLoopsEndExactlyOnTheirFirstPointWithoutANearDuplicate) {
  for (const double sign : {1.0, -1.0}) {
    SCOPED_TRACE(sign);
    const TestGrid one({{0, 0, 0}, {0, sign * 3, 0}, {0, 0, 0}});
    const auto lines = one.trace(sign * 1.0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), 5u);
    size_t loops = 0;
    expect_clean_loops(lines, loops);
    EXPECT_EQ(loops, 1u);
  }

  TestGrid g(61, 73, 512.37, -1033.9, 1.7, 2.3);
  g.fill([](double x, double y) {
    return 40 + 7 * std::sin(x * 0.211) * std::cos(y * 0.173) + 3 * std::sin(x * 0.057 + y * 0.091);
  });
  size_t loops = 0;
  for (const double level : {33.3, 36.1, 41.7, 44.9, 47.3}) {
    SCOPED_TRACE(level);
    expect_clean_loops(g.trace(level), loops);
  }
  EXPECT_GT(loops, 20u);
}

TEST(TraceLevel, LineLeavingTheGridEndsOnItsEdge) {
  TestGrid g(30, 40, 0, 0, 1, 1);
  g.fill([](double x, double y) { return std::hypot(x, y); });
  const auto lines = g.trace(20.5);
  ASSERT_EQ(lines.size(), 1u);
  const Polyline& l = lines[0];
  EXPECT_NE(l.front(), l.back());
  // From the y axis round to the x axis, with the higher ground outside (left).
  EXPECT_EQ(l.front().x, 0);
  EXPECT_NEAR(l.front().y, 20.5, 1e-12);
  EXPECT_NEAR(l.back().x, 20.5, 1e-12);
  EXPECT_EQ(l.back().y, 0);
}

TEST(TraceLevel, LinesStopAtHolesAndNeverCrossThem) {
  TestGrid g(40, 40, 0, 0, 1, 1);
  g.fill([](double x, double y) { return x + 0.3 * y; });
  // A band of missing rows, y from 15 to 24.
  for (size_t r = 15; r < 25; ++r)
    for (size_t c = 0; c < 40; ++c) g.Z(r, c) = kNaN;
  const auto lines = g.trace(22.0);
  // x + 0.3y = 22 crosses the band: one piece on each side, each ending on the
  // last row of nodes before it.
  ASSERT_EQ(lines.size(), 2u);
  for (const Polyline& l : lines) {
    for (const XY& p : l) {
      EXPECT_NEAR(p.x + 0.3 * p.y, 22.0, 1e-9);
      EXPECT_TRUE(p.y <= 14 || p.y >= 25) << p.x << " " << p.y;
    }
  }
  EXPECT_EQ(lines[0].front().y, 14);
  EXPECT_EQ(lines[1].back().y, 25);
}

TEST(TraceLevel, SameGridSameLinesAndShapesMustAgree) {
  TestGrid g(60, 70, 0, 0, 1, 1);
  std::mt19937_64 rng(8);
  std::uniform_real_distribution<double> u(0, 10);
  for (double& z : g.Z.values()) z = u(rng);
  const auto a = g.trace(5.0), b = g.trace(5.0);
  EXPECT_EQ(a, b);
  EXPECT_GT(a.size(), 20u);
  EXPECT_THROW(trace_level(g.X, Grid(60, 69), g.Z, 1.0), NumericError);
}

TEST(ContourAxes, KeepsOneSetPerCall) {
  TestGrid g({{0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3}});
  ContourAxes ax;
  const std::vector<double> levels{0.5, 9.0, 2.5};
  const ContourSet& first = ax.contour(g.X, g.Y, g.Z, levels);
  for (int i = 0; i < 4; ++i) ax.contour(g.X, g.Y, g.Z, std::vector<double>{1.5});
  ASSERT_EQ(ax.size(), 5u);
  EXPECT_EQ(first.levels, levels);  // still valid after later calls
  ASSERT_EQ(first.allsegs.size(), 3u);
  EXPECT_EQ(first.allsegs[0], g.trace(0.5));
  EXPECT_TRUE(first.allsegs[1].empty());
  EXPECT_EQ(first.allsegs[2], g.trace(2.5));
  ASSERT_EQ(ax[4].allsegs.size(), 1u);
  EXPECT_EQ(ax[4].allsegs[0], g.trace(1.5));
}

// ------------------------------------------------------- lines through a window

TestGrid terrain();

// The lines of the whole grid that have a segment inside the window's cells
// (a segment lies in one cell, so its midpoint tells which).
std::vector<Polyline> through(const TestGrid& g, const std::vector<Polyline>& lines, const CellWindow& w) {
  const double x0 = g.X(0, std::min(w.c0, g.X.cols() - 1)), x1 = g.X(0, std::min(w.c1, g.X.cols() - 1));
  const double y0 = g.Y(std::min(w.r0, g.Y.rows() - 1), 0), y1 = g.Y(std::min(w.r1, g.Y.rows() - 1), 0);
  std::vector<Polyline> out;
  for (const Polyline& l : lines) {
    for (size_t i = 0; i + 1 < l.size(); ++i) {
      const double mx = (l[i].x + l[i + 1].x) / 2, my = (l[i].y + l[i + 1].y) / 2;
      if (mx > x0 && mx < x1 && my > y0 && my < y1) {
        out.push_back(l);
        break;
      }
    }
  }
  return out;
}

TEST(TraceLevelThrough, GivesTheWholeGridsLinesThatCrossTheWindowInTheirOrder) {
  TestGrid random(50, 60, -10.0, 20.0, 1.5, 1.0);
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> u(0, 100);
  for (double& z : random.Z.values()) z = u(rng);
  TestGrid hills = terrain();
  TestGrid holes = terrain();
  for (size_t r = 0; r < holes.Z.rows(); ++r)
    for (size_t c = 0; c < holes.Z.cols(); ++c)
      if ((r * 7 + c * 3) % 41 == 0) holes.Z(r, c) = kNaN;

  struct Case {
    const char* what;
    const TestGrid* g;
    std::vector<double> levels;
  };
  const Case cases[] = {
      {"saddles everywhere", &random, {12.5, 50.0, 77.7}},
      {"hills: loops cut by the window and long open lines", &hills, {305.0, 311.7, 318.0, 322.9}},
      {"holes", &holes, {305.0, 318.0}},
  };
  const std::vector<CellWindow> windows{
      {0, 1000, 0, 1000},  // more than the grid: the whole grid
      {10, 30, 15, 40}, {30, 45, 50, 58}, {0, 5, 0, 5}, {20, 21, 20, 21}, {40, 69, 0, 89}, {5, 25, 60, 89}};
  int loops_moved = 0;
  for (const Case& c : cases) {
    for (double level : c.levels) {
      const auto all = c.g->trace(level);
      for (const CellWindow& w : windows) {
        const auto got = trace_level_through(c.g->X, c.g->Y, c.g->Z, level, w);
        const auto want = through(*c.g, all, w);
        EXPECT_EQ(got, want) << c.what << " level " << level << " window " << w.r0 << "-" << w.r1 << ", " << w.c0
                             << "-" << w.c1;
        // Loops that start below the window: found inside it, they must still
        // start where the whole grid's scan starts them.
        const double window_bottom = c.g->Y(std::min(w.r0, c.g->Y.rows() - 1), 0);
        for (const Polyline& l : want) {
          if (l.front() == l.back() && l.front().y < window_bottom) ++loops_moved;
        }
      }
    }
  }
  EXPECT_GT(loops_moved, 0);

  // A window's cells sorted by the heights they span give the same lines,
  // also with cells that span too many heights to list (a spike) and cells
  // with a missing corner, which are looked at for every level.
  TestGrid spiked = terrain();
  spiked.Z(30, 40) = 5000;
  spiked.Z(31, 40) = -9999;
  const Case indexed[] = {
      {"saddles everywhere", &random, {-1.0, 0.0, 12.5, 50.0, 77.7, 100.0, 101.0}},
      {"hills", &hills, {305.0, 311.7, 318.0, 322.9}},
      {"holes", &holes, {305.0, 318.0}},
      {"spike and pit", &spiked, {305.0, 318.0, 1000.0, -5000.0, 5000.0}},
  };
  TraceScratch scratch;  // one for every level and window: each leaves it clear
  for (const Case& c : indexed) {
    for (const CellWindow& w : windows) {
      const LevelIndex index(c.g->Z, w);
      for (double level : c.levels) {
        EXPECT_EQ(trace_level_through(c.g->X, c.g->Y, c.g->Z, level, index, scratch),
                  trace_level_through(c.g->X, c.g->Y, c.g->Z, level, w))
            << c.what << " level " << level << " window " << w.r0 << "-" << w.r1 << ", " << w.c0 << "-" << w.c1;
      }
    }
  }
  // A level exactly on a node height, and on the lowest and highest heights.
  TestGrid steps({{0, 1, 2}, {1, 2, 3}, {2, 3, 4}});
  const LevelIndex all(steps.Z, {0, 2, 0, 2});
  for (double level : {0.0, 1.0, 2.0, 3.0, 4.0, 0.5}) {
    EXPECT_EQ(trace_level_through(steps.X, steps.Y, steps.Z, level, all, scratch), steps.trace(level)) << level;
  }
  EXPECT_TRUE(trace_level_through(steps.X, steps.Y, steps.Z, kNaN, all, scratch).empty());

  EXPECT_TRUE(trace_level_through(hills.X, hills.Y, hills.Z, 311.7, {5, 5, 0, 10}).empty());  // no cell
  EXPECT_THROW(trace_level_through(hills.X, Grid(70, 89), hills.Z, 311.7, {0, 5, 0, 5}), NumericError);
}

// Many levels through a level index, and the contour set of many levels
// traced side by side, give each level's lines exactly as a scan of the
// whole grid does: on grids with scattered missing nodes, with a parcel's
// mask (everything outside a ring missing, so most cells at its edge miss
// one, two or three corners), and with every node missing.
TEST(LevelIndex, ManyLevelsGiveTheWholeGridsLines) {
  TestGrid hills = terrain();
  TestGrid holes = terrain();
  for (size_t r = 0; r < holes.Z.rows(); ++r)
    for (size_t c = 0; c < holes.Z.cols(); ++c)
      if ((r * 7 + c * 3) % 11 == 0) holes.Z(r, c) = kNaN;
  TestGrid masked = terrain();
  for (size_t r = 0; r < masked.Z.rows(); ++r)
    for (size_t c = 0; c < masked.Z.cols(); ++c) {
      const double u = static_cast<double>(c) - 44.5, v = static_cast<double>(r) - 34.5;
      if (u * u / 1600 + v * v / 900 > 1 + 0.2 * std::sin(5 * std::atan2(v, u))) masked.Z(r, c) = kNaN;
    }
  TestGrid none = terrain();
  for (double& z : none.Z.values()) z = kNaN;

  const struct {
    const char* what;
    const TestGrid* g;
  } cases[] = {{"hills", &hills}, {"scattered holes", &holes}, {"parcel mask", &masked}, {"no height", &none}};
  std::vector<double> levels;
  for (double z = 280; z < 345; z += 0.73) levels.push_back(z);
  levels.push_back(hills.Z(10, 10));  // exactly a node's height
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const LevelIndex index(c.g->Z, {0, c.g->Z.rows() - 1, 0, c.g->Z.cols() - 1});
    TraceScratch scratch;
    const ContourSet cs = trace_contours(c.g->X, c.g->Y, c.g->Z, levels);
    ASSERT_EQ(cs.allsegs.size(), levels.size());
    std::size_t lines = 0;
    for (std::size_t i = 0; i < levels.size(); ++i) {
      const auto want = c.g->trace(levels[i]);
      lines += want.size();
      EXPECT_EQ(trace_level_through(c.g->X, c.g->Y, c.g->Z, levels[i], index, scratch), want) << "level " << levels[i];
      EXPECT_EQ(cs.allsegs[i], want) << "level " << levels[i];
      // Without the corner mask a cell with a missing corner is a hole.
      const ContourOptions plain{false};
      EXPECT_EQ(trace_level_through(c.g->X, c.g->Y, c.g->Z, levels[i], index, scratch, plain),
                c.g->trace(levels[i], plain))
          << "level " << levels[i];
    }
    if (c.g != &none) {
      EXPECT_GT(lines, levels.size() / 2);
    }
  }
}

// A cliff among gentle cells: the index lists a cell under every height
// bucket it spans, up to a limit (64 buckets past its first); a cell past
// that is looked at for every level instead. On each side of the limit, and
// exactly at it, every level through the cliff gives the whole grid's lines.
// The grid is two rows of nodes, so its heights fix the buckets exactly: its
// last cell spans 0 to S (its corner (1, last) is the cliff's top), the m - 1
// cells before it 1 each, and the rest, from the first, are flat, with as
// many cells as the spans add up to, so that the cells' mean span, and with
// it the buckets' width, is 1.
TEST(LevelIndex, ACellAtTheWideCellLimitIsStillTraced) {
  constexpr std::size_t m = 20;
  for (const std::size_t cliff : {62u, 63u, 64u, 65u, 66u}) {
    SCOPED_TRACE("a cliff of " + std::to_string(cliff) + " buckets");
    const std::size_t cols = cliff + m;
    TestGrid g(2, cols, 0, 0, 1, 1);
    for (std::size_t c = 0; c < cols; ++c) g.Z(0, c) = g.Z(1, c) = static_cast<double>(std::min(cols - 1 - c, m));
    g.Z(1, cols - 1) = static_cast<double>(cliff);
    const auto cliff_cell = static_cast<std::uint32_t>(cols - 2);

    const LevelIndex index(g.Z, {0, 1, 0, cols - 1});
    const auto always = index.cells_always();
    const bool cliff_always = std::find(always.begin(), always.end(), cliff_cell) != always.end();
    // The fixture straddles the limit: below it the cliff is listed, above it
    // looked at always.
    if (cliff < 64) EXPECT_FALSE(cliff_always);
    if (cliff > 64) EXPECT_TRUE(cliff_always);

    std::vector<double> levels;
    for (std::size_t k = 0; k < cliff; ++k) {
      levels.push_back(static_cast<double>(k) + 0.5);
      levels.push_back(static_cast<double>(k));
    }
    const ContourSet cs = trace_contours(g.X, g.Y, g.Z, levels);
    ASSERT_EQ(cs.allsegs.size(), levels.size());
    TraceScratch scratch;
    for (std::size_t i = 0; i < levels.size(); ++i) {
      const std::vector<Polyline> want = g.trace(levels[i]);
      if (levels[i] > m) ASSERT_EQ(want.size(), 1u) << "the cliff's line at " << levels[i];
      EXPECT_EQ(trace_level_through(g.X, g.Y, g.Z, levels[i], index, scratch), want) << "level " << levels[i];
      EXPECT_EQ(cs.allsegs[i], want) << "level " << levels[i];
    }
  }
}

// ------------------------------------------------------- matplotlib oracle

class MatplotlibOracle : public ::testing::Test {
 protected:
  // matplotlib's lines at each level, from one run of the reference tool
  // (starting Python and matplotlib costs far more than tracing).
  std::vector<std::vector<Polyline>> matplotlib(const TestGrid& g, const std::vector<double>& levels) {
    test::write_grid(dir_ / "grid.bin", g.X, g.Y, g.Z);
    std::string list;
    for (const double level : levels) list += (list.empty() ? "" : ",") + base::format_real(level);
    const auto res =
        rc::test::run_python_tool("num_contour.py", {(dir_ / "grid.bin").string(), list, (dir_ / "lines.txt").string()});
    EXPECT_EQ(res.exit_code, 0) << res.err;
    auto lines = test::read_level_lines(dir_ / "lines.txt");
    EXPECT_EQ(lines.size(), levels.size());
    lines.resize(levels.size());
    return lines;
  }
  // Number of saddle cells (two diagonal corners above, two below) at a level.
  static int saddles(const TestGrid& g, double level) {
    int n = 0;
    for (size_t r = 0; r + 1 < g.Z.rows(); ++r)
      for (size_t c = 0; c + 1 < g.Z.cols(); ++c) {
        const bool a = g.Z(r, c) > level, b = g.Z(r, c + 1) > level, d = g.Z(r + 1, c + 1) > level,
                   e = g.Z(r + 1, c) > level;
        const bool valid = !std::isnan(g.Z(r, c) + g.Z(r, c + 1) + g.Z(r + 1, c + 1) + g.Z(r + 1, c));
        if (valid && a == d && b == e && a != b) ++n;
      }
    return n;
  }
  rc::test::ScratchDir dir_;
};

// Two hills and a valley on a tilted plane, on a grid that is not square and
// not at the origin.
TestGrid terrain() {
  TestGrid g(70, 90, 512340.0, 1203400.0, 2.0, 2.5);
  g.fill([](double x, double y) {
    const double u = x - 512340.0, v = y - 1203400.0;
    return 300 + 0.05 * u + 25 * std::exp(-((u - 50) * (u - 50) + (v - 60) * (v - 60)) / 900.0) +
           18 * std::exp(-((u - 130) * (u - 130) + (v - 120) * (v - 120)) / 600.0) -
           10 * std::exp(-((u - 120) * (u - 120) + (v - 30) * (v - 30)) / 400.0);
  });
  return g;
}

TEST_F(MatplotlibOracle, SameLinesOnGridsWithoutSaddles) {
  const TestGrid g = terrain();
  std::vector<double> levels;
  for (double level : {296.5, 299.0, 301.25, 305.0, 308.8, 311.7, 318.0, 322.9, 327.3}) {
    if (saddles(g, level) == 0) levels.push_back(level);
  }
  EXPECT_GE(levels.size(), 6u);
  const auto theirs = matplotlib(g, levels);
  for (size_t i = 0; i < levels.size(); ++i) {
    const auto ours = g.trace(levels[i]);
    EXPECT_FALSE(ours.empty()) << levels[i];
    EXPECT_TRUE(test::same_lines(ours, theirs[i], 1e-9)) << "level " << levels[i];
  }
}

TEST_F(MatplotlibOracle, SameCrossingPointsAndLinesOnRandomGridsWithSaddles) {
  TestGrid g(50, 60, -10.0, 20.0, 1.5, 1.0);
  std::mt19937_64 rng(9);
  std::uniform_real_distribution<double> u(0, 100);
  for (double& z : g.Z.values()) z = u(rng);
  const std::vector<double> levels = {12.5, 50.0, 77.7};
  const auto all_theirs = matplotlib(g, levels);
  for (size_t i = 0; i < levels.size(); ++i) {
    const double level = levels[i];
    ASSERT_GT(saddles(g, level), 0);
    const auto ours = g.trace(level);
    const auto& theirs = all_theirs[i];
    const auto our_points = test::crossing_points(ours, 1e-9);
    EXPECT_GT(our_points.size(), 500u);
    EXPECT_TRUE(test::same_points(our_points, test::crossing_points(theirs, 1e-9), 1e-9)) << "level " << level;
    // Saddles are resolved the same way (by the mean of the four corners), so
    // even the lines agree.
    EXPECT_TRUE(test::same_lines(ours, theirs, 1e-9)) << "level " << level;
  }
}

TEST_F(MatplotlibOracle, SameLinesOnAMaskedGrid) {
  // The contour grid of a parcel: nodes outside a boundary are missing, and a
  // few single nodes inside as well.
  TestGrid g = terrain();
  for (size_t r = 0; r < g.Z.rows(); ++r)
    for (size_t c = 0; c < g.Z.cols(); ++c) {
      const double u = 2.0 * c, v = 2.5 * r;
      if (std::hypot((u - 90) / 85, (v - 85) / 80) > 1 || (r * 7 + c * 3) % 53 == 0) g.Z(r, c) = kNaN;
    }
  int compared = 0;
  const std::vector<double> levels = {301.25, 305.0, 311.7, 318.0, 322.9};
  const auto all_theirs = matplotlib(g, levels);
  for (size_t i = 0; i < levels.size(); ++i) {
    const double level = levels[i];
    const auto ours = g.trace(level);
    const auto& theirs = all_theirs[i];
    EXPECT_TRUE(test::same_points(test::crossing_points(ours, 1e-9), test::crossing_points(theirs, 1e-9), 1e-9)) << level;
    if (saddles(g, level) == 0) {
      ++compared;
      EXPECT_TRUE(test::same_lines(ours, theirs, 1e-9)) << "level " << level;
    }
  }
  EXPECT_GE(compared, 3);
}

}  // namespace
}  // namespace rc::numeric

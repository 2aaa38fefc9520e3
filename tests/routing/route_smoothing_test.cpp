#include "routing/route_smoothing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "numeric/oracle_io.h"
#include "support/test_support.h"

namespace rc::routing {
namespace {

using geo::XYZ;

double dist(XYZ a, XYZ b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

// A chain of grid nodes as a router gives it: 2 m steps along x, sideways
// steps of up to three nodes, heights off a rolling ground (a fixed linear
// congruential sequence, so the case never changes).
std::vector<XYZ> routed_chain(int n, std::uint64_t seed) {
  std::uint64_t state = seed;
  auto next = [&] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>((state >> 33) % 7) - 3;
  };
  std::vector<XYZ> p;
  double y = 0;
  for (int i = 0; i < n; ++i) {
    y += 2.0 * next();
    p.push_back({2.0 * i, y, 100 + 6 * std::sin(i / 9.0) + 0.02 * y});
  }
  return p;
}

struct UnchangedCase {
  const char* name;
  std::vector<XYZ> path;
  PathSmoothing how;
};

TEST(SmoothPath, PathsTheFitCannotTakeComeBackUnchanged) {
  const std::vector<UnchangedCase> cases = {
      {"empty", {}, PathSmoothing::too_short},
      {"one point", {{1, 2, 3}}, PathSmoothing::too_short},
      {"three points", {{0, 0, 0}, {2, 2, 1}, {4, 2, 2}}, PathSmoothing::too_short},
      {"two consecutive points at one place", {{0, 0, 0}, {2, 0, 1}, {2, 0, 1}, {4, 2, 2}, {6, 2, 2}},
       PathSmoothing::fit_failed},
      {"all points at one place", {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}, {5, 5, 5}}, PathSmoothing::fit_failed},
      {"a point not finite", {{0, 0, 0}, {2, 0, NAN}, {4, 0, 1}, {6, 0, 1}}, PathSmoothing::fit_failed},
  };
  for (const UnchangedCase& c : cases) {
    SCOPED_TRACE(c.name);
    const SmoothedPath s = smooth_path(c.path);
    EXPECT_EQ(s.how, c.how);
    ASSERT_EQ(s.path.size(), c.path.size());
    for (size_t i = 0; i < c.path.size(); ++i) {
      // Bit for bit (NaN compares unequal, so compare the bytes).
      EXPECT_EQ(std::memcmp(&s.path[i], &c.path[i], sizeof(XYZ)), 0) << i;
    }
  }
}

// Four points: the one cubic through all four, sampled at 20 points from the
// first to the last.
TEST(SmoothPath, FourPointsGiveTwentyFromFirstToLast) {
  const std::vector<XYZ> four{{0, 0, 10}, {3, 1, 10.5}, {5, 4, 11}, {6, 8, 11.2}};
  const SmoothedPath s = smooth_path(four);
  EXPECT_EQ(s.how, PathSmoothing::smoothed);
  ASSERT_EQ(s.path.size(), 20u);
  EXPECT_LT(dist(s.path.front(), four.front()), 1e-12);
  EXPECT_LT(dist(s.path.back(), four.back()), 1e-12);
}

// Points in order along one line (unevenly spaced) give points evenly spaced
// on the segment from the first to the last; a level path stays level.
TEST(SmoothPath, StraightPathsEvenlySpacedAndLevelPathsLevel) {
  std::vector<XYZ> line;
  for (double t : {0.0, 1.0, 1.5, 4.0, 4.2, 7.0, 11.0}) line.push_back({2 * t, -t, 100 + 0.1 * t});
  const SmoothedPath s = smooth_path(line);
  ASSERT_EQ(s.path.size(), 35u);
  for (size_t j = 0; j < s.path.size(); ++j) {
    const double t = 11.0 * double(j) / 34.0;
    EXPECT_LT(dist(s.path[j], {2 * t, -t, 100 + 0.1 * t}), 1e-9) << j;
  }

  std::vector<XYZ> level = routed_chain(60, 7);
  for (XYZ& p : level) p.z = 432.1;
  for (const XYZ& p : smooth_path(level).path) EXPECT_NEAR(p.z, 432.1, 1e-9);
}

// Routed chains of every length give five points per node, the ends within
// 1.733 m of the end nodes (the bound 3.0 m² and its 0.1 %); a closed chain
// is smoothed as an open curve.
TEST(SmoothPath, FivePointsPerNodeEndsNearTheEndNodes) {
  for (int n : {4, 5, 9, 40, 333}) {
    for (std::uint64_t seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(std::to_string(n) + " nodes, seed " + std::to_string(seed));
      const std::vector<XYZ> chain = routed_chain(n, seed);
      const SmoothedPath s = smooth_path(chain);
      EXPECT_EQ(s.how, PathSmoothing::smoothed);
      ASSERT_EQ(s.path.size(), 5u * chain.size());
      EXPECT_LE(dist(s.path.front(), chain.front()), 1.733);
      EXPECT_LE(dist(s.path.back(), chain.back()), 1.733);
    }
  }
  std::vector<XYZ> loop;
  for (int a = 0; a < 24; ++a) loop.push_back({20 * std::cos(a * std::numbers::pi / 12), 20 * std::sin(a * std::numbers::pi / 12), 50.0});
  loop.push_back(loop.front());
  const SmoothedPath closed = smooth_path(loop);
  EXPECT_EQ(closed.how, PathSmoothing::smoothed);
  EXPECT_EQ(closed.path.size(), 125u);
}

// A chain the fit cannot bring within 0.1 % of its bound in 20 iterations
// (SciPy's splprep says so too, ier 3): its curve is still sampled, the one
// SciPy reaches.
TEST(SmoothPath, FitStoppedShortGivesTheCurveItReached) {
  const std::vector<XYZ> chain{{0.0035756598149657205, -2.0504583736502324, 0},
                               {0.0075168118419791617, -48.287985583282783, 0},
                               {0.012881515049185653, -15.181125648476076, 0},
                               {0.021558487689081203, -55.750899426374495, 0},
                               {0.022760871035047734, -67.217042473160049, 0},
                               {0.030007295505843752, -41.743785153444414, 0}};
  const SmoothedPath s = smooth_path(chain);
  EXPECT_EQ(s.how, PathSmoothing::stopped_short);
  ASSERT_EQ(s.path.size(), 30u);

  rc::test::ScratchDir dir;
  std::vector<double> in{double(chain.size()), kScenarioSmoothing, 30.0};
  for (const XYZ& p : chain) in.insert(in.end(), {p.x, p.y, p.z});
  numeric::test::write_doubles(dir / "case.bin", in);
  const auto r = rc::test::run_python_tool("num_splprep.py", {(dir / "case.bin").string(), (dir / "out.bin").string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<double> out = numeric::test::read_doubles(dir / "out.bin");
  ASSERT_GE(out.size(), 3u);
  EXPECT_EQ(out[0], 3.0) << "SciPy's ier";
  const size_t curve_at = 3 + static_cast<size_t>(out[2]);
  ASSERT_EQ(out.size(), curve_at + 90);
  for (size_t j = 0; j < 30; ++j) {
    EXPECT_LT(dist(s.path[j], {out[curve_at + 3 * j], out[curve_at + 3 * j + 1], out[curve_at + 3 * j + 2]}), 1e-6)
        << j;
  }
}

}  // namespace
}  // namespace rc::routing

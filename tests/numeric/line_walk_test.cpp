// Points at even fractions of a line, walked once: the very doubles GEOS's
// interpolation gives, on random lines with repeated, tiny and long
// segments. Its speed on a long track: bench/input (BM_Step1LineTrack).
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "geo/geos.h"
#include "numeric/numeric_error.h"
#include "numeric/resample.h"

namespace rc::numeric {
namespace {

using geo::XY;

std::vector<XY> geos_points(const geo::Geos& ctx, const std::vector<XY>& line, size_t pieces) {
  const geo::Geom g = ctx.line_string(line);
  const double length = g.length();
  std::vector<XY> out;
  for (size_t i = 0; i <= pieces; ++i) {
    out.push_back(g.interpolate(static_cast<double>(i) / static_cast<double>(pieces) * length));
  }
  return out;
}

TEST(LineWalk, SameDoublesAsGeosInterpolation) {
  const geo::Geos ctx;
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> step(-0.001, 0.001);
  std::uniform_int_distribution<int> kind(0, 9);
  for (int trial = 0; trial < 60; ++trial) {
    std::vector<XY> line = {{105.8, 21.0}};
    const int n = 2 + trial * 7;
    for (int i = 1; i < n; ++i) {
      XY p = line.back();
      switch (kind(rng)) {
        case 0: break;                                   // a repeated vertex
        case 1: p.x += 1e-13; break;                     // a tiny segment
        case 2: p.y += 0.05; break;                      // a long one
        default: p.x += step(rng); p.y += step(rng); break;
      }
      line.push_back(p);
    }
    for (const size_t pieces : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{100}, size_t{1013}}) {
      SCOPED_TRACE("trial " + std::to_string(trial) + ", pieces " + std::to_string(pieces));
      const auto ours = points_at_even_fractions(line, pieces);
      const auto theirs = geos_points(ctx, line, pieces);
      ASSERT_EQ(ours.size(), pieces + 1);
      for (size_t i = 0; i <= pieces; ++i) {
        ASSERT_EQ(ours[i], theirs[i]) << i;
      }
    }
    EXPECT_EQ(line_length(line), ctx.line_string(line).length());
  }
}

TEST(LineWalk, EndsDegenerateLinesAndRefusals) {
  const std::vector<XY> l = {{0, 0}, {3, 0}, {3, 4}};
  EXPECT_EQ(points_at_even_fractions(l, 1), (std::vector<XY>{{0, 0}, {3, 4}}));
  EXPECT_EQ(points_at_even_fractions(l, 7).front(), (XY{0, 0}));
  EXPECT_EQ(points_at_even_fractions(l, 7).back(), (XY{3, 4}));
  EXPECT_EQ(points_at_even_fractions(l, 7)[3], (XY{3, 0}));  // 3/7 of 7 lands on the corner
  // All vertices equal: every point is the first.
  const std::vector<XY> still = {{1, 1}, {1, 1}};
  EXPECT_EQ(points_at_even_fractions(still, 3), (std::vector<XY>(4, XY{1, 1})));
  // One vertex: itself.
  EXPECT_EQ(points_at_even_fractions(std::vector<XY>{{2, 5}}, 2), (std::vector<XY>(3, XY{2, 5})));
  // A length that is not a number gives the last vertex throughout, as GEOS does.
  const std::vector<XY> bad = {{0, 0}, {std::nan(""), 0}, {5, 5}};
  EXPECT_EQ(points_at_even_fractions(bad, 2), (std::vector<XY>(3, XY{5, 5})));
  EXPECT_THROW(points_at_even_fractions(std::vector<XY>{}, 2), NumericError);
  EXPECT_THROW(points_at_even_fractions(l, 0), NumericError);
}

}  // namespace
}  // namespace rc::numeric

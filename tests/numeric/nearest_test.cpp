#include "numeric/nearest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "numeric/numeric_error.h"

namespace rc::numeric {
namespace {

using geo::XY;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Index of the nearest point with the lowest index among equals, the slow way.
size_t brute_nearest(const std::vector<XY>& pts, XY q) {
  size_t best = 0;
  double bd = std::numeric_limits<double>::infinity();
  for (size_t i = 0; i < pts.size(); ++i) {
    const double dx = pts[i].x - q.x, dy = pts[i].y - q.y;
    const double d = dx * dx + dy * dy;
    if (d < bd) {
      bd = d;
      best = i;
    }
  }
  return best;
}

TEST(NearestLookup, AnswersTheNearestSamplesHeight) {
  const std::vector<XY> pts{{0, 0}, {10, 0}, {0, 10}, {10, 10}};
  const NearestLookup near(pts, std::vector<double>{1, 2, 3, 4});
  EXPECT_EQ(near.height_at({1, 2}), 1);
  EXPECT_EQ(near.height_at({9, 1}), 2);
  EXPECT_EQ(near.height_at({-100, 80}), 3);
  EXPECT_EQ(near.height_at({6, 6}), 4);
  EXPECT_EQ(near.nearest_index({6, 6}), 3u);
}

TEST(NearestLookup, EquallyNearSamplesGoToTheFirstInInputOrder) {
  struct Case {
    std::vector<XY> pts;
    std::vector<double> z;
    XY q;
    double want;
  };
  const Case cases[] = {
      {{{0, 0}, {2, 0}}, {1, 2}, {1, 0}, 1},
      {{{2, 0}, {0, 0}}, {2, 1}, {1, 0}, 2},
      {{{1, 1}, {-1, 1}, {-1, -1}, {1, -1}}, {5, 6, 7, 8}, {0, 0}, 5},
      {{{1, -1}, {-1, -1}, {-1, 1}, {1, 1}}, {8, 7, 6, 5}, {0, 0}, 8},
      // Repeated positions: the first sample there answers.
      {{{3, 3}, {0, 0}, {3, 3}}, {10, 20, 30}, {3.1, 3}, 10},
      {{{0, 0}, {3, 3}, {3, 3}}, {10, 30, 40}, {3, 3}, 30},
  };
  for (const Case& c : cases) {
    const NearestLookup near(c.pts, c.z);
    EXPECT_EQ(near.height_at(c.q), c.want) << c.q.x << " " << c.q.y;
  }
}

TEST(NearestLookup, TieRuleHoldsThroughTheTreeOnALattice) {
  // A lattice (with every position twice) queried at half steps: nearly
  // every query has two or four equally near samples, spread over tree leaves.
  std::vector<XY> pts;
  std::mt19937_64 rng(5);
  for (int rep = 0; rep < 2; ++rep)
    for (int r = 0; r < 40; ++r)
      for (int c = 0; c < 50; ++c) pts.push_back({c * 2.0, r * 2.0});
  std::shuffle(pts.begin(), pts.end(), rng);
  std::vector<double> z(pts.size());
  for (size_t i = 0; i < z.size(); ++i) z[i] = static_cast<double>(i);
  const NearestLookup near(pts, z);
  for (int r = -2; r < 82; ++r) {
    for (int c = -2; c < 102; ++c) {
      const XY q{c * 1.0, r * 1.0};
      ASSERT_EQ(near.nearest_index(q), brute_nearest(pts, q)) << q.x << " " << q.y;
    }
  }
}

TEST(NearestLookup, MatchesBruteForceOnRandomSamples) {
  std::mt19937_64 rng(6);
  std::uniform_real_distribution<double> u(-500, 500);
  std::vector<XY> pts;
  for (int i = 0; i < 3000; ++i) pts.push_back({u(rng), u(rng) * 0.3});
  const NearestLookup near(pts, std::vector<double>(pts.size(), 0.0));
  for (int i = 0; i < 3000; ++i) {
    const XY q{u(rng) * 1.2, u(rng)};
    ASSERT_EQ(near.nearest_index(q), brute_nearest(pts, q));
  }
}

TEST(NearestLookup, SkipsSamplesWithoutAHeightAndAnswersNaNWithoutSamples) {
  const std::vector<XY> pts{{0, 0}, {5, 0}, {kNaN, 1}};
  const NearestLookup near(pts, std::vector<double>{kNaN, 7, 9});
  EXPECT_EQ(near.size(), 1u);
  EXPECT_EQ(near.height_at({0, 0}), 7);
  EXPECT_EQ(near.nearest_index({0, 0}), 1u);
  EXPECT_TRUE(std::isnan(near.height_at({kNaN, 0})));

  const NearestLookup none(std::vector<XY>{}, std::vector<double>{});
  EXPECT_TRUE(std::isnan(none.height_at({0, 0})));
  EXPECT_FALSE(none.nearest_index({0, 0}).has_value());
  EXPECT_THROW(NearestLookup(pts, std::vector<double>{1}), NumericError);
}

}  // namespace
}  // namespace rc::numeric

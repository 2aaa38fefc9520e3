#include "numeric/nearest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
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


// The k nearest other positions of sample `row` the slow way: (distance, row)
// pairs, nearest first, lower row first among equals, repeats of its own
// position left out.
std::vector<std::pair<double, uint32_t>> brute_neighbours(const std::vector<XY>& pts, size_t row, size_t k) {
  std::vector<std::pair<double, uint32_t>> all;
  for (size_t j = 0; j < pts.size(); ++j) {
    const double d = std::hypot(pts[j].x - pts[row].x, pts[j].y - pts[row].y);
    if (d > 0) all.push_back({d, static_cast<uint32_t>(j)});
  }
  const size_t keep = std::min(k, all.size());
  std::partial_sort(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(keep), all.end());
  all.resize(keep);
  return all;
}

TEST(SampleNeighbours, SmallSetsGiveTheNearestOtherPositionsInOrder) {
  struct Case {
    const char* what;
    std::vector<XY> pts;
    size_t k;
    size_t row;
    std::vector<uint32_t> want;
  };
  const Case cases[] = {
      {"a row of samples: both sides at one step, then two steps", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 3, 1, {0, 2, 3}},
      {"equal distances go to the lower row", {{0, 0}, {0, 1}, {1, 0}, {-1, 0}, {0, -1}}, 4, 0, {1, 2, 3, 4}},
      {"a repeated position is not a neighbour of itself", {{0, 0}, {5, 0}, {0, 0}, {0, 2}}, 2, 0, {3, 1}},
      {"fewer other positions than k leave the row's end empty",
       {{0, 0}, {1, 1}},
       3,
       0,
       {1, SampleNeighbours::kNone, SampleNeighbours::kNone}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const NearestLookup near(c.pts, std::vector<double>(c.pts.size(), 0.0));
    const SampleNeighbours nb = near.neighbours(c.k);
    ASSERT_EQ(nb.rows(), c.pts.size());
    const auto got = nb.of(c.row);
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t j = 0; j < c.want.size(); ++j) EXPECT_EQ(got[j], c.want[j]) << "neighbour " << j;
    if (c.want.back() == SampleNeighbours::kNone) {
      EXPECT_TRUE(std::isinf(nb.distances_of(c.row).back()));
    }
  }
}

TEST(SampleNeighbours, RowsFollowTheKeptSamplesAndMatchBruteForceBeyondOnePart) {
  // More samples than one part of the pool's work (4096 rows), on a coarse
  // lattice so that ties are common, and a sample without a height that is
  // left out.
  std::mt19937_64 rng(11);
  std::uniform_int_distribution<int> u(0, 120);
  std::vector<XY> pts;
  std::vector<double> z;
  for (int i = 0; i < 9000; ++i) {
    pts.push_back({u(rng) * 0.5, u(rng) * 0.5});
    z.push_back(i == 17 ? kNaN : 0.0);
  }
  const NearestLookup near(pts, z);
  const SampleNeighbours nb = near.neighbours(4);
  ASSERT_EQ(nb.rows(), pts.size() - 1);
  EXPECT_EQ(nb.sample[16], 16u);
  EXPECT_EQ(nb.sample[17], 18u);
  std::vector<XY> kept;
  for (size_t i = 0; i < pts.size(); ++i) {
    if (i != 17) kept.push_back(pts[i]);
  }
  for (size_t row = 0; row < kept.size(); row += 7) {
    const auto want = brute_neighbours(kept, row, 4);
    ASSERT_EQ(want.size(), 4u);
    for (size_t j = 0; j < 4; ++j) {
      ASSERT_EQ(nb.of(row)[j], want[j].second) << "row " << row << " neighbour " << j;
      ASSERT_DOUBLE_EQ(nb.distances_of(row)[j], want[j].first);
    }
  }
}

// The search for some samples only, named by input index: the same
// neighbours as the whole search, beyond one part of the pool's work; a
// sample that was not kept, or is no sample, gets an empty row.
TEST(SampleNeighbours, SomeSamplesByInputIndexMatchTheWholeSearch) {
  std::mt19937_64 rng(5);
  std::uniform_int_distribution<int> u(0, 150);
  std::vector<XY> pts;
  std::vector<double> z;
  for (int i = 0; i < 12000; ++i) {
    pts.push_back({u(rng) * 0.5, u(rng) * 0.5});
    z.push_back(i == 3 ? kNaN : 0.0);
  }
  const NearestLookup near(pts, z);
  const SampleNeighbours whole = near.neighbours(6);
  std::vector<size_t> asked;
  for (size_t i = 11999; i >= 7; i -= 2) asked.push_back(i);  // more than 4096, from the end
  asked.push_back(3);      // left out: no height
  asked.push_back(50000);  // no sample
  const SampleNeighbours some = near.neighbours_of(asked, 6);
  ASSERT_EQ(some.rows(), asked.size());
  for (size_t r = 0; r < asked.size(); ++r) {
    ASSERT_EQ(some.sample[r], asked[r]);
    if (asked[r] == 3 || asked[r] == 50000) {
      for (size_t j = 0; j < 6; ++j) ASSERT_EQ(some.of(r)[j], SampleNeighbours::kNone) << asked[r];
      continue;
    }
    const size_t row = asked[r] - 1;  // the kept rows skip sample 3
    ASSERT_EQ(whole.sample[row], asked[r]);
    for (size_t j = 0; j < 6; ++j) {
      ASSERT_EQ(some.of(r)[j], whole.sample[whole.of(row)[j]]) << "sample " << asked[r] << " neighbour " << j;
      ASSERT_EQ(some.distances_of(r)[j], whole.distances_of(row)[j]);
    }
  }
  EXPECT_EQ(near.neighbours_of({}, 6).rows(), 0u);
}

}  // namespace
}  // namespace rc::numeric

// Filling cells without a value from the nearest cell with one, checked
// against a brute-force search over every cell.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "numeric/cell_fill.h"

namespace rc::numeric {
namespace {

const double kNan = std::numeric_limits<double>::quiet_NaN();

// Squared distance from (r, c) to the nearest finite cell of g.
double nearest_sq(const Grid& g, size_t r, size_t c) {
  double best = std::numeric_limits<double>::infinity();
  for (size_t i = 0; i < g.rows(); ++i) {
    for (size_t j = 0; j < g.cols(); ++j) {
      if (!std::isfinite(g(i, j))) continue;
      const double di = static_cast<double>(i) - static_cast<double>(r);
      const double dj = static_cast<double>(j) - static_cast<double>(c);
      best = std::min(best, di * di + dj * dj);
    }
  }
  return best;
}

// Every filled cell holds the value of some cell at the least distance; each
// cell's value is unique, so the value tells which cell it came from.
void expect_nearest_fill(const Grid& before, const Grid& after) {
  for (size_t r = 0; r < before.rows(); ++r) {
    for (size_t c = 0; c < before.cols(); ++c) {
      if (std::isfinite(before(r, c))) {
        ASSERT_EQ(after(r, c), before(r, c));
        continue;
      }
      ASSERT_TRUE(std::isfinite(after(r, c))) << r << "," << c;
      const auto from = static_cast<size_t>(after(r, c));
      const size_t fr = from / before.cols(), fc = from % before.cols();
      ASSERT_TRUE(std::isfinite(before(fr, fc)));
      const double dr = static_cast<double>(fr) - static_cast<double>(r);
      const double dc = static_cast<double>(fc) - static_cast<double>(c);
      ASSERT_EQ(dr * dr + dc * dc, nearest_sq(before, r, c)) << r << "," << c;
    }
  }
}

TEST(CellFill, MatchesTheBruteForceNearestCell) {
  struct Case {
    size_t rows, cols;
    double missing;  // share of cells without a value
  };
  const Case cases[] = {{1, 1, 0.0}, {1, 9, 0.7}, {9, 1, 0.7}, {7, 11, 0.5}, {23, 17, 0.9},
                        {31, 29, 0.98}, {40, 3, 0.3}, {16, 16, 0.1}};
  std::mt19937 rng(11);
  for (const Case& k : cases) {
    for (int trial = 0; trial < 5; ++trial) {
      Grid g(k.rows, k.cols);
      std::bernoulli_distribution gone(k.missing);
      size_t finite = 0;
      for (size_t i = 0; i < g.size(); ++i) {
        const bool nan = gone(rng);
        g.values()[i] = nan ? kNan : static_cast<double>(i);
        finite += !nan;
      }
      if (finite == 0) g.values()[g.size() / 2] = static_cast<double>(g.size() / 2);
      const Grid before = g;
      const size_t missing = g.size() - (finite == 0 ? 1 : finite);
      EXPECT_EQ(fill_from_nearest_cell(g), missing);
      SCOPED_TRACE(std::to_string(k.rows) + "x" + std::to_string(k.cols));
      expect_nearest_fill(before, g);
    }
  }
}

TEST(CellFill, InfinitiesAreFilledAndAGridWithoutValuesStays) {
  const double inf = std::numeric_limits<double>::infinity();
  Grid g(1, 5);
  g.values() = {kNan, 0.0, inf, -inf, 3.0};
  EXPECT_EQ(fill_from_nearest_cell(g), 3u);
  EXPECT_EQ(g.values(), (std::vector<double>{0.0, 0.0, 0.0, 3.0, 3.0}));

  Grid none(3, 3, kNan);
  EXPECT_EQ(fill_from_nearest_cell(none), 0u);
  for (double v : none.values()) EXPECT_TRUE(std::isnan(v));

  Grid empty;
  EXPECT_EQ(fill_from_nearest_cell(empty), 0u);
}

}  // namespace
}  // namespace rc::numeric

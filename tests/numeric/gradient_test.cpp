#include "numeric/gradient.h"

#include <gtest/gtest.h>

#include "numeric/numeric_error.h"

namespace rc::numeric {
namespace {

// z = r^2 + 3c on a 2 m grid: from row to row a central difference over 4 m
// inside and a first difference over 2 m on the border rows; from column to
// column 3 / 2 everywhere.
TEST(Gradient, CentralInsideOneSidedOnTheBorder) {
  Grid z(4, 3);
  for (size_t r = 0; r < 4; ++r) {
    for (size_t c = 0; c < 3; ++c) z(r, c) = double(r * r) + 3.0 * double(c);
  }
  const GridGradient g = gradient(z, 2.0);
  const double d_row[4] = {(1.0 - 0.0) / 2.0, (4.0 - 0.0) / 4.0, (9.0 - 1.0) / 4.0, (9.0 - 4.0) / 2.0};
  for (size_t r = 0; r < 4; ++r) {
    for (size_t c = 0; c < 3; ++c) {
      EXPECT_EQ(g.d_row(r, c), d_row[r]) << r << "," << c;
      EXPECT_EQ(g.d_col(r, c), 1.5) << r << "," << c;
    }
  }
}

TEST(Gradient, TwoByTwoIsAllBorder) {
  Grid z(2, 2);
  z(0, 0) = 1;
  z(0, 1) = 3;
  z(1, 0) = 5;
  z(1, 1) = 11;
  const GridGradient g = gradient(z, 2.0);
  EXPECT_EQ(g.d_row(0, 0), 2.0);
  EXPECT_EQ(g.d_row(1, 1), 4.0);
  EXPECT_EQ(g.d_col(0, 0), 1.0);
  EXPECT_EQ(g.d_col(1, 0), 3.0);
}

TEST(Gradient, TooSmallAGridIsRefused) {
  for (auto [rows, cols] : {std::pair{1, 5}, {5, 1}, {1, 1}, {0, 0}}) {
    EXPECT_THROW(gradient(Grid(rows, cols, 1.0), 2.0), NumericError) << rows << "x" << cols;
  }
  EXPECT_THROW(gradient(Grid(3, 3, 1.0), 0.0), NumericError);
}

}  // namespace
}  // namespace rc::numeric

// The Gaussian filter and the cubic B-spline zoom against SciPy's ndimage on
// small grids of several shapes (edges, grids narrower than the kernel, one
// row or one cell).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>

#include "input_test_util.h"
#include "numeric/gaussian.h"
#include "numeric/zoom.h"
#include "support/test_support.h"

namespace rc::test {
namespace {

using numeric::Grid;

// Gets the reference result by handing the cells to a Python tool as raw doubles in a scratch file
// and reading raw doubles back. The bytes carry no shape, so the caller must pass the output shape
// that the operation yields, such as 3 * rows by 3 * cols for the zoom.
Grid scipy(const std::string& op, const Grid& g, size_t out_rows, size_t out_cols) {
  ScratchDir dir;
  const auto in = dir / "in.f64", out = dir / "out.f64";
  {
    std::ofstream f(in, std::ios::binary);
    f.write(reinterpret_cast<const char*>(g.data()), static_cast<std::streamsize>(g.size() * sizeof(double)));
  }
  const auto r = run_python_tool("input_ndimage.py",
                                 {op, std::to_string(g.rows()), std::to_string(g.cols()), u8(in), u8(out)});
  // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
  // function that returns a Grid; a failed run is recorded and the code goes on.
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::string bytes = read_text(out);
  Grid res(out_rows, out_cols);
  EXPECT_EQ(bytes.size(), res.size() * sizeof(double));
  // The smaller of the two sizes bounds the copy, so output of the wrong length overruns neither
  // buffer.
  std::memcpy(res.data(), bytes.data(), std::min(bytes.size(), res.size() * sizeof(double)));
  return res;
}

// A noisy tilted plane: cell (10, 4) is centred on 350 + 20 - 6 = 364, with a standard deviation
// of 15. The fixed seed makes a failing grid repeatable.
Grid random_terrain(size_t rows, size_t cols, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0.0, 15.0);
  Grid g(rows, cols);
  for (size_t r = 0; r < rows; ++r) {
    for (size_t c = 0; c < cols; ++c) g(r, c) = 350.0 + 2.0 * static_cast<double>(r) - 1.5 * static_cast<double>(c) + noise(rng);
  }
  return g;
}

// Rows by columns. The filter's kernel is 9 wide, so only the last two shapes exceed it on both
// axes; unequal sides expose swapped axes.
const std::pair<size_t, size_t> kShapes[] = {{1, 1}, {1, 6}, {2, 3}, {3, 9}, {5, 5}, {8, 4}, {13, 17}, {31, 24}};

TEST(NdimageReference, GaussianFilterMatchesScipyReflect) {
  unsigned seed = 1;
  for (const auto& [rows, cols] : kShapes) {
    SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(cols));
    const Grid g = random_terrain(rows, cols, seed++);
    const Grid mine = numeric::gaussian_filter(g, 1.0, 4.0);
    const Grid ref = scipy("gaussian", g, rows, cols);
    for (size_t i = 0; i < g.size(); ++i) ASSERT_NEAR(mine.data()[i], ref.data()[i], 1e-9) << i;
  }
}

TEST(NdimageReference, CubicZoomByThreeMatchesScipy) {
  // Starting at 100 keeps these grids different from the Gaussian test's, which use seeds 1 to 8.
  unsigned seed = 100;
  for (const auto& [rows, cols] : kShapes) {
    SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(cols));
    const Grid g = random_terrain(rows, cols, seed++);
    const Grid mine = numeric::zoom_cubic(g, 3);
    ASSERT_EQ(mine.rows(), 3 * rows);
    ASSERT_EQ(mine.cols(), 3 * cols);
    const Grid ref = scipy("zoom", g, 3 * rows, 3 * cols);
    // Required: 1e-7 five cells or more from the edges, 1e-4 everywhere; the
    // spline is exact, so 1e-7 holds everywhere.
    for (size_t i = 0; i < mine.size(); ++i) ASSERT_NEAR(mine.data()[i], ref.data()[i], 1e-7) << i;
    // The corners of the output are the corners of the input.
    EXPECT_NEAR(mine(0, 0), g(0, 0), 1e-9);
    EXPECT_NEAR(mine(3 * rows - 1, 3 * cols - 1), g(rows - 1, cols - 1), 1e-9);
  }
}

TEST(NdimageReference, SourcePositionsRunFromFirstToLastCell) {
  EXPECT_EQ(numeric::zoom_source_position(0, 20, 60), 0.0);
  EXPECT_NEAR(numeric::zoom_source_position(59, 20, 60), 19.0, 1e-12);
  // Cell i of 60 maps to i * (20 - 1) / (60 - 1), so cell 30 falls near 9.66.
  EXPECT_NEAR(numeric::zoom_source_position(30, 20, 60), 30.0 * 19 / 59, 1e-12);
  // A one-cell axis has nowhere else to sample.
  EXPECT_EQ(numeric::zoom_source_position(2, 1, 3), 0.0);
}

TEST(NdimageReference, GaussianKernel) {
  EXPECT_EQ(numeric::gaussian_radius(1.0, 4.0), 4);
  const auto w = numeric::gaussian_kernel(1.0, 4);
  ASSERT_EQ(w.size(), 9u);
  double sum = 0;
  for (double v : w) sum += v;
  EXPECT_NEAR(sum, 1.0, 1e-15);
  // Centre against its neighbour at sigma 1: exp(0) / exp(-0.5); the normalising factor cancels.
  EXPECT_NEAR(w[4] / w[5], std::exp(0.5), 1e-12);
  EXPECT_EQ(w[0], w[8]);
}

}  // namespace
}  // namespace rc::test

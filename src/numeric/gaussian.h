// Gaussian smoothing of a grid.
//
// The filter is separable: a one-dimensional kernel is applied along the rows
// axis, then along the columns axis. At the edges the grid is reflected with
// its edge cell repeated (d c b a | a b c d), which for a grid narrower than
// the kernel keeps reflecting back and forth. The values are those of
// scipy.ndimage.gaussian_filter with mode "reflect".
#pragma once

#include <vector>

#include "numeric/grid.h"

namespace rc::numeric {

// The normalised kernel exp(-x^2 / (2 sigma^2)) for x = -radius..radius.
std::vector<double> gaussian_kernel(double sigma, int radius);

// The kernel radius for a standard deviation cut at truncate deviations:
// the whole part of truncate * sigma + 0.5.
int gaussian_radius(double sigma, double truncate);

// Smooths the grid with standard deviation sigma (in cells, both axes) and a
// kernel cut at truncate standard deviations. sigma must be positive.
Grid gaussian_filter(const Grid& in, double sigma, double truncate = 4.0);

}  // namespace rc::numeric

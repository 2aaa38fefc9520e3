#include "numeric/gaussian.h"

#include <cmath>
#include <stdexcept>

namespace rc::numeric {

std::vector<double> gaussian_kernel(double sigma, int radius) {
  std::vector<double> w(static_cast<size_t>(2 * radius + 1));
  const double k = -0.5 / (sigma * sigma);
  double sum = 0;
  for (int x = -radius; x <= radius; ++x) {
    const double v = std::exp(k * static_cast<double>(x) * static_cast<double>(x));
    w[static_cast<size_t>(x + radius)] = v;
    sum += v;
  }
  for (double& v : w) v /= sum;
  return w;
}

int gaussian_radius(double sigma, double truncate) { return static_cast<int>(truncate * sigma + 0.5); }

namespace {

// Index of position i (which may lie outside [0, n)) on a line of n cells
// reflected about its edges: -1 reads cell 0, -2 cell 1, n reads cell n - 1.
size_t reflect_index(long i, long n) {
  const long period = 2 * n;
  long j = i % period;
  if (j < 0) j += period;
  if (j >= n) j = period - 1 - j;
  return static_cast<size_t>(j);
}

}  // namespace

Grid gaussian_filter(const Grid& in, double sigma, double truncate) {
  if (!(sigma > 0) || !std::isfinite(sigma)) throw std::invalid_argument("gaussian_filter: sigma must be positive");
  const int radius = gaussian_radius(sigma, truncate);
  const std::vector<double> w = gaussian_kernel(sigma, radius);
  const double* wc = w.data() + radius;  // wc[-radius..radius]
  const long rows = static_cast<long>(in.rows());
  const long cols = static_cast<long>(in.cols());
  if (rows == 0 || cols == 0) return in;

  // Along the rows axis: each output row is a weighted sum of whole input
  // rows, so the inner loop runs over contiguous memory.
  Grid mid(in.rows(), in.cols());
  for (long r = 0; r < rows; ++r) {
    double* out = mid.row(static_cast<size_t>(r));
    const double* centre = in.row(static_cast<size_t>(r));
    for (long c = 0; c < cols; ++c) out[c] = centre[c] * wc[0];
    for (int j = 1; j <= radius; ++j) {
      const double* lo = in.row(reflect_index(r - j, rows));
      const double* hi = in.row(reflect_index(r + j, rows));
      const double wj = wc[j];
      for (long c = 0; c < cols; ++c) out[c] += (lo[c] + hi[c]) * wj;
    }
  }

  // Along the columns axis: each row is extended by reflection into a buffer.
  Grid out(in.rows(), in.cols());
  std::vector<double> line(static_cast<size_t>(cols + 2 * radius));
  for (long r = 0; r < rows; ++r) {
    const double* src = mid.row(static_cast<size_t>(r));
    for (long k = 0; k < cols + 2 * radius; ++k) line[static_cast<size_t>(k)] = src[reflect_index(k - radius, cols)];
    const double* l = line.data() + radius;
    double* dst = out.row(static_cast<size_t>(r));
    for (long c = 0; c < cols; ++c) {
      double acc = l[c] * wc[0];
      for (int j = 1; j <= radius; ++j) acc += (l[c - j] + l[c + j]) * wc[j];
      dst[c] = acc;
    }
  }
  return out;
}

}  // namespace rc::numeric

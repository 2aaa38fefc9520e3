#include "numeric/zoom.h"

#include <array>
#include <cmath>
#include <stdexcept>

namespace rc::numeric {

namespace {

const double kPole = std::sqrt(3.0) - 2.0;  // the cubic B-spline's pole

// Causal initial value for a mirror-extended line: the infinite sum over the
// mirrored signal, folded into one pass over the line.
double causal_init(const double* c, size_t n, double z) {
  const double zn1 = std::pow(z, static_cast<double>(n - 1));
  double c0 = c[0] + zn1 * c[n - 1];
  double zi = z;
  for (size_t i = 1; i + 1 < n; ++i) {
    c0 += zi * (c[i] + zn1 * c[n - 1 - i]);
    zi *= z;
  }
  return c0 / (1.0 - zn1 * zn1);
}

void prefilter_line(double* c, size_t n) {
  if (n < 2) return;
  const double z = kPole;
  const double gain = (1.0 - z) * (1.0 - 1.0 / z);
  for (size_t i = 0; i < n; ++i) c[i] *= gain;
  c[0] = causal_init(c, n, z);
  for (size_t i = 1; i < n; ++i) c[i] += z * c[i - 1];
  c[n - 1] = (z * c[n - 2] + c[n - 1]) * z / (z * z - 1.0);
  for (size_t i = n - 1; i-- > 0;) c[i] = z * (c[i + 1] - c[i]);
}

// Index of position i on a line of n cells mirrored about its edge cells.
size_t mirror_index(long i, long n) {
  if (n == 1) return 0;
  const long period = 2 * n - 2;
  long j = i < 0 ? -i : i;
  j %= period;
  if (j >= n) j = period - j;
  return static_cast<size_t>(j);
}

// For one axis: the four coefficient indices and weights of each output.
struct Taps {
  std::vector<std::array<size_t, 4>> index;
  std::vector<std::array<double, 4>> weight;
};

Taps make_taps(size_t n, size_t m) {
  Taps t;
  t.index.resize(m);
  t.weight.resize(m);
  for (size_t i = 0; i < m; ++i) {
    const double x = zoom_source_position(i, n, m);
    const double f = std::floor(x);
    const double u = x - f;
    const double v = 1.0 - u;
    const double u2 = u * u, u3 = u2 * u;
    t.weight[i] = {v * v * v / 6.0, (4.0 - 6.0 * u2 + 3.0 * u3) / 6.0,
                   (1.0 + 3.0 * u + 3.0 * u2 - 3.0 * u3) / 6.0, u3 / 6.0};
    const long base = static_cast<long>(f) - 1;
    for (int k = 0; k < 4; ++k) t.index[i][k] = mirror_index(base + k, static_cast<long>(n));
  }
  return t;
}

}  // namespace

void cubic_spline_prefilter(std::vector<double>& line) { prefilter_line(line.data(), line.size()); }

double zoom_source_position(size_t i, size_t n, size_t m) {
  if (m < 2) return 0.0;
  const double step = static_cast<double>(n - 1) / static_cast<double>(m - 1);
  return static_cast<double>(i) * step;
}

Grid zoom_cubic(const Grid& in, size_t out_rows, size_t out_cols) {
  if (out_rows == 0 || out_cols == 0) throw std::invalid_argument("zoom_cubic: empty output");
  const size_t rows = in.rows(), cols = in.cols();
  if (rows == 0 || cols == 0) throw std::invalid_argument("zoom_cubic: empty input");

  // Coefficients: prefilter every column, then every row.
  Grid coef = in;
  std::vector<double> col(rows);
  for (size_t c = 0; c < cols; ++c) {
    for (size_t r = 0; r < rows; ++r) col[r] = coef(r, c);
    prefilter_line(col.data(), rows);
    for (size_t r = 0; r < rows; ++r) coef(r, c) = col[r];
  }
  for (size_t r = 0; r < rows; ++r) prefilter_line(coef.row(r), cols);

  // The tensor-product spline evaluated separably: first along the rows axis
  // (whole rows at a time), then along each row.
  const Taps tr = make_taps(rows, out_rows);
  const Taps tc = make_taps(cols, out_cols);
  Grid mid(out_rows, cols);
  for (size_t i = 0; i < out_rows; ++i) {
    double* dst = mid.row(i);
    const double* s0 = coef.row(tr.index[i][0]);
    const double* s1 = coef.row(tr.index[i][1]);
    const double* s2 = coef.row(tr.index[i][2]);
    const double* s3 = coef.row(tr.index[i][3]);
    const auto& w = tr.weight[i];
    for (size_t c = 0; c < cols; ++c) dst[c] = w[0] * s0[c] + w[1] * s1[c] + w[2] * s2[c] + w[3] * s3[c];
  }
  Grid out(out_rows, out_cols);
  for (size_t i = 0; i < out_rows; ++i) {
    const double* src = mid.row(i);
    double* dst = out.row(i);
    for (size_t j = 0; j < out_cols; ++j) {
      const auto& ix = tc.index[j];
      const auto& w = tc.weight[j];
      dst[j] = w[0] * src[ix[0]] + w[1] * src[ix[1]] + w[2] * src[ix[2]] + w[3] * src[ix[3]];
    }
  }
  return out;
}

Grid zoom_cubic(const Grid& in, int factor) {
  if (factor < 1) throw std::invalid_argument("zoom_cubic: factor must be at least 1");
  const size_t f = static_cast<size_t>(factor);
  return zoom_cubic(in, in.rows() * f, in.cols() * f);
}

}  // namespace rc::numeric

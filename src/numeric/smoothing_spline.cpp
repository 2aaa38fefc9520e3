#include "numeric/smoothing_spline.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "numeric/numeric_error.h"

namespace rc::numeric {

namespace {

constexpr int kK = SplineCurve3::kDegree;  // degree
constexpr int kK1 = kK + 1;                // order: B-splines non-zero at a point
constexpr int kK2 = kK + 2;                // band width once the jump rows join
constexpr int kDims = 3;
constexpr int kNmin = 2 * kK1;             // knots of the single polynomial piece
constexpr double kTolerance = 0.001;       // relative tolerance on F = s
constexpr int kMaxIterations = 20;         // iterations on the smoothing parameter
// Steps of the search for a bracket of the root of F(p) = s.
constexpr double kCon1 = 0.1;
constexpr double kCon9 = 0.9;
constexpr double kCon4 = 0.04;

// A plane rotation that annihilates `piv` against the diagonal element `diag`,
// which becomes the rotated diagonal.
struct Rotation {
  double cos;
  double sin;
};

Rotation givens(double piv, double& diag) {
  const double store = std::abs(piv);
  double dd;
  if (store >= diag) {
    const double r = diag / piv;
    dd = store * std::sqrt(1.0 + r * r);
  } else {
    const double r = piv / diag;
    dd = diag * std::sqrt(1.0 + r * r);
  }
  const Rotation rot{diag / dd, piv / dd};
  diag = dd;
  return rot;
}

// Applies the rotation to the pair (row value a, triangle value b).
inline void rotate(const Rotation& r, double& a, double& b) {
  const double a0 = a;
  const double b0 = b;
  b = r.cos * b0 + r.sin * a0;
  a = r.cos * a0 - r.sin * b0;
}

// The kK1 B-splines that are non-zero at x, with t[l] <= x < t[l + 1]
// (de Boor and Cox's recurrence).
void bspline_values(const double* t, int l, double x, double h[kK1]) {
  double hh[kK];
  h[0] = 1.0;
  for (int j = 1; j <= kK; ++j) {
    for (int i = 0; i < j; ++i) hh[i] = h[i];
    h[0] = 0.0;
    for (int i = 0; i < j; ++i) {
      const int li = l + i + 1;
      const int lj = li - j;
      if (t[li] == t[lj]) {
        h[i + 1] = 0.0;
        continue;
      }
      const double f = hh[i] / (t[li] - t[lj]);
      h[i] += f * (t[li] - x);
      h[i + 1] = f * (x - t[lj]);
    }
  }
}

// Solves the upper triangular band system a c = z of order n; row i of a
// holds a(i, i) .. a(i, i + width - 1).
void back_substitute(const std::vector<double>& a, int width, const double* z, int n, double* c) {
  c[n - 1] = z[n - 1] / a[static_cast<size_t>(n - 1) * width];
  for (int i = n - 2; i >= 0; --i) {
    double store = z[i];
    const int count = std::min(width - 1, n - 1 - i);
    const double* row = &a[static_cast<size_t>(i) * width];
    for (int l = 1; l <= count; ++l) store -= c[i + l] * row[l];
    c[i] = store / row[0];
  }
}

// The value p at which the rational function r(p) = (u p + v) / (p + w)
// through (p1, f1), (p2, f2), (p3, f3) is zero; p3 < 0 stands for p3 = ∞.
// Then narrows the bracket: (p2, f2) replaces the end whose f has its sign.
double rational_root(double& p1, double& f1, double p2, double f2, double& p3, double& f3) {
  double p;
  if (p3 > 0.0) {
    const double h1 = f1 * (f2 - f3);
    const double h2 = f2 * (f3 - f1);
    const double h3 = f3 * (f1 - f2);
    p = -(p1 * p2 * h3 + p2 * p3 * h1 + p3 * p1 * h2) / (p1 * h1 + p2 * h2 + p3 * h3);
  } else {
    p = (p1 * (f1 - f3) * f2 - p2 * (f2 - f3) * f1) / ((f1 - f2) * f3);
  }
  if (f2 < 0.0) {
    p3 = p2;
    f3 = f2;
  } else {
    p1 = p2;
    f1 = f2;
  }
  return p;
}

class ParametricFit {
 public:
  ParametricFit(std::span<const geo::XYZ> points, double s) : m_(static_cast<int>(points.size())), s_(s) {
    for (auto& xd : x_) xd.resize(static_cast<size_t>(m_));
    for (int i = 0; i < m_; ++i) {
      x_[0][static_cast<size_t>(i)] = points[static_cast<size_t>(i)].x;
      x_[1][static_cast<size_t>(i)] = points[static_cast<size_t>(i)].y;
      x_[2][static_cast<size_t>(i)] = points[static_cast<size_t>(i)].z;
    }
    chord_parameters();
    nmax_ = m_ + kK1;
    t_.assign(static_cast<size_t>(nmax_), 0.0);
    fpint_.assign(static_cast<size_t>(nmax_), 0.0);
    nrdata_.assign(static_cast<size_t>(nmax_), 0);
    a_.assign(static_cast<size_t>(nmax_) * kK1, 0.0);
    for (int d = 0; d < kDims; ++d) {
      z_[d].assign(static_cast<size_t>(nmax_), 0.0);
      c_[d].assign(static_cast<size_t>(nmax_), 0.0);
    }
    q_.assign(static_cast<size_t>(m_) * kK1, 0.0);
  }

  SmoothingSplineFit run() {
    SplineFitEnd end = choose_knots();
    if (end == SplineFitEnd::tolerance_met && needs_smoothing_) end = smooth();
    SmoothingSplineFit out;
    out.curve.knots.assign(t_.begin(), t_.begin() + n_);
    for (int d = 0; d < kDims; ++d) out.curve.coefs[d].assign(c_[d].begin(), c_[d].begin() + (n_ - kK1));
    out.u = u_;
    out.residual = fp_;
    out.end = end;
    return out;
  }

 private:
  int nk1() const { return n_ - kK1; }

  void chord_parameters() {
    u_.assign(static_cast<size_t>(m_), 0.0);
    double v = 0.0;
    for (int i = 1; i < m_; ++i) {
      const size_t j = static_cast<size_t>(i);
      const double dx = x_[0][j] - x_[0][j - 1];
      const double dy = x_[1][j] - x_[1][j - 1];
      const double dz = x_[2][j] - x_[2][j - 1];
      v += std::sqrt(dx * dx + dy * dy + dz * dz);
      u_[j] = v;
    }
    for (int i = 1; i < m_; ++i) {
      u_[static_cast<size_t>(i)] /= v;
      if (!(u_[static_cast<size_t>(i)] > u_[static_cast<size_t>(i - 1)])) {
        throw NumericError("Hai điểm liên tiếp trùng nhau (điểm " + std::to_string(i) + " và " +
                           std::to_string(i + 1) + "): không làm trơn được đường.");
      }
    }
  }

  // Phase 1: knots are added until the least-squares spline's residual falls
  // below s. Returns tolerance_met with needs_smoothing_ set when phase 2
  // must follow, or the end reached here.
  SplineFitEnd choose_knots() {
    const double acc = kTolerance * s_;
    n_ = kNmin;
    double fpold = 0.0;
    int nplus = 0;
    nrdata_[0] = m_ - 2;
    for (int iter = 0; iter < m_; ++iter) {
      const bool polynomial = n_ == kNmin;
      set_end_knots();
      least_squares();
      if (polynomial) fp0_ = fp_;
      const double fpms = fp_ - s_;
      if (std::abs(fpms) < acc) return polynomial ? SplineFitEnd::polynomial : SplineFitEnd::tolerance_met;
      if (fpms < 0.0) {
        if (polynomial) return SplineFitEnd::polynomial;
        needs_smoothing_ = true;
        return SplineFitEnd::tolerance_met;
      }
      if (n_ == nmax_) return SplineFitEnd::interpolating;
      if (polynomial) {
        nplus = 1;
      } else {
        // As many new knots as the last step's fall in F suggests, at least
        // half and at most twice as many as last time.
        int npl1 = nplus * 2;
        if (fpold - fp_ > acc) npl1 = static_cast<int>(nplus * fpms / (fpold - fp_));
        nplus = std::min(nplus * 2, std::max({npl1, nplus / 2, 1}));
      }
      fpold = fp_;
      residual_per_interval();
      for (int l = 0; l < nplus; ++l) {
        add_knot();
        if (n_ == nmax_) {
          interpolation_knots();
          break;
        }
      }
    }
    // Each pass adds a knot, so nmax is reached long before m passes.
    needs_smoothing_ = fp_ < s_;
    return needs_smoothing_ ? SplineFitEnd::tolerance_met : SplineFitEnd::interpolating;
  }

  void set_end_knots() {
    for (int j = 0; j < kK1; ++j) {
      t_[static_cast<size_t>(j)] = 0.0;
      t_[static_cast<size_t>(n_ - 1 - j)] = 1.0;
    }
  }

  // The interior knots of the interpolating spline: at the data parameters
  // u[2] .. u[m - 3].
  void interpolation_knots() {
    for (int l = 0; l < m_ - kK1; ++l) t_[static_cast<size_t>(kK1 + l)] = u_[static_cast<size_t>(2 + l)];
  }

  // The least-squares spline on the current knots: the observation matrix is
  // reduced row by row to upper triangular band form by Givens rotations;
  // fp_ is its residual. Keeps the B-spline values of each point in q_.
  void least_squares() {
    const int nk = nk1();
    std::fill(a_.begin(), a_.begin() + static_cast<std::ptrdiff_t>(nk) * kK1, 0.0);
    for (int d = 0; d < kDims; ++d) std::fill(z_[d].begin(), z_[d].begin() + nk, 0.0);
    fp_ = 0.0;
    int l = kK1 - 1;  // t[l] <= u < t[l + 1]
    for (int it = 0; it < m_; ++it) {
      const double ui = u_[static_cast<size_t>(it)];
      while (!(ui < t_[static_cast<size_t>(l + 1)] || l == nk - 1)) ++l;
      double h[kK1];
      bspline_values(t_.data(), l, ui, h);
      std::copy(h, h + kK1, &q_[static_cast<size_t>(it) * kK1]);
      double xi[kDims];
      for (int d = 0; d < kDims; ++d) xi[d] = x_[d][static_cast<size_t>(it)];
      int j = l - kK1;
      for (int i = 0; i < kK1; ++i) {
        ++j;
        const double piv = h[i];
        if (piv == 0.0) continue;
        double* row = &a_[static_cast<size_t>(j) * kK1];
        const Rotation rot = givens(piv, row[0]);
        for (int d = 0; d < kDims; ++d) rotate(rot, xi[d], z_[d][static_cast<size_t>(j)]);
        if (i == kK) break;
        for (int i1 = i + 1; i1 < kK1; ++i1) rotate(rot, h[i1], row[i1 - i]);
      }
      for (int d = 0; d < kDims; ++d) fp_ += xi[d] * xi[d];
    }
    for (int d = 0; d < kDims; ++d) back_substitute(a_, kK1, z_[d].data(), nk, c_[d].data());
  }

  // Squared distance of point it to the curve of the coefficients c, whose
  // first non-zero B-spline at the point has index l0.
  double point_residual(int it, int l0, const std::array<std::vector<double>, kDims>& c) const {
    const double* q = &q_[static_cast<size_t>(it) * kK1];
    double term = 0.0;
    for (int d = 0; d < kDims; ++d) {
      double v = 0.0;
      for (int j = 0; j < kK1; ++j) v += c[d][static_cast<size_t>(l0 + j)] * q[j];
      const double e = v - x_[d][static_cast<size_t>(it)];
      term += e * e;
    }
    return term;
  }

  // The residual of each knot interval; a point on a knot gives half of its
  // share to each side.
  void residual_per_interval() {
    const int nk = nk1();
    const int nrint = n_ - kNmin + 1;
    double fpart = 0.0;
    int i = 0;
    int l = kK2 - 1;  // the next interior knot
    for (int it = 0; it < m_; ++it) {
      bool new_interval = false;
      if (u_[static_cast<size_t>(it)] >= t_[static_cast<size_t>(l)] && l < nk) {
        new_interval = true;
        ++l;
      }
      const double term = point_residual(it, l - kK2 + 1, c_);
      fpart += term;
      if (new_interval) {
        const double store = term * 0.5;
        fpint_[static_cast<size_t>(i)] = fpart - store;
        ++i;
        fpart = store;
      }
    }
    fpint_[static_cast<size_t>(nrint - 1)] = fpart;
  }

  // Adds one knot at the middle data point of the interval with the largest
  // residual among those that hold data points strictly inside.
  void add_knot() {
    const int nrint = n_ - kNmin + 1;
    double fpmax = 0.0;
    int number = -1;
    int maxpt = 0;
    int maxbeg = 0;
    int jbegin = 0;  // index of the data point on the interval's left knot
    for (int j = 0; j < nrint; ++j) {
      const int jpoint = nrdata_[static_cast<size_t>(j)];
      if (!(fpmax >= fpint_[static_cast<size_t>(j)] || jpoint == 0)) {
        fpmax = fpint_[static_cast<size_t>(j)];
        number = j;
        maxpt = jpoint;
        maxbeg = jbegin;
      }
      jbegin += jpoint + 1;
    }
    if (number < 0) throw NumericError("Không thêm được nút cho đường cong làm trơn.");
    const int ihalf = maxpt / 2 + 1;
    const int nrx = maxbeg + ihalf;
    const int next = number + 1;
    for (int jj = nrint - 1; jj >= next; --jj) {
      fpint_[static_cast<size_t>(jj + 1)] = fpint_[static_cast<size_t>(jj)];
      nrdata_[static_cast<size_t>(jj + 1)] = nrdata_[static_cast<size_t>(jj)];
      t_[static_cast<size_t>(jj + kK + 1)] = t_[static_cast<size_t>(jj + kK)];
    }
    nrdata_[static_cast<size_t>(number)] = ihalf - 1;
    nrdata_[static_cast<size_t>(next)] = maxpt - ihalf;
    fpint_[static_cast<size_t>(number)] = fpmax * (ihalf - 1) / maxpt;
    fpint_[static_cast<size_t>(next)] = fpmax * (maxpt - ihalf) / maxpt;
    t_[static_cast<size_t>(next + kK)] = u_[static_cast<size_t>(nrx)];
    ++n_;
  }

  // Rows of the jumps of the third derivative of the B-splines at the
  // interior knots, scaled by the mean interval length to the third power.
  std::vector<double> derivative_jumps() const {
    const int nk = nk1();
    const int nrint = nk - kK;
    const double fac = nrint / (t_[static_cast<size_t>(nk)] - t_[static_cast<size_t>(kK1 - 1)]);
    std::vector<double> b(static_cast<size_t>(n_ - kNmin) * kK2);
    auto t = [&](int i) { return t_[static_cast<size_t>(i - 1)]; };  // knots counted from 1
    for (int l = kK2; l <= nk; ++l) {
      const int row = l - kK2;
      double h[2 * kK1];
      for (int j = 1; j <= kK1; ++j) {
        h[j - 1] = t(l) - t(l + j - kK2);
        h[j + kK1 - 1] = t(l) - t(l + j);
      }
      int lp = l - kK1;
      for (int j = 1; j <= kK2; ++j) {
        int jk = j;
        double prod = h[j - 1];
        for (int i = 1; i <= kK; ++i) {
          ++jk;
          prod = prod * h[jk - 1] * fac;
        }
        b[static_cast<size_t>(row) * kK2 + static_cast<size_t>(j - 1)] = (t(lp + kK1) - t(lp)) / prod;
        ++lp;
      }
    }
    return b;
  }

  // Phase 2: the smoothing spline on the chosen knots. For a smoothing
  // parameter p the jump rows, weighted 1/p, are rotated into the
  // triangularised least-squares system; p is sought so that F(p) = s.
  SplineFitEnd smooth() {
    const double acc = kTolerance * s_;
    const int nk = nk1();
    const int n8 = n_ - kNmin;
    const std::vector<double> b = derivative_jumps();
    double p1 = 0.0;
    double f1 = fp0_ - s_;
    double p3 = -1.0;
    double f3 = fp_ - s_;
    double p = 0.0;
    for (int i = 0; i < nk; ++i) p += a_[static_cast<size_t>(i) * kK1];
    p = nk / p;
    bool ich1 = false;
    bool ich3 = false;
    std::vector<double> g(static_cast<size_t>(nk) * kK2);
    std::array<std::vector<double>, kDims> rhs;
    for (int iter = 1; iter <= kMaxIterations; ++iter) {
      const double pinv = 1.0 / p;
      for (int d = 0; d < kDims; ++d) rhs[d].assign(z_[d].begin(), z_[d].begin() + nk);
      for (int i = 0; i < nk; ++i) {
        for (int j = 0; j < kK1; ++j) g[static_cast<size_t>(i) * kK2 + j] = a_[static_cast<size_t>(i) * kK1 + j];
        g[static_cast<size_t>(i) * kK2 + kK1] = 0.0;
      }
      for (int it = 0; it < n8; ++it) {
        double h[kK2];
        for (int i = 0; i < kK2; ++i) h[i] = b[static_cast<size_t>(it) * kK2 + i] * pinv;
        double xi[kDims] = {0.0, 0.0, 0.0};
        for (int j = it; j < nk; ++j) {
          double* row = &g[static_cast<size_t>(j) * kK2];
          const Rotation rot = givens(h[0], row[0]);
          for (int d = 0; d < kDims; ++d) rotate(rot, xi[d], rhs[d][static_cast<size_t>(j)]);
          if (j == nk - 1) break;
          const int i2 = j >= n8 ? nk - 1 - j : kK1;
          for (int i = 0; i < i2; ++i) {
            rotate(rot, h[i + 1], row[i + 1]);
            h[i] = h[i + 1];
          }
          h[i2] = 0.0;
        }
      }
      for (int d = 0; d < kDims; ++d) back_substitute(g, kK2, rhs[d].data(), nk, c_[d].data());
      fp_ = smoothing_residual();
      const double fpms = fp_ - s_;
      if (std::abs(fpms) < acc) return SplineFitEnd::tolerance_met;
      if (iter == kMaxIterations) return SplineFitEnd::iteration_limit;
      const double p2 = p;
      const double f2 = fpms;
      if (!ich3) {
        if (f2 - f3 <= acc) {
          // p was chosen too large: F is still below s.
          p3 = p2;
          f3 = f2;
          p = p * kCon4;
          if (p <= p1) p = p1 * kCon9 + p2 * kCon1;
          continue;
        }
        if (f2 < 0.0) ich3 = true;
      }
      if (!ich1) {
        if (f1 - f2 <= acc) {
          // p was chosen too small: F is still above s.
          p1 = p2;
          f1 = f2;
          p = p / kCon4;
          if (p3 < 0.0) continue;
          if (p >= p3) p = p2 * kCon1 + p3 * kCon9;
          continue;
        }
        if (f2 > 0.0) ich1 = true;
      }
      if (f2 >= f1 || f2 <= f3) return SplineFitEnd::not_monotone;
      p = rational_root(p1, f1, p2, f2, p3, f3);
    }
    return SplineFitEnd::iteration_limit;
  }

  double smoothing_residual() const {
    const int nk = nk1();
    double fp = 0.0;
    int l = kK2 - 1;
    for (int it = 0; it < m_; ++it) {
      if (u_[static_cast<size_t>(it)] >= t_[static_cast<size_t>(l)] && l < nk) ++l;
      fp += point_residual(it, l - kK2 + 1, c_);
    }
    return fp;
  }

  int m_;
  double s_;
  int n_ = 0;
  int nmax_ = 0;
  bool needs_smoothing_ = false;
  double fp_ = 0.0;
  double fp0_ = 0.0;
  std::array<std::vector<double>, kDims> x_;
  std::vector<double> u_;
  std::vector<double> t_;
  std::vector<double> fpint_;
  std::vector<int> nrdata_;
  std::vector<double> a_;
  std::array<std::vector<double>, kDims> z_;
  std::array<std::vector<double>, kDims> c_;
  std::vector<double> q_;
};

}  // namespace

geo::XYZ SplineCurve3::at(double u) const {
  const int n = static_cast<int>(knots.size());
  const int nk1 = n - kK1;
  // The interval t[l] <= u < t[l + 1] among l = kK .. nk1 - 1; the last one
  // also takes u = 1 and beyond, the first u below 0.
  const auto it = std::upper_bound(knots.begin() + kK1, knots.begin() + nk1, u);
  const int l = static_cast<int>(it - knots.begin()) - 1;
  double h[kK1];
  bspline_values(knots.data(), l, u, h);
  double v[kDims];
  for (int d = 0; d < kDims; ++d) {
    double sp = 0.0;
    for (int j = 0; j < kK1; ++j) sp += coefs[d][static_cast<size_t>(l - kK + j)] * h[j];
    v[d] = sp;
  }
  return {v[0], v[1], v[2]};
}

std::vector<geo::XYZ> SplineCurve3::at(std::span<const double> us) const {
  std::vector<geo::XYZ> out;
  out.reserve(us.size());
  for (double u : us) out.push_back(at(u));
  return out;
}

SmoothingSplineFit fit_smoothing_spline(std::span<const geo::XYZ> points, double s) {
  if (points.size() < static_cast<size_t>(kK1)) {
    throw NumericError("Cần ít nhất 4 điểm để làm trơn đường bằng spline bậc 3 (có " +
                       std::to_string(points.size()) + " điểm).");
  }
  if (!(s >= 0.0) || !std::isfinite(s)) throw NumericError("Hệ số làm trơn phải là một số không âm.");
  for (size_t i = 0; i < points.size(); ++i) {
    const geo::XYZ& p = points[i];
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
      throw NumericError("Điểm " + std::to_string(i + 1) + " của đường có tọa độ không hợp lệ.");
    }
  }
  return ParametricFit(points, s).run();
}

std::vector<double> even_parameters(std::size_t count) {
  std::vector<double> u(count);
  if (count == 1) u[0] = 0.0;
  for (std::size_t j = 0; j < count && count > 1; ++j) {
    u[j] = static_cast<double>(j) / static_cast<double>(count - 1);
  }
  return u;
}

}  // namespace rc::numeric

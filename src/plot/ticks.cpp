#include "plot/ticks.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/numtext.h"
#include "plot/canvas.h"

namespace rc::plot {

namespace {

// Tick positions closer than this share of a step to the range's ends count
// as inside it, so that rounding in the range never drops an end tick.
constexpr double kEdgeTolerance = 1e-9;
// More ticks than this on one axis cannot be meant.
constexpr double kMaxTicks = 1e5;

void check_range(const Range& r) {
  if (!std::isfinite(r.lo) || !std::isfinite(r.hi) || !(r.lo < r.hi)) {
    throw PlotError("Khoảng trục không hợp lệ: " + base::format_real(r.lo) + " đến " + base::format_real(r.hi) + ".");
  }
}

// Multiples k * step inside r, k not a multiple of skip_every (0: none
// skipped).
std::vector<double> multiples_in(const Range& r, double step, long skip_every) {
  const double k0 = std::ceil(r.lo / step - kEdgeTolerance);
  const double k1 = std::floor(r.hi / step + kEdgeTolerance);
  std::vector<double> out;
  if (!(k1 - k0 < kMaxTicks)) return out;
  // Counted, not stepped: far from 0 (heights of 1e17) k + 1 rounds back to
  // k, and a loop on k would never end. Such multiples repeat; each is kept
  // once.
  const auto count = static_cast<long>(k1 - k0) + 1;
  for (long i = 0; i < count; ++i) {
    const double k = k0 + static_cast<double>(i);
    if (skip_every > 0 && std::fmod(k, static_cast<double>(skip_every)) == 0) continue;
    // 0 rather than -0, so no label reads "-0".
    const double v = k * step;
    if (!out.empty() && v <= out.back()) continue;
    out.push_back(v == 0 ? 0.0 : v);
  }
  return out;
}

}  // namespace

Range data_range(std::span<const std::span<const double>> values, double margin) {
  if (!(margin >= 0) || !std::isfinite(margin)) {
    throw PlotError("Lề trục không hợp lệ: " + base::format_real(margin) + ".");
  }
  double lo = std::numeric_limits<double>::infinity();
  double hi = -lo;
  for (const auto& list : values) {
    for (double v : list) {
      if (!std::isfinite(v)) continue;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  }
  if (lo > hi) return {0, 1};
  if (lo == hi) {
    const double half = lo == 0 ? 1.0 : std::abs(lo) * 0.05;
    lo -= half;
    hi += half;
  }
  const double pad = (hi - lo) * margin;
  return {lo - pad, hi + pad};
}

std::vector<std::string> Ticks::labels() const {
  std::vector<std::string> out;
  out.reserve(major.size());
  for (double v : major) out.push_back(tick_label(v, decimals));
  return out;
}

Ticks nice_ticks(const Range& r, int max_intervals) {
  check_range(r);
  const int n = std::max(1, max_intervals);
  const double raw = r.span() / n;
  int exponent = static_cast<int>(std::floor(std::log10(raw)));
  double mantissa = 0;
  double step = 0;
  // The smallest nice step at least raw: try this decade, then the next.
  for (int decade = 0; decade < 2 && mantissa == 0; ++decade, ++exponent) {
    const double scale = std::pow(10.0, exponent);
    for (double m : {1.0, 2.0, 2.5, 5.0}) {
      if (m * scale >= raw * (1 - 1e-12)) {
        mantissa = m;
        step = m * scale;
        break;
      }
    }
    if (mantissa != 0) break;
  }
  Ticks t;
  t.step = step;
  t.decimals = std::max(0, -exponent + (mantissa == 2.5 ? 1 : 0));
  t.major = multiples_in(r, step, 0);
  const long divisions = mantissa == 2.0 ? 4 : 5;
  t.minor = multiples_in(r, step / static_cast<double>(divisions), divisions);
  return t;
}

std::string tick_label(double v, int decimals) {
  std::string s = base::format_fixed(v, decimals);
  if (s.empty() || s[0] != '-') return s;
  // "-0.00" is a zero.
  if (s.find_first_not_of("-0.") == std::string::npos) return s.substr(1);
  return "\u2212" + s.substr(1);
}

}  // namespace rc::plot

#include "numeric/resample.h"

#include <algorithm>
#include <cmath>

#include "base/numtext.h"
#include "numeric/numeric_error.h"

namespace rc::numeric {

namespace {
// More points than this cannot be meant (a line of 50 000 km at 1 m).
constexpr double kMaxPoints = 5e7;
}  // namespace

std::vector<geo::XY> resample_line(std::span<const geo::XY> line, double step) {
  if (!(step > 0) || !std::isfinite(step)) {
    throw NumericError("Bước chia đường phải là số dương (nhận được " + base::format_real(step) + ").");
  }
  std::vector<geo::XY> out;
  if (line.empty()) return out;

  // First pass: count, so that an absurd line fails before anything is built.
  double total = 1;
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    const double len = std::hypot(line[i + 1].x - line[i].x, line[i + 1].y - line[i].y);
    // std::max keeps 1 for a NaN length (a vertex that is not a number).
    total += std::max(1.0, std::floor(len / step));
    if (!(total <= kMaxPoints)) {
      throw NumericError("Đường quá dài để chia với bước " + base::format_real(step) + " m.");
    }
  }
  out.reserve(static_cast<size_t>(total));

  for (size_t i = 0; i + 1 < line.size(); ++i) {
    const geo::XY a = line[i];
    const geo::XY b = line[i + 1];
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    const auto pieces = static_cast<size_t>(std::max(1.0, std::floor(len / step)));
    for (size_t j = 0; j < pieces; ++j) {
      const double t = static_cast<double>(j) / static_cast<double>(pieces);
      out.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
    }
  }
  out.push_back(line.back());
  return out;
}

}  // namespace rc::numeric

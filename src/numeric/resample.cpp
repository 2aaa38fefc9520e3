#include "numeric/resample.h"

#include <algorithm>
#include <cmath>

#include "base/numtext.h"
#include "numeric/numeric_error.h"

namespace rc::numeric {

namespace {
// More points than this cannot be meant (a line of 50 000 km at 1 m).
constexpr double kMaxPoints = 5e7;

// A segment's length as GEOS computes it (not hypot, whose last bit may differ).
double segment_length(geo::XY a, geo::XY b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  return std::sqrt(dx * dx + dy * dy);
}
}  // namespace

double line_length(std::span<const geo::XY> line) {
  double total = 0;
  for (size_t i = 0; i + 1 < line.size(); ++i) total += segment_length(line[i], line[i + 1]);
  return total;
}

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

std::vector<geo::XY> points_at_even_fractions(std::span<const geo::XY> line, size_t pieces) {
  if (line.empty() || pieces == 0) throw NumericError("Cần một đường có đỉnh và ít nhất một đoạn chia.");
  std::vector<double> seg(line.size() - 1);
  double total = 0;
  for (size_t i = 0; i < seg.size(); ++i) {
    seg[i] = segment_length(line[i], line[i + 1]);
    total += seg[i];
  }

  std::vector<geo::XY> out;
  out.reserve(pieces + 1);
  size_t k = 0;       // segment reached
  double before = 0;  // length of the segments before k
  for (size_t i = 0; i <= pieces; ++i) {
    const double d = static_cast<double>(i) / static_cast<double>(pieces) * total;
    if (d <= 0) {
      out.push_back(line.front());
      continue;
    }
    // The distances grow with i, so the walk goes on where it stopped.
    while (k < seg.size() && !(before + seg[k] > d)) before += seg[k++];
    if (k == seg.size()) {
      out.push_back(line.back());
      continue;
    }
    const double frac = (d - before) / seg[k];
    const geo::XY a = line[k], b = line[k + 1];
    if (frac <= 0) {
      out.push_back(a);
    } else if (frac >= 1) {
      out.push_back(b);
    } else {
      out.push_back({(b.x - a.x) * frac + a.x, (b.y - a.y) * frac + a.y});
    }
  }
  return out;
}

}  // namespace rc::numeric

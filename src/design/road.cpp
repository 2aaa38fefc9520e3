/*
 * Smooths heights and 3D points with centred moving averages, and steps outward from a pavement
 * edge until a side slope reaches the terrain. The functions are independent and keep no state.
 * Both smoothers write to a new list, so each mean is taken from the original values, not from
 * ones already smoothed.
 */
#include "design/road.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace rc::design {

namespace {

// A negative width would give empty windows: means of nothing.
void check_window(int w, const char* what) {
  if (w < 0) {
    throw std::invalid_argument(std::string("Độ rộng cửa sổ làm mượt (") + what + ") không được âm (nhận được " +
                                std::to_string(w) + ").");
  }
}

}  // namespace

std::vector<double> smooth_func(std::span<const double> data, int weight) {
  check_window(weight, "weight");
  const std::size_t n = data.size();
  const std::size_t h = static_cast<std::size_t>(weight / 2);
  std::vector<double> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    // The indices are unsigned, so i - h would wrap below zero without this test. With 5 values
    // and weight 4, h is 2: element 0 averages indices 0 to 2, element 2 all five.
    const std::size_t lo = i > h ? i - h : 0;
    const std::size_t hi = std::min(n, i + h + 1);
    double sum = 0;
    for (std::size_t j = lo; j < hi; ++j) sum += data[j];
    out[i] = sum / static_cast<double>(hi - lo);
  }
  return out;
}

geo::XYZ find_daylight(geo::XYZ start, geo::XY vec, double m, const numeric::HeightLookup& terrain) {
  // 1.0 to 38.5 in steps of 1.5: 26 distances, all exact in binary.
  for (int k = 0; k < 26; ++k) {
    const double step = 1.0 + 1.5 * k;
    const double tx = start.x + vec.x * step;
    const double ty = start.y + vec.y * step;
    const double tz_terrain = terrain.height_at({tx, ty});
    // With m = 0.75 the first step rises 1.33, so a start at 10 reaches terrain at 11 at once; the
    // point returned takes the terrain's 11, not the slope's 11.33.
    if (start.z + step / m >= tz_terrain) return {tx, ty, tz_terrain};
  }
  return {start.x + 2 * vec.x, start.y + 2 * vec.y, start.z};
}

std::vector<geo::XYZ> final_smooth_3d(std::span<const geo::XYZ> pts, int win) {
  check_window(win, "win");
  const std::size_t n = pts.size();
  // The cast relies on check_window having refused negatives, which would turn into huge sizes.
  if (n < static_cast<std::size_t>(win)) return std::vector<geo::XYZ>(pts.begin(), pts.end());
  const std::size_t h = static_cast<std::size_t>(win / 2);
  std::vector<geo::XYZ> out(n);
  for (std::size_t j = 0; j < n; ++j) {
    const std::size_t s = j > h ? j - h : 0;
    const std::size_t e = std::min(n, j + h + 1);
    double sx = 0, sy = 0, sz = 0;
    for (std::size_t i = s; i < e; ++i) {
      sx += pts[i].x;
      sy += pts[i].y;
      sz += pts[i].z;
    }
    const double cnt = static_cast<double>(e - s);
    out[j] = {sx / cnt, sy / cnt, sz / cnt};
  }
  return out;
}

}  // namespace rc::design

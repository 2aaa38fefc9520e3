/*
 * Reads heights off a triangulation of the samples near the positions when one can be had, and
 * otherwise off one of the whole set, which is also where samples that form no triangle are
 * reported.
 */
#include "numeric/line_heights.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "numeric/delaunay.h"
#include "numeric/local_delaunay.h"
#include "numeric/numeric_error.h"

namespace rc::numeric {

namespace {

std::vector<double> whole(std::span<const geo::XY> xy, std::span<const double> z, std::span<const geo::XY> at) {
  const LinearInterpolator lin(xy, z);
  if (lin.triangles().empty()) {
    throw NumericError("không dựng được lưới tam giác từ các điểm cao độ: cần ít nhất ba điểm không thẳng hàng (có " +
                       std::to_string(lin.size()) + " điểm dùng được).");
  }
  return lin.filled_at(at);
}

}  // namespace

LineHeights linear_heights_along(std::span<const geo::XY> xy, std::span<const double> z,
                                 std::span<const geo::XY> at) {
  if (xy.size() != z.size()) {
    throw NumericError("Số vị trí (" + std::to_string(xy.size()) + ") và số cao độ (" + std::to_string(z.size()) +
                       ") của các điểm mẫu không khớp.");
  }
  // The empty second member means no boxes: only the triangles at the positions have to be shown
  // to match the whole triangulation's. Sets under 4000 samples get nothing here and go straight
  // to the whole.
  if (const std::optional<LinearInterpolator> near = local_delaunay(xy, z, {at, {}})) {
    return {near->filled_at(at), near->size()};
  }
  return {whole(xy, z, at), xy.size()};
}

}  // namespace rc::numeric

/*
 * Prices moves over the terrain so that crossing contours and steep gradients cost most, then
 * turns clicked points into one smoothed track. The corridor mask and the height gradient feed a
 * graph whose arcs carry these prices; the clicks are snapped to grid nodes, searched leg by leg,
 * lifted to 3D points and smoothed. Failures of the search or the smoothing come back as text in
 * the result, while errors raised during graph building pass to the caller.
 */
#include "routing/contour_router.h"

#include <cmath>

#include "numeric/numeric_error.h"
#include "routing/route_smoothing.h"

namespace rc::routing {

namespace {

const char* const kProgress = "Đang xử lý ";
const char* const kProgressUnit = " đoạn";
const char* const kTooFewPoints = "cần ít nhất 2 điểm chọn";
const char* const kOutsideCorridor = " nằm ngoài hành lang tuyến (20 m quanh đường nối các điểm chọn, trong ranh lô)";
const char* const kUnreachable = "hành lang tuyến bị chia cắt, không có đường nối điểm chọn thứ ";
const char* const kTooShort = "tuyến chỉ đi qua ";
const char* const kTooShortEnd = " nút lưới, cần ít nhất 4 nút để làm trơn";
const char* const kNotSmoothed = "không làm trơn được tuyến: ";

// The index counts from 0 and the text from 1, so index 0 reads as point 1.
std::string click_name(std::size_t index) { return "điểm chọn thứ " + std::to_string(index + 1); }

// Leg i runs from click i to click i + 1, so a bad end on leg 0 names point 2. Without a failure
// the text is empty.
std::string failure_text(const RoutePath& route) {
  switch (route.failure) {
    case SearchFailure::start_not_in_graph:
      return click_name(route.failed_leg) + kOutsideCorridor;
    case SearchFailure::end_not_in_graph:
      return click_name(route.failed_leg + 1) + kOutsideCorridor;
    case SearchFailure::unreachable:
      return kUnreachable + std::to_string(route.failed_leg + 1) + " với điểm thứ " +
             std::to_string(route.failed_leg + 2);
    case SearchFailure::none:
      break;
  }
  return {};
}

}  // namespace

// The cost is the same in both directions, since the height difference and the dot product are
// taken as absolute values and the gradients are averaged. The move must not be (0, 0), which
// would divide by a zero length.
double contour_move_weight(int dr, int dc, double z_from, double z_to, geo::XY grad_from, geo::XY grad_to) {
  // Grid steps become metres at the fixed 2 m spacing; a grid of another spacing would get wrong
  // slopes and lengths.
  const int sx = dc * 2;
  const int sy = dr * 2;
  const double dist_h = std::sqrt(static_cast<double>(sy * sy + sx * sx));
  const double slope = std::abs(z_to - z_from) / dist_h;
  const double move_x = dc;
  const double move_y = dr;
  const double grad_x = (grad_from.x + grad_to.x) / 2.0;
  const double grad_y = (grad_from.y + grad_to.y) / 2.0;
  const double norm_m = std::sqrt(move_x * move_x + move_y * move_y);
  const double norm_g = std::sqrt(grad_x * grad_x + grad_y * grad_y);
  // The cosine of the angle between move and gradient, from 0 along a contour to nearly 1 straight
  // across it. The small term keeps flat ground, where norm_g is 0, from giving 0 / 0.
  const double dot_prod = std::abs(move_x * grad_x + move_y * grad_y) / (norm_m * norm_g + 0.000001);
  const double p_slope = 1.0 + std::pow(slope / 0.12, 4.0);
  const double p_contour = 1.0 + dot_prod * 150.0;
  // One column step straight uphill with a rise of 0.24 m: length 2, slope 0.12, slope factor 2,
  // contour factor about 151, so the cost is about 604. On flat ground the same step costs 2.
  return dist_h * p_contour * p_slope;
}

double ContourWeights::operator()(int r, int c, int nr, int nc) const {
  const auto r0 = static_cast<std::size_t>(r);
  const auto c0 = static_cast<std::size_t>(c);
  const auto r1 = static_cast<std::size_t>(nr);
  const auto c1 = static_cast<std::size_t>(nc);
  return contour_move_weight(nr - r, nc - c, z_(r0, c0), z_(r1, c1), {g_.d_col(r0, c0), g_.d_row(r0, c0)},
                             {g_.d_col(r1, c1), g_.d_row(r1, c1)});
}

CorridorGraph contour_graph(std::span<const geo::XY> route_points, const numeric::TerrainGrid& grid,
                            const geo::Geom& working_polygon, const StatusFn& status) {
  const geo::Geom corridor = route_corridor(route_points, kCorridorHalfWidth, working_polygon);
  // ContourWeights holds references to this local and to grid.ZI, so both must live until the
  // build returns.
  const numeric::GridGradient gradient = numeric::gradient(grid.ZI, kRouteGridSpacing);
  const NodeMask inside = corridor_mask(corridor, grid);
  const std::string total = "/" + std::to_string(grid.rows()) + kProgressUnit;
  return CorridorGraph::build(inside, kRouteReach, ContourWeights(grid.ZI, gradient), [&](int r) {
    if (status) status(kProgress + std::to_string(r) + total);
  });
}

RouteResult calculate_contour_path(std::span<const geo::XY> route_points, const numeric::TerrainGrid& grid,
                                   const geo::Geom& working_polygon, const StatusFn& status) {
  if (route_points.size() < 2) return {std::nullopt, kTooFewPoints};
  const CorridorGraph graph = contour_graph(route_points, grid, working_polygon, status);

  std::vector<GridNode> waypoints;
  // One node per click in click order, which lets failed_leg be read as a click index in
  // failure_text.
  for (const geo::XY& p : route_points) waypoints.push_back(nearest_grid_node(p, grid));
  const RoutePath route = graph.route_through(waypoints);
  if (route.failure != SearchFailure::none) return {std::nullopt, failure_text(route)};

  std::vector<geo::XYZ> raw_coords;
  raw_coords.reserve(route.nodes.size());
  for (const GridNode& n : route.nodes) raw_coords.push_back(node_point(grid, n));
  // Counted after the legs are joined, so clicks close together, or on the same node, can end here
  // even though the search succeeded.
  if (raw_coords.size() < 4) return {std::nullopt, kTooShort + std::to_string(raw_coords.size()) + kTooShortEnd};
  try {
    return {RouteRecord{kMasterRouteName, smooth_track(raw_coords, kRouteSmoothing)}, {}};
  } catch (const numeric::NumericError& e) {
    return {std::nullopt, kNotSmoothed + std::string(e.what())};
  }
}

}  // namespace rc::routing

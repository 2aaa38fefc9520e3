// The slope-weighted router of the automatic route mode.
//
// From the clicked waypoints, the 2 m terrain grid and the working polygon it
// builds the graph of the grid nodes in a corridor of 20 m on either side of
// the clicked polyline (cut to the polygon), each joined to the corridor
// nodes up to three rows and columns away. A move costs its planar length
// times a contour factor (1 along the contours, almost 151 straight up or
// down the slope) times a slope factor (1 + (slope / 0.12)^4), so the
// cheapest routes follow the contours at gentle gradients. The legs between
// consecutive clicks are searched, joined, and smoothed into one 3D track
// "Master_Route" sampled at five points per node.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "geo/feature.h"
#include "geo/geos.h"
#include "numeric/gradient.h"
#include "numeric/terrain.h"
#include "routing/corridor_graph.h"
#include "routing/route_record.h"

namespace rc::routing {

inline constexpr double kCorridorHalfWidth = 20.0;  // metres on either side of the clicked polyline
inline constexpr double kRouteGridSpacing = 2.0;    // the grid's node spacing, taken as fixed
inline constexpr int kRouteReach = 3;               // rows and columns a move may span
inline constexpr double kRouteSmoothing = 10.0;     // the spline's bound, square metres
inline constexpr const char* kMasterRouteName = "Master_Route";

// The router's answer: the route, or why there is none (a Vietnamese
// sentence for the build's error line).
struct RouteResult {
  std::optional<RouteRecord> route;
  std::string failure;
};

// Receives the progress texts ("Đang xử lý 2/120 đoạn").
using StatusFn = std::function<void(const std::string&)>;

// The cost of the move by (dr, dc) grid steps between two nodes of heights
// z_from and z_to whose height gradients (along x, along y) are grad_from and
// grad_to.
double contour_move_weight(int dr, int dc, double z_from, double z_to, geo::XY grad_from, geo::XY grad_to);

// The weight of the move from node (r, c) to node (nr, nc) of one grid.
class ContourWeights {
 public:
  ContourWeights(const numeric::Grid& z, const numeric::GridGradient& gradient) : z_(z), g_(gradient) {}
  double operator()(int r, int c, int nr, int nc) const;

 private:
  const numeric::Grid& z_;
  const numeric::GridGradient& g_;
};

// The corridor cost graph of the waypoints. Puts one progress text per grid
// row. Throws numeric::NumericError for a grid of fewer than two rows or
// columns (before any progress) and geo::GeosError when GEOS fails.
CorridorGraph contour_graph(std::span<const geo::XY> route_points, const numeric::TerrainGrid& grid,
                            const geo::Geom& working_polygon, const StatusFn& status);

// The route through the waypoints in click order, or the reason there is
// none: a waypoint whose nearest node is not in the graph, two waypoints that
// no chain of edges joins, a joined route of fewer than four nodes. Errors of
// the graph stage are thrown as by contour_graph.
RouteResult calculate_contour_path(std::span<const geo::XY> route_points, const numeric::TerrainGrid& grid,
                                   const geo::Geom& working_polygon, const StatusFn& status);

}  // namespace rc::routing

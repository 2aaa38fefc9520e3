// The scenario-weighted router: a track through the waypoints across the
// 2 m terrain grid, weighing its length against its steepness by the two
// numbers of one weight scenario.
//
// The grid nodes strictly inside the corridor (120 m on either side of the
// polyline through the waypoints, cut to the working polygon) are joined to
// every corridor node up to three rows and three columns away. A step costs
//     dist_h * dist_w + (slope * slope_p) * 200,
// dist_h the planar distance of its two nodes (from their coordinates) and
// slope their height difference over dist_h. The slope term is paid once
// per step whatever its length, so one long step up a grade pays it once
// where three short ones pay it three times. The legs between consecutive
// waypoints (each snapped to its nearest grid node) are least-cost paths,
// joined with each joint node once; the track is not smoothed.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "geo/feature.h"
#include "geo/geos.h"
#include "numeric/terrain.h"
#include "routing/corridor_graph.h"

namespace rc::routing {

inline constexpr double kScenarioCorridorHalfWidth = 120.0;  // metres on either side of the waypoints' polyline
inline constexpr int kScenarioReach = 3;                     // rows and columns a step may span

// One weighting of length against steepness. The router reads slope_p and
// dist_w (numbers of zero or more); a scenario without either of them is
// refused before the grid is scanned.
struct WeightScenario {
  std::string_view name;
  std::optional<double> slope_p;  // the slope penalty
  std::optional<double> dist_w;   // the distance weight
  std::string_view text;          // the record as the route set's log line shows it
};

// The cost of one step: dist_h * dist_weight + (slope * slope_penalty) * 200,
// in that order.
inline double scenario_step_weight(double dist_h, double slope, double slope_penalty, double dist_weight) {
  return dist_h * dist_weight + (slope * slope_penalty) * 200;
}

// The router of one corridor, for any number of scenarios: the corridor is
// made once, the grid is scanned into the graph at the first route and only
// weighed anew for each later scenario (the graph's nodes and edges do not
// depend on the weights). Each route is what a router made afresh for that
// scenario would give.
class ScenarioRouter {
 public:
  // Makes the corridor. Throws geo::GeosError when it cannot be formed (a
  // single waypoint forms no line). The grid must outlive the router.
  ScenarioRouter(std::span<const geo::XY> route_points, const numeric::TerrainGrid& grid,
                 const geo::Geom& working_polygon);

  // The track of one scenario: one (x, y, z) grid node per point, from the
  // first waypoint's node to the last's; an empty track when there is no leg
  // (fewer than two waypoints); nothing when a waypoint's node is no node of
  // the graph or no chain of edges joins two consecutive ones. Throws
  // std::invalid_argument, before any scan, for a scenario without slope_p
  // or dist_w.
  std::optional<std::vector<geo::XYZ>> route(const WeightScenario& config);

  // The graph of the last route (nothing before the first).
  const CorridorGraph* graph() const { return graph_ ? &*graph_ : nullptr; }

 private:
  struct Weights {
    double slope_penalty;
    double dist_weight;
  };
  static Weights read_weights(const WeightScenario& config);
  void scan(const Weights& w);
  void reweigh(const Weights& w);
  std::optional<std::vector<geo::XYZ>> search() const;

  std::vector<geo::XY> route_points_;
  const numeric::TerrainGrid& grid_;
  geo::Geom corridor_;
  std::optional<CorridorGraph> graph_;
  // Per arc of the graph, in scan order: what its weight is made of.
  std::vector<double> dist_h_;
  std::vector<double> slope_;
  std::vector<double> spare_weights_;  // the weights before the last reweighing
};

// One scenario's track through the waypoints, its corridor and graph made
// for this call alone (ScenarioRouter(...).route(config)). Errors while the
// corridor and the graph are formed reach the caller; a failed search gives
// nothing.
std::optional<std::vector<geo::XYZ>> calculate_optimal_paths_v2(std::span<const geo::XY> route_points,
                                                                const numeric::TerrainGrid& grid,
                                                                const geo::Geom& p_poly, const WeightScenario& config);

}  // namespace rc::routing

/*
 * Finds a least-cost track over terrain grid nodes, split so that the geometry is measured once
 * and the weights can change cheaply. The first route runs scan, which builds the graph and
 * records the distance and slope of each arc; later ones run reweigh, which recomputes the costs
 * from those records. Both lead to search, which uses the graph's current weights. The records
 * must match the graph's arcs index for index, and since route changes this shared state, calls on
 * one router must not overlap.
 */
#include "routing/scenario_router.h"

#include <cmath>
#include <exception>
#include <stdexcept>
#include <string>

namespace rc::routing {

namespace {

std::string missing_weight(const WeightScenario& config, const char* field) {
  return "kịch bản '" + std::string(config.name) + "' thiếu trọng số " + field;
}

}  // namespace

ScenarioRouter::ScenarioRouter(std::span<const geo::XY> route_points, const numeric::TerrainGrid& grid,
                               const geo::Geom& working_polygon)
    : route_points_(route_points.begin(), route_points.end()),
      grid_(grid),
      corridor_(route_corridor(route_points, kScenarioCorridorHalfWidth, working_polygon)) {}

ScenarioRouter::Weights ScenarioRouter::read_weights(const WeightScenario& config) {
  // These tests ask whether a value is present, not whether it is nonzero, so a slope_p of 0
  // passes. With both missing, slope_p is the one named.
  if (!config.slope_p) throw std::invalid_argument(missing_weight(config, "slope_p"));
  if (!config.dist_w) throw std::invalid_argument(missing_weight(config, "dist_w"));
  return {*config.slope_p, *config.dist_w};
}

std::optional<std::vector<geo::XYZ>> ScenarioRouter::route(const WeightScenario& config) {
  const Weights w = read_weights(config);
  if (graph_) {
    reweigh(w);
  } else {
    scan(w);
  }
  return search();
}

void ScenarioRouter::scan(const Weights& w) {
  const numeric::Grid& xi = grid_.XI;
  const numeric::Grid& yi = grid_.YI;
  const numeric::Grid& zi = grid_.ZI;
  const NodeMask inside = corridor_mask(corridor_, grid_);
  // A scan that threw leaves graph_ empty, so the next route scans again; entries left from the
  // failed one would shift every index.
  dist_h_.clear();
  slope_.clear();
  dist_h_.reserve(CorridorGraph::arc_bound(inside, kScenarioReach));
  slope_.reserve(CorridorGraph::arc_bound(inside, kScenarioReach));
  // Both ends of a step give the same dist_h and slope, bit for bit: the
  // differences only change sign before they are squared or made absolute.
  auto weight = [&](int r, int c, int nr, int nc) {
    const auto r0 = static_cast<std::size_t>(r);
    const auto c0 = static_cast<std::size_t>(c);
    const auto r1 = static_cast<std::size_t>(nr);
    const auto c1 = static_cast<std::size_t>(nc);
    const double dx = xi(r1, c1) - xi(r0, c0);
    const double dy = yi(r1, c1) - yi(r0, c0);
    const double dist_h = std::sqrt(dx * dx + dy * dy);
    const double slope = std::abs(zi(r1, c1) - zi(r0, c0)) / dist_h;
    dist_h_.push_back(dist_h);
    slope_.push_back(slope);
    // With a penalty of 60 and a weight of 3, a 2 m step rising 0.5 m has slope 0.25 and costs 2 *
    // 3 + (0.25 * 60) * 200 = 3006.
    return scenario_step_weight(dist_h, slope, w.slope_penalty, w.dist_weight);
  };
  graph_.emplace(CorridorGraph::build(inside, kScenarioReach, weight, [](int) {}));
}

void ScenarioRouter::reweigh(const Weights& w) {
  // From the second reweighing on, this buffer is the array last swapped out of the graph; the
  // loop overwrites every entry.
  spare_weights_.resize(dist_h_.size());
  for (std::size_t i = 0; i < dist_h_.size(); ++i) {
    spare_weights_[i] = scenario_step_weight(dist_h_[i], slope_[i], w.slope_penalty, w.dist_weight);
  }
  graph_->swap_weights(spare_weights_);
}

std::optional<std::vector<geo::XYZ>> ScenarioRouter::search() const {
  // Any failure from here on means that this scenario has no track.
  try {
    // Comes before the grid test, so a route without a leg gives an empty track, not nullopt, even
    // on an empty grid.
    if (route_points_.size() < 2) return std::vector<geo::XYZ>{};
    if (grid_.empty()) return std::nullopt;
    std::vector<GridNode> waypoints;
    waypoints.reserve(route_points_.size());
    for (const geo::XY& p : route_points_) waypoints.push_back(nearest_grid_node(p, grid_));
    const RoutePath route = graph_->route_through(waypoints);
    if (route.failure != SearchFailure::none) return std::nullopt;
    std::vector<geo::XYZ> track;
    track.reserve(route.nodes.size());
    for (const GridNode& n : route.nodes) track.push_back(node_point(grid_, n));
    return track;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<std::vector<geo::XYZ>> calculate_optimal_paths_v2(std::span<const geo::XY> route_points,
                                                                const numeric::TerrainGrid& grid,
                                                                const geo::Geom& p_poly, const WeightScenario& config) {
  return ScenarioRouter(route_points, grid, p_poly).route(config);
}

}  // namespace rc::routing

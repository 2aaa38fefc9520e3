/*
 * Runs a table of weightings in turn and collects the smoothed tracks. generate_10_scenarios hands
 * the fixed table to generate_scenarios, which wraps one shared router in a callback;
 * run_scenarios only calls that callback and needs no knowledge of the grid.
 */
#include "routing/scenario_set.h"

#include "routing/route_smoothing.h"

namespace rc::routing {

std::vector<RouteRecord> run_scenarios(std::span<const WeightScenario> table, const ScenarioRoute& route,
                                       const LogFn& write_log) {
  std::vector<RouteRecord> all_results;
  for (const WeightScenario& scenario : table) {
    write_log(kScenarioLogPrefix + std::string(scenario.text));
    const std::optional<std::vector<geo::XYZ>> path = route(scenario);
    // The result can therefore be shorter than the table: match records by name, not by index.
    if (!path || path->empty()) continue;
    all_results.push_back({std::string(scenario.name), smooth_path(*path).path});
  }
  return all_results;
}

std::vector<RouteRecord> generate_scenarios(std::span<const WeightScenario> table,
                                            std::span<const geo::XY> route_points, const numeric::TerrainGrid& grid,
                                            const geo::Geom& p_poly, const LogFn& write_log) {
  // Held outside the lambda so that the corridor and graph survive from one scenario to the next.
  std::optional<ScenarioRouter> router;
  const ScenarioRoute route = [&](const WeightScenario& scenario) {
    if (!router) router.emplace(route_points, grid, p_poly);
    return router->route(scenario);
  };
  return run_scenarios(table, route, write_log);
}

std::vector<RouteRecord> generate_10_scenarios(std::span<const geo::XY> route_points, const numeric::TerrainGrid& grid,
                                               const geo::Geom& p_poly, const LogFn& write_log) {
  return generate_scenarios(kScenarioTable, route_points, grid, p_poly, write_log);
}

}  // namespace rc::routing

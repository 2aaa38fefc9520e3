// The ten-scenario route set: one route through the same waypoints for each
// of ten fixed weightings of slope against distance, each smoothed, named
// after its scenario, with one log line per scenario.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "geo/feature.h"
#include "geo/geos.h"
#include "numeric/terrain.h"
#include "routing/route_record.h"
#include "routing/scenario_router.h"

namespace rc::routing {

// From row 1 to row 10 the slope weight falls from 200 to 0 while the
// distance weight rises from 1.0 to 60.0: "Doc_Thap" keeps to gentle
// grades, "Ky_Thuat" lies between, "Duong_Thang" runs straightest. Each row
// carries its text as the log line shows it.
inline constexpr std::array<WeightScenario, 10> kScenarioTable = {{
    {"Doc_Thap_1", 200, 1.0, "{'name': 'Doc_Thap_1', 'slope_p': 200, 'dist_w': 1.0}"},
    {"Doc_Thap_2", 150, 1.2, "{'name': 'Doc_Thap_2', 'slope_p': 150, 'dist_w': 1.2}"},
    {"Doc_Thap_3", 100, 1.5, "{'name': 'Doc_Thap_3', 'slope_p': 100, 'dist_w': 1.5}"},
    {"Ky_Thuat_4", 60, 3.0, "{'name': 'Ky_Thuat_4', 'slope_p': 60, 'dist_w': 3.0}"},
    {"Ky_Thuat_5", 40, 5.0, "{'name': 'Ky_Thuat_5', 'slope_p': 40, 'dist_w': 5.0}"},
    {"Ky_Thuat_6", 30, 7.0, "{'name': 'Ky_Thuat_6', 'slope_p': 30, 'dist_w': 7.0}"},
    {"Duong_Thang_7", 10, 15.0, "{'name': 'Duong_Thang_7', 'slope_p': 10, 'dist_w': 15.0}"},
    {"Duong_Thang_8", 5, 25.0, "{'name': 'Duong_Thang_8', 'slope_p': 5, 'dist_w': 25.0}"},
    {"Duong_Thang_9", 2, 40.0, "{'name': 'Duong_Thang_9', 'slope_p': 2, 'dist_w': 40.0}"},
    {"Duong_Thang_10", 0, 60.0, "{'name': 'Duong_Thang_10', 'slope_p': 0, 'dist_w': 60.0}"},
}};

// The log line written before a scenario is routed: this, then its text.
inline constexpr const char* kScenarioLogPrefix = "Đang dựng cho kịch bản ";

// Writes one log line (on the GUI thread, the log view itself; elsewhere, a
// "log" item on the window's queue).
using LogFn = std::function<void(const std::string&)>;
// One scenario's track of grid nodes, or nothing.
using ScenarioRoute = std::function<std::optional<std::vector<geo::XYZ>>(const WeightScenario&)>;

// For each scenario in table order: its log line, then its route; a route
// that is nothing or empty ends the scenario without a record, any other is
// smoothed (smooth_path) and kept under the scenario's name. Catches nothing:
// an error ends the set at once, the routes found so far dropped, the log
// lines written kept.
std::vector<RouteRecord> run_scenarios(std::span<const WeightScenario> table, const ScenarioRoute& route,
                                       const LogFn& write_log);

// run_scenarios with the scenario router of the waypoints: one corridor and
// one scan of the grid for the whole table, made when the first scenario is
// routed (after its log line), each later scenario only weighing the graph
// anew.
std::vector<RouteRecord> generate_scenarios(std::span<const WeightScenario> table,
                                            std::span<const geo::XY> route_points, const numeric::TerrainGrid& grid,
                                            const geo::Geom& p_poly, const LogFn& write_log);

// The ten scenarios of kScenarioTable.
std::vector<RouteRecord> generate_10_scenarios(std::span<const geo::XY> route_points, const numeric::TerrainGrid& grid,
                                               const geo::Geom& p_poly, const LogFn& write_log);

}  // namespace rc::routing

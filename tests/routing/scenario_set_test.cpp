#include "routing/scenario_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "route_fixture.h"
#include "routing/route_smoothing.h"

namespace rc::routing {
namespace {

using fixture::box;
using fixture::grid;
using geo::XY;
using geo::XYZ;

using Track = std::optional<std::vector<XYZ>>;

// What the route set did: its log lines and the router calls between them,
// in order ("log:<text>" and "route:<name>").
struct Journal {
  std::vector<std::string> lines;
  LogFn log() {
    return [this](const std::string& t) { lines.push_back("log:" + t); };
  }
  int count(const std::string& prefix) const {
    int n = 0;
    for (const auto& l : lines) n += l.rfind(prefix, 0) == 0;
    return n;
  }
};

std::vector<XYZ> chain(int n) {
  std::vector<XYZ> t;
  for (int i = 0; i < n; ++i) t.push_back({2.0 * i, 0.5 * i * i, 100 + 0.3 * i});
  return t;
}

std::vector<std::string> names(const std::vector<RouteRecord>& r) {
  std::vector<std::string> out;
  for (const auto& x : r) out.push_back(x.name);
  return out;
}

std::vector<std::string> table_names() {
  std::vector<std::string> out;
  for (const auto& s : kScenarioTable) out.push_back(std::string(s.name));
  return out;
}

// Every row: the weights the router reads and the text the log shows, which
// must say the same numbers.
TEST(ScenarioTable, RowsAndTheirLogTexts) {
  struct Row {
    const char* name;
    double slope_p, dist_w;
    const char* text;
  };
  const Row rows[] = {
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
  };
  ASSERT_EQ(kScenarioTable.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    const WeightScenario& s = kScenarioTable[i];
    SCOPED_TRACE("row " + std::to_string(i + 1));
    EXPECT_EQ(s.name, rows[i].name);
    EXPECT_EQ(s.slope_p, std::optional<double>(rows[i].slope_p));
    EXPECT_EQ(s.dist_w, std::optional<double>(rows[i].dist_w));
    EXPECT_EQ(s.text, rows[i].text);
  }
  // Slope weights fall while distance weights rise.
  for (size_t i = 1; i < kScenarioTable.size(); ++i) {
    EXPECT_LT(*kScenarioTable[i].slope_p, *kScenarioTable[i - 1].slope_p);
    EXPECT_GT(*kScenarioTable[i].dist_w, *kScenarioTable[i - 1].dist_w);
  }
}

struct StubCase {
  const char* name;
  std::vector<int> no_route;     // scenarios (from 1) whose router gives nothing
  std::vector<int> empty_route;  // ... an empty track
  std::vector<std::string> records;
};

// A router stub decides each scenario's answer; every scenario logs its line
// before it is routed, whatever its answer.
TEST(ScenarioSet, RecordsOfTheScenariosWithARoute) {
  const std::vector<std::string> all = table_names();
  const std::vector<StubCase> cases = {
      {"every scenario routed", {}, {}, all},
      {"nothing for the second and the fifth", {2, 5}, {}, {"Doc_Thap_1", "Doc_Thap_3", "Ky_Thuat_4", "Ky_Thuat_6",
                                                            "Duong_Thang_7", "Duong_Thang_8", "Duong_Thang_9",
                                                            "Duong_Thang_10"}},
      {"an empty track for the first and the last", {}, {1, 10}, {all.begin() + 1, all.end() - 1}},
      {"nothing for every scenario", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {}, {}},
  };
  for (const StubCase& c : cases) {
    SCOPED_TRACE(c.name);
    Journal j;
    int at = 0;
    const ScenarioRoute route = [&](const WeightScenario& s) -> Track {
      ++at;
      j.lines.push_back("route:" + std::string(s.name));
      if (std::find(c.no_route.begin(), c.no_route.end(), at) != c.no_route.end()) return std::nullopt;
      if (std::find(c.empty_route.begin(), c.empty_route.end(), at) != c.empty_route.end()) return std::vector<XYZ>{};
      return chain(6);
    };
    const auto records = run_scenarios(kScenarioTable, route, j.log());
    EXPECT_EQ(names(records), c.records);
    ASSERT_EQ(j.lines.size(), 20u);
    for (size_t i = 0; i < kScenarioTable.size(); ++i) {
      EXPECT_EQ(j.lines[2 * i], "log:Đang dựng cho kịch bản " + std::string(kScenarioTable[i].text));
      EXPECT_EQ(j.lines[2 * i + 1], "route:" + std::string(kScenarioTable[i].name));
    }
    for (const auto& r : records) EXPECT_EQ(r.path, smooth_path(chain(6)).path);
  }
}

// Tracks of one to three points are kept as they were routed.
TEST(ScenarioSet, ShortTracksKeptUnsmoothed) {
  for (int n : {1, 2, 3, 4}) {
    SCOPED_TRACE(n);
    Journal j;
    const auto records = run_scenarios(kScenarioTable, [&](const WeightScenario&) -> Track { return chain(n); }, j.log());
    ASSERT_EQ(records.size(), 10u);
    EXPECT_EQ(records[3].path.size(), n < 4 ? size_t(n) : 20u);
    if (n < 4) {
      EXPECT_EQ(records[3].path, chain(n));
    }
  }
}

// An error in the fourth scenario ends the set: four log lines, the error to
// the caller, scenarios 5 to 10 never routed.
TEST(ScenarioSet, ErrorInTheFourthScenarioStopsTheSet) {
  Journal j;
  const ScenarioRoute route = [&](const WeightScenario& s) -> Track {
    j.lines.push_back("route:" + std::string(s.name));
    if (s.name == "Ky_Thuat_4") throw std::runtime_error("hỏng");
    return chain(5);
  };
  EXPECT_THROW(run_scenarios(kScenarioTable, route, j.log()), std::runtime_error);
  EXPECT_EQ(j.count("log:"), 4);
  EXPECT_EQ(j.count("route:"), 4);
  ASSERT_FALSE(j.lines.empty());
  EXPECT_EQ(j.lines.back(), "route:Ky_Thuat_4");
}

// A scenario without dist_w in the table: the set stops at it, after its log
// line, with the router's error.
TEST(ScenarioSet, ScenarioWithoutDistanceWeightStopsTheSet) {
  const geo::Geos g;
  const auto terrain = grid(10, 10, [](double x, double y) { return 5 + 0.1 * x + 0.05 * y; });
  const std::vector<WeightScenario> table = {kScenarioTable[0], kScenarioTable[1],
                                             {"Thieu_dist_w", 10, std::nullopt, "{'name': 'Thieu_dist_w'}"},
                                             kScenarioTable[3]};
  for (const std::vector<XY>& points : {std::vector<XY>{}, std::vector<XY>{{1, 1}, {17, 15}}}) {
    Journal j;
    EXPECT_THROW(generate_scenarios(table, points, terrain, box(g, -1, -1, 19, 19), j.log()), std::invalid_argument);
    EXPECT_EQ(j.count("log:"), 3);
    ASSERT_FALSE(j.lines.empty());
    EXPECT_EQ(j.lines.back(), "log:Đang dựng cho kịch bản {'name': 'Thieu_dist_w'}");
  }
}

// With the real router: no waypoint gives no route for any scenario; one
// waypoint fails in the first scenario, after its log line.
TEST(ScenarioSet, NoWaypointGivesNothingOneWaypointFails) {
  const geo::Geos g;
  const auto terrain = grid(8, 8, fixture::level);
  const geo::Geom parcel = box(g, -1, -1, 15, 15);
  Journal none;
  EXPECT_TRUE(generate_10_scenarios(std::vector<XY>{}, terrain, parcel, none.log()).empty());
  EXPECT_EQ(none.count("log:"), 10);
  Journal one;
  EXPECT_THROW(generate_10_scenarios(std::vector<XY>{{4, 4}}, terrain, parcel, one.log()), geo::GeosError);
  EXPECT_EQ(one.lines, (std::vector<std::string>{"log:Đang dựng cho kịch bản " + std::string(kScenarioTable[0].text)}));
}

// A steep knoll between two waypoints: the ten routes, each the smoothed
// track of its scenario routed alone; the gentlest scenario climbs less
// steeply than the straightest.
TEST(ScenarioSet, TenRoutesOverAKnoll) {
  const geo::Geos g;
  const auto terrain = grid(31, 51, [](double x, double y) {
    return 50 + 0.02 * x + 20 * std::exp(-((x - 50) * (x - 50) + (y - 30) * (y - 30)) / 200);
  });
  const geo::Geom parcel = box(g, -1, -1, 101, 61);
  const std::vector<XY> points{{6, 30}, {94, 30}};
  Journal j;
  const auto records = generate_10_scenarios(points, terrain, parcel, j.log());
  EXPECT_EQ(names(records), table_names());
  EXPECT_EQ(j.count("log:"), 10);
  auto steepest_grid_step = [&](const WeightScenario& s) {
    const auto t = *calculate_optimal_paths_v2(points, terrain, parcel, s);
    double grade = 0;
    for (size_t i = 1; i < t.size(); ++i) {
      grade = std::max(grade, std::abs(t[i].z - t[i - 1].z) / std::hypot(t[i].x - t[i - 1].x, t[i].y - t[i - 1].y));
    }
    return grade;
  };
  for (size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(records[i].name);
    const auto alone = calculate_optimal_paths_v2(points, terrain, parcel, kScenarioTable[i]);
    ASSERT_TRUE(alone);
    EXPECT_EQ(records[i].path, smooth_path(*alone).path);
  }
  EXPECT_LT(steepest_grid_step(kScenarioTable.front()), steepest_grid_step(kScenarioTable.back()));
}

}  // namespace
}  // namespace rc::routing

#include "routing/scenario_router.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "route_fixture.h"

namespace rc::routing {
namespace {

using fixture::box;
using fixture::grid;
using geo::XY;
using geo::XYZ;

constexpr WeightScenario kSteady{"Steady", 200, 1.0, ""};
constexpr WeightScenario kShortest{"Shortest", 0, 1.0, ""};

// A steep round knoll on a gentle plane, its top at (40, 20).
double knoll(double x, double y) {
  return 50 + 0.01 * x + 25 * std::exp(-((x - 40) * (x - 40) + (y - 20) * (y - 20)) / 120);
}

double planar_length(const std::vector<XYZ>& t) {
  double len = 0;
  for (size_t i = 1; i < t.size(); ++i) len += std::hypot(t[i].x - t[i - 1].x, t[i].y - t[i - 1].y);
  return len;
}

double steepest(const std::vector<XYZ>& t) {
  double g = 0;
  for (size_t i = 1; i < t.size(); ++i) {
    g = std::max(g, std::abs(t[i].z - t[i - 1].z) / std::hypot(t[i].x - t[i - 1].x, t[i].y - t[i - 1].y));
  }
  return g;
}

TEST(ScenarioStepWeight, LengthTimesWeightPlusSlopeTermOncePerStep) {
  EXPECT_EQ(scenario_step_weight(2.0, 0.0, 200, 1.0), 2.0);
  EXPECT_EQ(scenario_step_weight(2.0, 0.1, 0, 60.0), 120.0);
  EXPECT_EQ(scenario_step_weight(6.0, 0.1, 200, 1.0), 6.0 + 0.1 * 200 * 200);
  // One step of three columns up a 10 % grade pays the slope term once,
  // three steps of one column pay it three times.
  const double long_step = scenario_step_weight(6.0, 0.1, 150, 1.2);
  const double short_steps = 3 * scenario_step_weight(2.0, 0.1, 150, 1.2);
  EXPECT_NEAR(short_steps - long_step, 2 * 0.1 * 150 * 200, 1e-9);
}

// The graph of a router: the corridor's nodes each joined to the corridor
// nodes up to three rows and columns away, each edge weighed by the formula
// on the nodes' own coordinates and heights.
TEST(ScenarioRouter, GraphOfTheCorridorAndItsWeights) {
  const geo::Geos g;
  const auto terrain = grid(12, 12, [](double x, double y) { return 10 + 0.1 * x + 0.05 * y; });
  ScenarioRouter router(std::vector<XY>{{0, 11}, {22, 11}}, terrain, box(g, -1, -1, 23, 23));
  ASSERT_TRUE(router.route(kSteady));
  const CorridorGraph& graph = *router.graph();
  EXPECT_EQ(graph.node_count(), 144u);
  EXPECT_EQ(graph.degree({0, 0}), 15);
  EXPECT_EQ(graph.degree({6, 6}), 48);
  EXPECT_FALSE(graph.weight({6, 6}, {6, 10}));  // four columns away
  const double up_three = std::abs(0.1 * 6) / 6.0;
  EXPECT_NEAR(*graph.weight({6, 6}, {6, 9}), scenario_step_weight(6.0, up_three, 200, 1.0), 1e-9);
  const double diag = std::sqrt(2.0 * 36.0);
  EXPECT_NEAR(*graph.weight({6, 6}, {9, 9}), scenario_step_weight(diag, (0.6 + 0.3) / diag, 200, 1.0), 1e-9);
  EXPECT_EQ(*graph.weight({6, 6}, {9, 9}), *graph.weight({9, 9}, {6, 6}));
}

// With no slope penalty every step costs its planar length: each leg is a
// shortest planar path, here the straight line (the least length there is),
// whatever the knoll in its way. The steady scenario goes round the knoll.
TEST(ScenarioRouter, NoSlopePenaltyGivesTheShortestPlanarPath) {
  const geo::Geos g;
  const auto terrain = grid(21, 41, knoll);
  const geo::Geom parcel = box(g, -1, -1, 81, 41);
  struct Leg {
    const char* where;
    std::vector<XY> points;
    double length;
    bool over_the_top;  // the steady scenario goes round the knoll
  };
  const std::vector<Leg> legs = {
      {"along a row over the top", {{10, 20}, {70, 20}}, 60.0, true},
      {"along the diagonal over the top", {{20, 0}, {60, 40}}, 40 * std::sqrt(2.0), true},
      {"two legs, a bend at the top", {{10, 20}, {40, 20}, {40, 40}}, 50.0, false},
  };
  for (const Leg& leg : legs) {
    SCOPED_TRACE(leg.where);
    const auto shortest = calculate_optimal_paths_v2(leg.points, terrain, parcel, kShortest);
    ASSERT_TRUE(shortest);
    EXPECT_NEAR(planar_length(*shortest), leg.length, 1e-9);
    EXPECT_EQ((XY{shortest->front().x, shortest->front().y}), leg.points.front());
    EXPECT_EQ((XY{shortest->back().x, shortest->back().y}), leg.points.back());
    if (!leg.over_the_top) continue;
    const auto steady = calculate_optimal_paths_v2(leg.points, terrain, parcel, kSteady);
    ASSERT_TRUE(steady);
    EXPECT_GT(planar_length(*steady), leg.length + 1);
    EXPECT_LT(steepest(*steady), steepest(*shortest));
  }
}

// Each point is a grid node with its grid height; the joint nodes stand once.
TEST(ScenarioRouter, TrackOfGridNodesJoinedOnceAtEachWaypoint) {
  const geo::Geos g;
  const auto terrain = grid(10, 20, [](double x, double y) { return 5 + 0.02 * x * y; });
  const std::vector<XY> points{{0.4, 0.3}, {20.2, 9.9}, {37.6, 0.2}};
  const auto t = calculate_optimal_paths_v2(points, terrain, box(g, -1, -1, 39, 19), kShortest);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->front(), node_point(terrain, {0, 0}));
  EXPECT_EQ(t->back(), node_point(terrain, {0, 19}));
  int at_joint = 0;
  for (size_t i = 0; i < t->size(); ++i) {
    const XYZ& p = (*t)[i];
    const GridNode n = nearest_grid_node({p.x, p.y}, terrain);
    EXPECT_EQ(p, node_point(terrain, n));
    if (i > 0) {
      EXPECT_NE(p, (*t)[i - 1]);
    }
    at_joint += n == GridNode{5, 10};
  }
  EXPECT_EQ(at_joint, 1);
}

struct OutcomeCase {
  const char* name;
  std::vector<XY> points;
  enum { none, empty, track } outcome;
  size_t size = 0;  // the track's points
};

// Nothing, an empty list and a track are three different answers.
TEST(ScenarioRouter, NothingEmptyOrTrack) {
  const geo::Geos g;
  const auto terrain = grid(15, 30, [](double x, double y) { return 20 + 0.02 * x + 0.01 * y; });
  const geo::Geom parcel = box(g, -1, -1, 49, 29);  // columns 25 .. 29 (x = 50 ..) outside
  const std::vector<OutcomeCase> cases = {
      {"no waypoint: no leg", {}, OutcomeCase::empty},
      {"two waypoints nearest one node", {{20.2, 10.1}, {19.9, 9.8}}, OutcomeCase::track, 1},
      {"a waypoint outside the polygon", {{10, 10}, {20, 10}, {54, 10}}, OutcomeCase::none},
      {"the other legs found, the first one outside", {{56, 10}, {20, 10}, {10, 10}}, OutcomeCase::none},
  };
  for (const OutcomeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto t = calculate_optimal_paths_v2(c.points, terrain, parcel, kSteady);
    switch (c.outcome) {
      case OutcomeCase::none:
        EXPECT_FALSE(t);
        break;
      case OutcomeCase::empty:
        ASSERT_TRUE(t);
        EXPECT_TRUE(t->empty());
        break;
      case OutcomeCase::track:
        ASSERT_TRUE(t);
        EXPECT_EQ(t->size(), c.size);
        break;
    }
  }
  // A later leg between two waypoints nearest one node adds no point.
  const auto two = calculate_optimal_paths_v2(std::vector<XY>{{10, 10}, {20, 10}}, terrain, parcel, kSteady);
  const auto three =
      calculate_optimal_paths_v2(std::vector<XY>{{10, 10}, {20, 10}, {20.3, 10.2}}, terrain, parcel, kSteady);
  ASSERT_TRUE(two && three);
  EXPECT_GE(two->size(), 2u);
  EXPECT_EQ(*three, *two);
}

// A node that lies exactly on the corridor's boundary is no node of the
// graph: the polygon's west edge runs through column 3 (x = 6).
TEST(ScenarioRouter, NodeOnTheCorridorBoundaryIsNoNode) {
  const geo::Geos g;
  const auto terrain = grid(8, 12, fixture::level);
  const geo::Geom parcel = box(g, 6, -1, 23, 15);
  ScenarioRouter router(std::vector<XY>{{6, 8}, {20, 8}}, terrain, parcel);
  EXPECT_FALSE(router.route(kSteady));
  const CorridorGraph& graph = *router.graph();
  for (int r = 0; r < 8; ++r) {
    EXPECT_FALSE(graph.contains({r, 3})) << r;
    EXPECT_TRUE(graph.contains({r, 4})) << r;
  }
  EXPECT_TRUE(calculate_optimal_paths_v2(std::vector<XY>{{8, 8}, {20, 8}}, terrain, parcel, kSteady));
}

// A "U" whose bottom lies beyond the 120 m corridor: the corridor falls into
// the two arms, and the arms' nodes are `gap` columns apart. Three columns
// are within a step's reach; four are not.
TEST(ScenarioRouter, CorridorPiecesJoinedWithinThreeColumnsOnly) {
  const geo::Geos g;
  const auto terrain = grid(201, 20, [](double x, double y) { return 30 + 0.05 * x + 0.01 * y; });
  for (int gap : {3, 4}) {
    SCOPED_TRACE(gap);
    // Arm A holds the nodes up to column 5 (its edge at x = 11), arm B
    // those from column 5 + gap (its edge 1 m before them).
    const double b_edge = 2.0 * (5 + gap) - 1;
    const std::vector<XY> u{{-1, -1}, {39, -1}, {39, 401}, {b_edge, 401}, {b_edge, 20},
                            {11, 20}, {11, 401}, {-1, 401}, {-1, -1}};
    const geo::Geom parcel = g.polygon(u);
    const std::vector<XY> across{{4, 380}, {36, 380}};
    ScenarioRouter router(across, terrain, parcel);
    const auto t = router.route(kShortest);
    const CorridorGraph& graph = *router.graph();
    EXPECT_FALSE(graph.contains({190, 6}));
    EXPECT_TRUE(graph.contains({190, 5}));
    EXPECT_TRUE(graph.contains({190, 5 + gap}));
    EXPECT_FALSE(graph.contains({5, 10}));  // the U's bottom, beyond the corridor
    if (gap == 3) {
      ASSERT_TRUE(t);
      EXPECT_NEAR(planar_length(*t), 32.0, 1e-9);
    } else {
      EXPECT_FALSE(t);
    }
  }
}

// The scenario's weights are read after the corridor is made and before
// the grid is scanned: a single waypoint fails first at the corridor,
// a missing weight fails with no graph made, whatever the waypoints.
TEST(ScenarioRouter, ErrorsBeforeTheSearchReachTheCaller) {
  const geo::Geos g;
  const auto terrain = grid(6, 6, fixture::level);
  const geo::Geom parcel = box(g, -1, -1, 11, 11);
  const WeightScenario no_dist{"No_dist", 100, std::nullopt, ""};
  const WeightScenario no_slope{"No_slope", std::nullopt, 1.0, ""};
  EXPECT_THROW(calculate_optimal_paths_v2(std::vector<XY>{{2, 2}}, terrain, parcel, kSteady), geo::GeosError);
  EXPECT_THROW(calculate_optimal_paths_v2(std::vector<XY>{{2, 2}}, terrain, parcel, no_dist), geo::GeosError);
  for (const std::vector<XY>& points : {std::vector<XY>{}, std::vector<XY>{{2, 2}, {8, 8}},
                                        std::vector<XY>{{200, 200}, {300, 200}}}) {
    for (const WeightScenario* s : {&no_dist, &no_slope}) {
      ScenarioRouter router(points, terrain, parcel);
      try {
        router.route(*s);
        ADD_FAILURE() << "no error for " << s->name;
      } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()), std::string("kịch bản '") + std::string(s->name) + "' thiếu trọng số " +
                                             (s == &no_dist ? "dist_w" : "slope_p"));
      }
      EXPECT_EQ(router.graph(), nullptr);
    }
  }
}

// One router weighing its graph anew for each scenario gives each scenario
// the track a router made for it alone gives, point for point.
TEST(ScenarioRouter, ReweighedGraphGivesWhatAFreshGraphGives) {
  const geo::Geos g;
  const auto terrain = grid(21, 41, knoll);
  const geo::Geom parcel = box(g, -1, -1, 81, 41);
  const std::vector<XY> points{{4, 6}, {44, 36}, {78, 4}};
  const std::vector<WeightScenario> table = {
      {"a", 200, 1.0, ""}, {"b", 0, 60.0, ""}, {"c", 30, 7.0, ""}, {"d", 200, 1.0, ""}, {"e", 2.5, 0.0, ""}};
  ScenarioRouter shared(points, terrain, parcel);
  for (const WeightScenario& s : table) {
    SCOPED_TRACE(s.name);
    const auto once = shared.route(s);
    const auto fresh = calculate_optimal_paths_v2(points, terrain, parcel, s);
    ASSERT_TRUE(once && fresh);
    EXPECT_EQ(*once, *fresh);
  }
}

}  // namespace
}  // namespace rc::routing

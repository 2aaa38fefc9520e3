#include "routing/contour_router.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "route_fixture.h"

namespace rc::routing {
namespace {

using fixture::box;
using fixture::grid;

struct NearestCase {
  const char* where;
  geo::XY pt;
  GridNode node;
};

// Nodes at x = 0, 2, .. 8 and y = 0, 2, 4, 6.
TEST(NearestGridNode, LeastSquaredDistanceFirstInRowMajorOrder) {
  const auto g = grid(4, 5, fixture::level);
  const std::vector<NearestCase> cases = {
      {"on a node", {4, 2}, {1, 2}},
      {"half a metre from a node", {0.5, 0}, {0, 0}},
      {"midway along a row: the smaller x", {3, 2}, {1, 1}},
      {"midway along a column: the smaller y", {4, 3}, {1, 2}},
      {"amid four nodes: the first of them", {3, 3}, {1, 1}},
      {"beyond the south-west corner", {-10, -10}, {0, 0}},
      {"beyond the north-east corner", {100, 100}, {3, 4}},
      {"beyond the east side only", {50, 4.2}, {2, 4}},
      {"below the south side only", {5.1, -30}, {0, 3}},
  };
  for (const NearestCase& c : cases) {
    SCOPED_TRACE(c.where);
    EXPECT_EQ(nearest_grid_node(c.pt, g), c.node);
  }
}

double dist(geo::XYZ a, geo::XYZ b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

// Four clicks on neighbouring nodes along a contour give a route of exactly
// four nodes (each leg's one move costs its length, 2.0, and every other
// chain more): one cubic through all of them, sampled at 20 points from the
// first node to the last.
TEST(ContourRouter, FourNodesGiveTwentyPointsFromEndNodeToEndNode) {
  const geo::Geos g;
  const auto terrain = grid(12, 12, [](double, double y) { return 100 + 0.1 * y; });
  const std::vector<geo::XY> clicks{{10.4, 10.3}, {12.2, 9.9}, {14.0, 10.0}, {15.7, 10.2}};
  fixture::StatusLog status;
  const RouteResult r = calculate_contour_path(clicks, terrain, box(g, -1, -1, 23, 23), status.fn());
  ASSERT_TRUE(r.route) << r.failure;
  EXPECT_EQ(r.route->name, "Master_Route");
  ASSERT_EQ(r.route->path.size(), 20u);
  EXPECT_LT(dist(r.route->path.front(), node_point(terrain, {5, 5})), 1e-9);
  EXPECT_LT(dist(r.route->path.back(), node_point(terrain, {5, 8})), 1e-9);
  EXPECT_EQ(status.texts.size(), 12u);
}

// On a plane, a route along a contour runs on its row; the nodes lie on one
// line, so the track is evenly spaced on it, whatever ties the search broke.
TEST(ContourRouter, StraightRunAlongAContourIsEvenlySpaced) {
  const geo::Geos g;
  const auto terrain = grid(10, 20, [](double, double y) { return 50 + 0.1 * y; });
  const std::vector<geo::XY> clicks{{0, 10}, {38, 10}};
  const RouteResult r = calculate_contour_path(clicks, terrain, box(g, -1, -1, 39, 19), nullptr);
  ASSERT_TRUE(r.route) << r.failure;
  const auto& path = r.route->path;
  ASSERT_GE(path.size(), 20u);
  EXPECT_EQ(path.size() % 5, 0u);
  for (size_t j = 0; j < path.size(); ++j) {
    const double f = double(j) / double(path.size() - 1);
    EXPECT_NEAR(path[j].x, 38.0 * f, 1e-9);
    EXPECT_NEAR(path[j].y, 10.0, 1e-9);
    EXPECT_NEAR(path[j].z, 51.0, 1e-9);
  }
}

// Straight up a steep slope is dear: the route between two clicks one above
// the other goes round by the gentler ground instead of the straight line.
TEST(ContourRouter, AvoidsClimbingStraightUpTheSlope) {
  const geo::Geos g;
  // A valley floor along y = 0..8 and a steep side; two clicks 30 m apart up
  // the steep side, with flat ground to the west.
  const auto terrain = grid(20, 30, [](double x, double y) { return x < 20 ? 10.0 : 10.0 + 0.3 * (x - 20) * y / 10; });
  const std::vector<geo::XY> clicks{{40, 2}, {40, 34}};
  const RouteResult r = calculate_contour_path(clicks, terrain, box(g, -1, -1, 59, 39), nullptr);
  ASSERT_TRUE(r.route) << r.failure;
  double min_x = 1e9;
  for (const auto& p : r.route->path) min_x = std::min(min_x, p.x);
  EXPECT_LT(min_x, 30.0) << "the route kept to the steep straight line";
}

struct NoRouteCase {
  const char* name;
  std::vector<geo::XY> clicks;
  std::string failure;
};

// Every way the search and the smoothing fail gives no route and says why.
TEST(ContourRouter, NoRouteGivesTheReason) {
  const geo::Geos g;
  const auto terrain = grid(15, 30, [](double x, double y) { return 20 + 0.02 * x + 0.01 * y; });
  // A "C": two arms joined at the west, the gap between them 8 m (four nodes)
  // wide, so that a corridor across the gap falls in two.
  const std::vector<geo::XY> c_shape{{-1, -1}, {59, -1}, {59, 11}, {11, 11}, {11, 19}, {59, 19},
                                     {59, 29}, {-1, 29}, {-1, -1}};
  const geo::Geom poly = g.polygon(c_shape);
  const std::vector<NoRouteCase> cases = {
      {"second click outside the polygon", {{30, 4}, {30, 15}},
       "điểm chọn thứ 2 nằm ngoài hành lang tuyến (20 m quanh đường nối các điểm chọn, trong ranh lô)"},
      {"first click in the notch", {{30, 15}, {30, 4}},
       "điểm chọn thứ 1 nằm ngoài hành lang tuyến (20 m quanh đường nối các điểm chọn, trong ranh lô)"},
      {"corridor split by the gap", {{50, 4}, {50, 24}},
       "hành lang tuyến bị chia cắt, không có đường nối điểm chọn thứ 1 với điểm thứ 2"},
      {"both clicks nearest one node", {{30.2, 4.1}, {29.9, 3.8}},
       "tuyến chỉ đi qua 1 nút lưới, cần ít nhất 4 nút để làm trơn"},
      {"three nodes", {{30, 4}, {32, 4}, {34, 4}}, "tuyến chỉ đi qua 3 nút lưới, cần ít nhất 4 nút để làm trơn"},
      {"one click", {{30, 4}}, "cần ít nhất 2 điểm chọn"},
  };
  for (const NoRouteCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RouteResult r = calculate_contour_path(c.clicks, terrain, poly, nullptr);
    EXPECT_FALSE(r.route);
    EXPECT_EQ(r.failure, c.failure);
  }
  // The same clicks routed the long way round the arms find their route.
  const std::vector<geo::XY> round{{50, 4}, {5, 4}, {5, 24}, {50, 24}};
  const RouteResult ok = calculate_contour_path(round, terrain, poly, nullptr);
  EXPECT_TRUE(ok.route) << ok.failure;
}

}  // namespace
}  // namespace rc::routing

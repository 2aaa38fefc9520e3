#include "routing/corridor_graph.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "numeric/numeric_error.h"
#include "route_fixture.h"
#include "routing/contour_router.h"

namespace rc::routing {
namespace {

using fixture::box;
using fixture::grid;
using fixture::level;

struct WeightCase {
  const char* ground;
  int dr, dc;
  double z_from, z_to;
  geo::XY grad;  // the plane's gradient at both nodes (along x, along y)
  double weight;
  double tol;  // 0: exactly
};

// The worked weights: planar length x contour factor x slope factor.
TEST(ContourWeight, WorkedMovesOnPlanes) {
  const double g45 = 0.12 / std::sqrt(2.0);
  const std::vector<WeightCase> cases = {
      {"10 % plane, along its contour", 1, 0, 0.0, 0.0, {0.1, 0}, 2.0, 0},
      {"10 % plane, straight up", 0, 1, 0.0, 0.2, {0.1, 0}, 447.6359853839733, 0},
      {"12 % plane, straight up", 0, 1, 0.0, 0.24, {0.12, 0}, 603.995, 5e-4},
      {"12 % plane rising along the diagonal, straight up", 1, 1, 0.0, 0.12 * 2.0 * std::sqrt(2.0), {g45, g45},
       854.180, 5e-4},
      {"10 % plane, at 45 degrees to its contours", 1, 1, 0.0, 0.2, {0.1, 0}, 339.336, 5e-4},
      {"level ground, three columns", 0, 3, 5.0, 5.0, {0, 0}, 6.0, 0},
  };
  for (const WeightCase& c : cases) {
    SCOPED_TRACE(c.ground);
    const double w = contour_move_weight(c.dr, c.dc, c.z_from, c.z_to, c.grad, c.grad);
    if (c.tol == 0) {
      EXPECT_EQ(w, c.weight);
    } else {
      EXPECT_NEAR(w, c.weight, c.tol);
    }
    // The same move from its other end weighs the same, bit for bit.
    EXPECT_EQ(contour_move_weight(-c.dr, -c.dc, c.z_to, c.z_from, c.grad, c.grad), w);
  }
  // Exactly 12 % and 24 % give the slope factors 2 and 17 (a move along the
  // contour, so that the contour factor is 1).
  EXPECT_EQ(contour_move_weight(1, 0, 0.0, 0.24, {0.2, 0}, {0.2, 0}), 2.0 * 2.0);
  EXPECT_EQ(contour_move_weight(1, 0, 0.0, 0.48, {0.2, 0}, {0.2, 0}), 2.0 * 17.0);
  // Opposite gradients at the two ends (the flanks of a ridge) cancel: only
  // the slope factor is left.
  EXPECT_EQ(contour_move_weight(0, 1, 0.0, 0.0, {0.3, 0}, {-0.3, 0}), 2.0);
}

// A square of nodes, all inside the corridor: 15 neighbours at a corner, 27
// on a side, 48 inside; one progress text per row, counted from 0.
TEST(ContourGraph, WindowIsCutAtTheBorderAndEveryRowReportsProgress) {
  const geo::Geos g;
  const auto terrain = grid(10, 10, [](double x, double y) { return 100 + 0.05 * x + 0.02 * y; });
  const std::vector<geo::XY> clicks{{0, 9}, {18, 9}};
  fixture::StatusLog status;
  const CorridorGraph graph = contour_graph(clicks, terrain, box(g, -1, -1, 19, 19), status.fn());
  EXPECT_EQ(graph.node_count(), 100u);
  EXPECT_EQ(graph.degree({0, 0}), 15);
  EXPECT_EQ(graph.degree({9, 9}), 15);
  EXPECT_EQ(graph.degree({0, 5}), 27);
  EXPECT_EQ(graph.degree({5, 9}), 27);
  EXPECT_EQ(graph.degree({5, 5}), 48);
  EXPECT_FALSE(graph.weight({5, 5}, {5, 5}));
  EXPECT_FALSE(graph.weight({5, 0}, {5, 9}));  // never wrapped to the far side
  EXPECT_FALSE(graph.weight({5, 5}, {5, 9}));  // four columns away
  ASSERT_TRUE(graph.weight({5, 5}, {8, 8}));
  EXPECT_EQ(*graph.weight({5, 5}, {8, 8}), *graph.weight({8, 8}, {5, 5}));
  ASSERT_EQ(status.texts.size(), 10u);
  EXPECT_EQ(status.texts.front(), "Đang xử lý 0/10 đoạn");
  EXPECT_EQ(status.texts.back(), "Đang xử lý 9/10 đoạn");
}

// The weights a real grid gives equal the formula on the grid's own
// gradient; on level ground every weight is the planar length.
TEST(ContourGraph, EdgeWeightsOnPlaneAndLevelGrids) {
  const geo::Geos g;
  const std::vector<geo::XY> clicks{{0, 9}, {18, 9}};
  const auto plane = grid(10, 10, [](double x, double) { return 0.1 * x; });
  const CorridorGraph on_plane = contour_graph(clicks, plane, box(g, -1, -1, 19, 19), nullptr);
  EXPECT_NEAR(*on_plane.weight({4, 4}, {5, 4}), 2.0, 1e-12);
  EXPECT_NEAR(*on_plane.weight({4, 4}, {4, 5}), 447.6359853839733, 1e-9);
  EXPECT_NEAR(*on_plane.weight({4, 4}, {5, 5}), 339.336, 5e-4);

  const auto flat = grid(10, 10, level);
  const CorridorGraph on_flat = contour_graph(clicks, flat, box(g, -1, -1, 19, 19), nullptr);
  EXPECT_EQ(*on_flat.weight({4, 4}, {4, 7}), 6.0);
  EXPECT_EQ(*on_flat.weight({4, 4}, {7, 7}), std::sqrt(72.0));
  EXPECT_EQ(*on_flat.weight({4, 4}, {6, 7}), 2.0 * std::sqrt(13.0));
}

// Nodes on the corridor's boundary, and nodes of the buffer outside the
// working polygon, get no edge.
TEST(ContourGraph, BoundaryAndOutsideNodesAreNoNodes) {
  const geo::Geos g;
  const auto terrain = grid(10, 10, level);
  // The polygon's west edge runs through column 2 (x = 4), its east edge
  // through column 7 (x = 14).
  const CorridorGraph graph = contour_graph(std::vector<geo::XY>{{0, 9}, {18, 9}}, terrain, box(g, 4, -1, 14, 19), nullptr);
  for (int r = 0; r < 10; ++r) {
    EXPECT_FALSE(graph.contains({r, 2})) << r;
    EXPECT_FALSE(graph.contains({r, 7})) << r;
    EXPECT_FALSE(graph.contains({r, 0})) << r;
    EXPECT_TRUE(graph.contains({r, 3})) << r;
    EXPECT_TRUE(graph.contains({r, 6})) << r;
  }
  EXPECT_EQ(graph.node_count(), 40u);
  // A node with the window's reach of three columns on the inside only.
  EXPECT_EQ(graph.degree({5, 3}), 7 * 4 - 1);
}

TEST(ContourGraph, EmptyCorridorStillReportsEveryRow) {
  const geo::Geos g;
  const auto terrain = grid(6, 6, level);
  fixture::StatusLog status;
  const CorridorGraph graph =
      contour_graph(std::vector<geo::XY>{{200, 200}, {260, 200}}, terrain, box(g, -1, -1, 11, 11), status.fn());
  EXPECT_EQ(graph.node_count(), 0u);
  EXPECT_EQ(graph.edge_count(), 0u);
  EXPECT_EQ(status.texts.size(), 6u);
}

TEST(ContourGraph, ProgressTextsShowTheRowCount) {
  const geo::Geos g;
  const auto terrain = grid(120, 3, level);
  fixture::StatusLog status;
  contour_graph(std::vector<geo::XY>{{0, 0}, {4, 238}}, terrain, box(g, -1, -1, 5, 239), status.fn());
  ASSERT_EQ(status.texts.size(), 120u);
  EXPECT_EQ(status.texts[2], "Đang xử lý 2/120 đoạn");
  EXPECT_EQ(status.texts[119], "Đang xử lý 119/120 đoạn");
}

TEST(ContourGraph, GridOfOneRowOrColumnFailsBeforeAnyProgress) {
  const geo::Geos g;
  for (auto [rows, cols] : {std::pair{1, 6}, std::pair{6, 1}}) {
    const auto terrain = grid(rows, cols, level);
    fixture::StatusLog status;
    EXPECT_THROW(contour_graph(std::vector<geo::XY>{{0, 0}, {10, 0}}, terrain, box(g, -1, -1, 11, 11), status.fn()),
                 numeric::NumericError);
    EXPECT_TRUE(status.texts.empty());
  }
}

// A chain of edges across a corridor cut in two: the parts are joined where
// they lie within three nodes of each other, and apart otherwise.
TEST(CorridorGraphSearch, LegsAcrossGapsAndLegsOfOneNode) {
  const auto mask_of = [](int gap) {
    NodeMask m(3, 12, 0);
    for (int c = 0; c < 12; ++c) {
      if (c < 4 || c >= 4 + gap) {
        for (int r = 0; r < 3; ++r) m(r, c) = 1;
      }
    }
    return m;
  };
  const auto unit = [](int, int, int, int) { return 1.0; };
  const auto none = [](int) {};
  const CorridorGraph narrow = CorridorGraph::build(mask_of(2), 3, unit, none);  // columns 4, 5 out
  const LegPath across = narrow.least_cost_path({1, 0}, {1, 11});
  EXPECT_EQ(across.failure, SearchFailure::none);
  EXPECT_EQ(across.nodes.front(), (GridNode{1, 0}));
  EXPECT_EQ(across.nodes.back(), (GridNode{1, 11}));
  EXPECT_EQ(across.nodes.size(), 5u);  // four moves of at most three columns

  const CorridorGraph wide = CorridorGraph::build(mask_of(3), 3, unit, none);  // columns 4..6 out
  EXPECT_EQ(wide.least_cost_path({1, 0}, {1, 11}).failure, SearchFailure::unreachable);
  EXPECT_EQ(wide.least_cost_path({1, 5}, {1, 11}).failure, SearchFailure::start_not_in_graph);
  EXPECT_EQ(wide.least_cost_path({1, 0}, {1, 5}).failure, SearchFailure::end_not_in_graph);
  EXPECT_EQ(wide.least_cost_path({1, 0}, {9, 0}).failure, SearchFailure::end_not_in_graph);  // off the grid

  const LegPath one = wide.least_cost_path({2, 2}, {2, 2});
  EXPECT_EQ(one.nodes, (std::vector<GridNode>{{2, 2}}));

  // The second leg fails: the route names it.
  const std::vector<GridNode> clicks{{0, 0}, {2, 3}, {2, 11}};
  const RoutePath r = wide.route_through(clicks);
  EXPECT_EQ(r.failure, SearchFailure::unreachable);
  EXPECT_EQ(r.failed_leg, 1u);
  EXPECT_TRUE(r.nodes.empty());
}

// The cheapest chain is found: with moves of one column cheap and every
// other move dear, the path keeps to its row.
TEST(CorridorGraphSearch, FindsTheLeastCostChain) {
  NodeMask all(5, 8, 1);
  const auto weight = [](int r, int c, int nr, int nc) {
    return (nr == r && std::abs(nc - c) == 1) ? 1.0 : 50.0;
  };
  const CorridorGraph g = CorridorGraph::build(all, 3, weight, [](int) {});
  const LegPath p = g.least_cost_path({2, 0}, {2, 7});
  ASSERT_EQ(p.nodes.size(), 8u);
  for (int c = 0; c < 8; ++c) EXPECT_EQ(p.nodes[static_cast<size_t>(c)], (GridNode{2, c}));
  // Every pair of nodes at most three rows and three columns apart, once.
  size_t pairs = 0;
  for (int a = 0; a < 40; ++a) {
    for (int b = a + 1; b < 40; ++b) pairs += std::abs(a / 8 - b / 8) <= 3 && std::abs(a % 8 - b % 8) <= 3;
  }
  EXPECT_EQ(g.edge_count(), pairs);
  EXPECT_EQ(g.node_count(), 40u);
}

struct JoinCase {
  const char* name;
  std::vector<std::vector<GridNode>> legs;
  std::vector<GridNode> joined;
};

TEST(JoinLegs, EachJointStandsOnce) {
  const std::vector<JoinCase> cases = {
      {"one leg", {{{0, 0}, {0, 1}, {0, 2}}}, {{0, 0}, {0, 1}, {0, 2}}},
      {"two legs", {{{0, 0}, {0, 1}}, {{0, 1}, {1, 1}, {2, 1}}}, {{0, 0}, {0, 1}, {1, 1}, {2, 1}}},
      {"a later leg of one node adds nothing", {{{0, 0}, {0, 1}}, {{0, 1}}, {{0, 1}, {0, 2}}},
       {{0, 0}, {0, 1}, {0, 2}}},
      {"a first leg of one node", {{{3, 3}}, {{3, 3}, {3, 4}}}, {{3, 3}, {3, 4}}},
      {"doubling back keeps each pass", {{{0, 0}, {0, 1}, {0, 2}}, {{0, 2}, {0, 1}, {0, 0}}},
       {{0, 0}, {0, 1}, {0, 2}, {0, 1}, {0, 0}}},
      {"no legs", {}, {}},
  };
  for (const JoinCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(join_legs(c.legs), c.joined);
  }
}

// New weights for the same corridor go to the arcs in the order of the scan,
// and the search follows them.
TEST(CorridorGraphSearch, WeighedAnewInScanOrder) {
  NodeMask all(3, 6, 1);
  all(0, 0) = 0;
  std::vector<std::array<int, 4>> scan;
  const auto record = [&](int r, int c, int nr, int nc) {
    scan.push_back({r, c, nr, nc});
    return 1.0;
  };
  CorridorGraph g = CorridorGraph::build(all, 3, record, [](int) {});
  ASSERT_EQ(g.arc_count(), scan.size());
  EXPECT_EQ(g.arc_count(), 2 * g.edge_count());
  // Each arc's new weight tells where the scan met it.
  std::vector<double> weights(scan.size());
  for (size_t i = 0; i < scan.size(); ++i) {
    const auto [r, c, nr, nc] = scan[i];
    weights[i] = 1000.0 * r + 100.0 * c + 10.0 * nr + nc;
  }
  g.swap_weights(weights);
  for (const auto& [r, c, nr, nc] : scan) {
    EXPECT_EQ(*g.weight({r, c}, {nr, nc}), 1000.0 * r + 100.0 * c + 10.0 * nr + nc);
  }
  EXPECT_EQ(weights, std::vector<double>(scan.size(), 1.0));  // the weights it held
  // Cheap steps along the middle row only: the path keeps to it, one column at a time.
  for (size_t i = 0; i < scan.size(); ++i) {
    const auto [r, c, nr, nc] = scan[i];
    weights[i] = (r == 1 && nr == 1 && std::abs(nc - c) == 1) ? 1.0 : 10.0;
  }
  g.swap_weights(weights);
  EXPECT_EQ(g.least_cost_path({1, 0}, {1, 5}).nodes.size(), 6u);
  std::vector<double> too_few(3, 1.0);
  EXPECT_THROW(g.swap_weights(too_few), std::invalid_argument);
}

}  // namespace
}  // namespace rc::routing

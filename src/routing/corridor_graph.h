// The route graph over the grid nodes of a corridor, and the least-cost
// search on it. Shared by the routers: each gives its own edge weight.
//
// Every corridor node is joined to every other corridor node up to `reach`
// rows and `reach` columns away (the window is cut at the grid's border,
// never wrapped). Only the two end nodes of a join are tested against the
// corridor. The graph is undirected: each join is met from both of its ends,
// and the weight must not depend on which end is met first. A corridor node
// without any join is no node of the graph.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "routing/grid_index.h"

namespace rc::routing {

// Why a route search found no route.
enum class SearchFailure {
  none,
  start_not_in_graph,  // the first node of a leg is no node of the graph
  end_not_in_graph,    // the last node of a leg is no node of the graph
  unreachable,         // no chain of edges joins the two nodes of a leg
};

struct LegPath {
  std::vector<GridNode> nodes;  // from the start node to the end node, both included
  SearchFailure failure = SearchFailure::none;
};

struct RoutePath {
  std::vector<GridNode> nodes;  // the joined legs
  SearchFailure failure = SearchFailure::none;
  std::size_t failed_leg = 0;  // the leg that failed (leg i joins waypoints i and i + 1)
};

class CorridorGraph {
 public:
  // Scans the nodes row by row (row_start(r) is called at the start of every
  // row, whether or not a node of the row is inside) and, for each node
  // inside, the offsets (dr, dc) from -reach to reach, rows outer: every
  // neighbour inside gets the edge weight(r, c, nr, nc). Each edge is held as
  // two arcs, one from each end; weight is called once per arc, in the order
  // of the arcs (the order of the scan).
  template <class Weight, class RowStart>
  static CorridorGraph build(const NodeMask& inside, int reach, Weight&& weight, RowStart&& row_start);

  // The most arcs build can make: every node inside with its whole window.
  static std::size_t arc_bound(const NodeMask& inside, int reach) {
    const auto count = static_cast<std::size_t>(std::count(inside.values().begin(), inside.values().end(), 1));
    return count * static_cast<std::size_t>((2 * reach + 1) * (2 * reach + 1) - 1);
  }

  CorridorGraph(CorridorGraph&&) noexcept;
  CorridorGraph& operator=(CorridorGraph&&) noexcept;
  ~CorridorGraph();

  // Whether the node is a node of the graph: inside the corridor and with
  // at least one edge.
  bool contains(GridNode n) const;
  std::size_t node_count() const;
  std::size_t edge_count() const;  // undirected edges
  int degree(GridNode n) const;
  // The weight of the edge between a and b, if they are joined.
  std::optional<double> weight(GridNode a, GridNode b) const;

  // The arcs: each edge counted from both of its ends.
  std::size_t arc_count() const;
  // Weighs the same corridor anew: weights[i] becomes the weight of the i-th
  // arc of the scan (the i-th call of build's weight function), and weights
  // takes the weights the graph held, so that a router that weighs one
  // corridor several ways scans it once and reuses one spare buffer.
  // Throws std::invalid_argument unless weights holds arc_count() values.
  void swap_weights(std::vector<double>& weights);

  // A path of least total weight from `from` to `to` (Dijkstra's search,
  // stopped once `to` is settled). Among paths of equal weight any one may
  // come back. from == to gives that one node.
  LegPath least_cost_path(GridNode from, GridNode to) const;

  // The legs between consecutive waypoint nodes, joined: the first leg
  // whole, each later leg without its first node (where the previous leg
  // ended). Stops at the first leg that fails.
  RoutePath route_through(std::span<const GridNode> waypoints) const;

 private:
  struct Impl;
  CorridorGraph(const NodeMask& inside, std::vector<int> vertex_of);
  int vertex(GridNode n) const;
  void finish(const std::vector<std::pair<int, int>>& arcs, std::vector<double>&& weights);
  static std::vector<int> number_nodes(const NodeMask& inside);

  std::size_t rows_ = 0;
  std::size_t cols_ = 0;
  std::vector<int> vertex_of_;  // per grid node: its vertex, -1 outside the corridor
  std::unique_ptr<Impl> impl_;
};

// The legs joined into one chain: the first whole, each later one without
// its first node.
std::vector<GridNode> join_legs(std::span<const std::vector<GridNode>> legs);

template <class Weight, class RowStart>
CorridorGraph CorridorGraph::build(const NodeMask& inside, int reach, Weight&& weight, RowStart&& row_start) {
  CorridorGraph g(inside, number_nodes(inside));
  std::vector<std::pair<int, int>> arcs;
  std::vector<double> weights;
  arcs.reserve(arc_bound(inside, reach));
  weights.reserve(arc_bound(inside, reach));
  const int rows = static_cast<int>(inside.rows());
  const int cols = static_cast<int>(inside.cols());
  for (int r = 0; r < rows; ++r) {
    row_start(r);
    for (int c = 0; c < cols; ++c) {
      const int from = g.vertex_of_[static_cast<std::size_t>(r) * inside.cols() + static_cast<std::size_t>(c)];
      if (from < 0) continue;
      for (int dr = -reach; dr <= reach; ++dr) {
        for (int dc = -reach; dc <= reach; ++dc) {
          if (dr == 0 && dc == 0) continue;
          const int nr = r + dr;
          const int nc = c + dc;
          if (nr < 0 || nr >= rows || nc < 0 || nc >= cols) continue;
          const int to = g.vertex_of_[static_cast<std::size_t>(nr) * inside.cols() + static_cast<std::size_t>(nc)];
          if (to < 0) continue;
          arcs.emplace_back(from, to);
          weights.push_back(weight(r, c, nr, nc));
        }
      }
    }
  }
  g.finish(arcs, std::move(weights));
  return g;
}

}  // namespace rc::routing

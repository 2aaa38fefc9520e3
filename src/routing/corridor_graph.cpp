/*
 * Holds the corridor's grid nodes as a compressed graph and answers shortest-path queries on it.
 * Mask cells are numbered in row order, finish() stores the arcs and the inverse numbering, and
 * later lookups translate between grid nodes and vertices through these two tables. Weights sit in
 * an array parallel to the arcs, so they can be exchanged without rebuilding the graph. A route is
 * searched leg by leg, each search stopping at its target, and the legs are then joined into one
 * node list.
 */
#include "routing/corridor_graph.h"

#include <boost/graph/compressed_sparse_row_graph.hpp>
#include <boost/graph/dijkstra_shortest_paths_no_color_map.hpp>
#include <boost/property_map/property_map.hpp>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

namespace rc::routing {

namespace {

// The arcs carry no property: their weights are held apart, by arc index
// (the order of the scan, which the sorted-edge constructor keeps), so that
// they can be replaced whole.
using Graph = boost::compressed_sparse_row_graph<boost::directedS>;
using Vertex = boost::graph_traits<Graph>::vertex_descriptor;

// Thrown by the visitor to end the search once the target is settled.
struct TargetSettled {};

// Dijkstra examines a vertex when it leaves the queue, and with no negative weights its distance
// and predecessor are final by then. Throwing is the way to leave the Boost search early.
class StopAtTarget : public boost::default_dijkstra_visitor {
 public:
  explicit StopAtTarget(Vertex target) : target_(target) {}
  void examine_vertex(Vertex u, const Graph&) const {
    if (u == target_) throw TargetSettled{};
  }

 private:
  Vertex target_;
};

}  // namespace

// The two arrays follow the graph's own numbering: weight by edge index, node_of by vertex.
// Changing the order of one without the other would silently misplace costs or nodes.
struct CorridorGraph::Impl {
  Graph graph;
  std::vector<double> weight;     // per arc
  std::vector<GridNode> node_of;  // per vertex

  double arc_weight(boost::graph_traits<Graph>::edge_descriptor e) const {
    return weight[boost::get(boost::edge_index, graph, e)];
  }
};

// Leaves the graph empty; finish() must run before any query.
CorridorGraph::CorridorGraph(const NodeMask& inside, std::vector<int> vertex_of)
    : rows_(inside.rows()), cols_(inside.cols()), vertex_of_(std::move(vertex_of)), impl_(std::make_unique<Impl>()) {}

// These members are defined here because destroying the unique_ptr needs the complete Impl.
CorridorGraph::CorridorGraph(CorridorGraph&&) noexcept = default;
CorridorGraph& CorridorGraph::operator=(CorridorGraph&&) noexcept = default;
CorridorGraph::~CorridorGraph() = default;

// A mask of {1, 0, 1, 1} gives {0, -1, 1, 2}: vertex numbers are dense and rise in row-major
// order, and -1 marks a cell outside.
std::vector<int> CorridorGraph::number_nodes(const NodeMask& inside) {
  std::vector<int> vertex_of(inside.size(), -1);
  int next = 0;
  for (std::size_t i = 0; i < inside.size(); ++i) {
    if (inside.values()[i]) vertex_of[i] = next++;
  }
  return vertex_of;
}

// Entry k of weights must belong to entry k of arcs, and the arcs must be sorted by source vertex.
void CorridorGraph::finish(const std::vector<std::pair<int, int>>& arcs, std::vector<double>&& weights) {
  const std::size_t vertices = static_cast<std::size_t>(
      std::count_if(vertex_of_.begin(), vertex_of_.end(), [](int v) { return v >= 0; }));
  impl_->node_of.resize(vertices);
  for (std::size_t i = 0; i < vertex_of_.size(); ++i) {
    if (vertex_of_[i] >= 0) {
      // Undoes the row-major index: with 5 columns, i = 7 is row 1, column 2.
      impl_->node_of[static_cast<std::size_t>(vertex_of_[i])] = {static_cast<int>(i / cols_),
                                                                  static_cast<int>(i % cols_)};
    }
  }
  // The scan visits the nodes in vertex order, so the arcs come sorted by
  // their source.
  impl_->graph = Graph(boost::edges_are_sorted, arcs.begin(), arcs.end(), vertices);
  impl_->weight = std::move(weights);
}

std::size_t CorridorGraph::arc_count() const { return boost::num_edges(impl_->graph); }

// The caller's vector receives the previous weights, so a second call with it restores them. The
// new ones must be in arc order; only their number is checked.
void CorridorGraph::swap_weights(std::vector<double>& weights) {
  if (weights.size() != arc_count()) {
    throw std::invalid_argument("swap_weights: " + std::to_string(weights.size()) + " weights for " +
                                std::to_string(arc_count()) + " arcs");
  }
  impl_->weight.swap(weights);
}

// Gives -1 both for a node off the grid and for one outside the mask, so callers need a single
// test.
int CorridorGraph::vertex(GridNode n) const {
  if (n.row < 0 || n.col < 0 || static_cast<std::size_t>(n.row) >= rows_ || static_cast<std::size_t>(n.col) >= cols_) {
    return -1;
  }
  return vertex_of_[static_cast<std::size_t>(n.row) * cols_ + static_cast<std::size_t>(n.col)];
}

int CorridorGraph::degree(GridNode n) const {
  const int v = vertex(n);
  return v < 0 ? 0 : static_cast<int>(boost::out_degree(static_cast<Vertex>(v), impl_->graph));
}

// A node inside the mask but without outgoing arcs counts as absent, so a search from it reports a
// missing node, not an unreachable one.
bool CorridorGraph::contains(GridNode n) const { return degree(n) > 0; }

std::size_t CorridorGraph::node_count() const {
  std::size_t count = 0;
  for (Vertex v = 0; v < boost::num_vertices(impl_->graph); ++v) count += boost::out_degree(v, impl_->graph) > 0;
  return count;
}

// Two opposite arcs count as one edge.
std::size_t CorridorGraph::edge_count() const { return boost::num_edges(impl_->graph) / 2; }

// Scans the outgoing arcs of a, so the answer is for the direction a to b; it is empty when either
// node has no vertex or no arc joins them.
std::optional<double> CorridorGraph::weight(GridNode a, GridNode b) const {
  const int va = vertex(a);
  const int vb = vertex(b);
  if (va < 0 || vb < 0) return std::nullopt;
  for (auto [e, end] = boost::out_edges(static_cast<Vertex>(va), impl_->graph); e != end; ++e) {
    if (boost::target(*e, impl_->graph) == static_cast<Vertex>(vb)) return impl_->arc_weight(*e);
  }
  return std::nullopt;
}

LegPath CorridorGraph::least_cost_path(GridNode from, GridNode to) const {
  // The start is tested first, so when both ends are absent the start is the one reported.
  if (!contains(from)) return {{}, SearchFailure::start_not_in_graph};
  if (!contains(to)) return {{}, SearchFailure::end_not_in_graph};
  const auto s = static_cast<Vertex>(vertex(from));
  const auto t = static_cast<Vertex>(vertex(to));
  const Graph& g = impl_->graph;
  const std::size_t n = boost::num_vertices(g);
  std::vector<Vertex> pred(n);
  std::vector<double> dist(n, std::numeric_limits<double>::infinity());
  // A vertex that is its own predecessor has not been reached, which is what the test after the
  // search relies on.
  for (Vertex v = 0; v < n; ++v) pred[v] = v;
  try {
    boost::dijkstra_shortest_paths_no_color_map(
        g, s,
        boost::predecessor_map(boost::make_iterator_property_map(pred.begin(), boost::get(boost::vertex_index, g)))
            .distance_map(boost::make_iterator_property_map(dist.begin(), boost::get(boost::vertex_index, g)))
            .weight_map(boost::make_iterator_property_map(impl_->weight.begin(), boost::get(boost::edge_index, g)))
            .visitor(StopAtTarget(t)));
  } catch (const TargetSettled&) {
  }
  // The start also keeps itself as predecessor, so t == s must be let through; that leg is then
  // the single node.
  if (t != s && pred[t] == t) return {{}, SearchFailure::unreachable};
  LegPath leg;
  // Follows the predecessors back from the target and stops after adding the start, so both ends
  // are in the leg; the reversal below puts it in travel order.
  for (Vertex v = t;; v = pred[v]) {
    leg.nodes.push_back(impl_->node_of[v]);
    if (v == s) break;
  }
  std::reverse(leg.nodes.begin(), leg.nodes.end());
  return leg;
}

RoutePath CorridorGraph::route_through(std::span<const GridNode> waypoints) const {
  RoutePath route;
  std::vector<std::vector<GridNode>> legs;
  // Written as i + 1 < size() because size() - 1 would wrap around for an empty list.
  for (std::size_t i = 0; i + 1 < waypoints.size(); ++i) {
    LegPath leg = least_cost_path(waypoints[i], waypoints[i + 1]);
    if (leg.failure != SearchFailure::none) {
      route.failure = leg.failure;
      // The first failing leg ends the search, and the nodes of the legs already found are not
      // returned.
      route.failed_leg = i;
      return route;
    }
    legs.push_back(std::move(leg.nodes));
  }
  route.nodes = join_legs(legs);
  return route;
}

std::vector<GridNode> join_legs(std::span<const std::vector<GridNode>> legs) {
  std::vector<GridNode> out;
  for (std::size_t i = 0; i < legs.size(); ++i) {
    const auto& leg = legs[i];
    // Each later leg begins with the node that ended the one before: {A, B, C} and {C, D} join to
    // A, B, C, D. An empty leg skips nothing, as begin() + 1 would pass its end.
    const std::size_t skip = (i == 0 || leg.empty()) ? 0 : 1;
    out.insert(out.end(), leg.begin() + static_cast<std::ptrdiff_t>(skip), leg.end());
  }
  return out;
}

}  // namespace rc::routing

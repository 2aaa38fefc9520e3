#include "geo/disjoint_polygons.h"

#include <optional>

namespace rc::geo {

Geom DisjointPolygons::less_held(const Geom& g) const {
  if (g.is_empty()) return polygonal_part(g.clone());
  const Envelope box = g.bounds();
  std::vector<const Geom*> near;
  std::optional<Prepared> prepared;  // made for the first held polygon whose box meets g's
  for (std::size_t i = 0; i < held_.size(); ++i) {
    if (!box.meets(boxes_[i])) continue;
    if (!prepared) prepared.emplace(g);
    if (prepared->intersects(held_[i])) near.push_back(&held_[i]);
  }
  if (near.empty()) return polygonal_part(g.clone());
  return polygonal_part(near.size() == 1 ? g.difference(*near.front()) : g.difference(geos_->union_of(near)));
}

void DisjointPolygons::add(Geom g) {
  if (g.is_empty()) return;
  boxes_.push_back(g.bounds());
  held_.push_back(std::move(g));
}

}  // namespace rc::geo

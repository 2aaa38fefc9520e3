#include "geo/disjoint_polygons.h"

#include <optional>
#include <vector>

namespace rc::geo {

Geom DisjointPolygons::less_held(const Geom& g) const {
  if (g.is_empty()) return polygonal_part(g.clone());
  const Envelope box = g.bounds();
  std::vector<std::size_t> near;
  std::optional<Prepared> prepared;  // made for the first held polygon whose box meets g's
  for (std::size_t i = 0; i < held_.size(); ++i) {
    if (!box.meets(boxes_[i])) continue;
    if (!prepared) prepared.emplace(g);
    if (prepared->intersects(held_[i])) near.push_back(i);
  }
  if (near.empty()) return polygonal_part(g.clone());
  // Of each neighbour only its part within g's box counts: a long corridor
  // held beside a short one is cut down to the stretch they share before the
  // union and the difference.
  std::vector<Geom> cut;
  for (std::size_t i : near) {
    const Envelope& hb = boxes_[i];
    const bool inside = hb.minx >= box.minx && hb.miny >= box.miny && hb.maxx <= box.maxx && hb.maxy <= box.maxy;
    cut.push_back(inside ? held_[i].clone() : area_within(held_[i], box));
  }
  return polygonal_part(cut.size() == 1 ? g.difference(cut.front()) : g.difference(geos_->union_of(cut)));
}

void DisjointPolygons::add(Geom g) {
  if (g.is_empty()) return;
  boxes_.push_back(g.bounds());
  held_.push_back(std::move(g));
}

}  // namespace rc::geo

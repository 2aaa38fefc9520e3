// A set of polygons that never overlap, grown one polygon at a time, each new
// one first cut by those already held.
#pragma once

#include <cstddef>
#include <vector>

#include "geo/geos.h"

namespace rc::geo {

class DisjointPolygons {
 public:
  explicit DisjointPolygons(const Geos& geos) : geos_(&geos) {}

  // The areas of g that no held polygon covers (polygonal_part of the
  // difference with their union). Only the held polygons that meet g take
  // part (found by their boxes, then by g prepared), each cut to g's box
  // first, so a large set costs what g's neighbours cost near g, not what
  // the whole set does. g must live in this set's context.
  Geom less_held(const Geom& g) const;

  // Holds g, which must not overlap the polygons held (less_held gives such).
  void add(Geom g);

  std::size_t size() const { return held_.size(); }

 private:
  const Geos* geos_;
  std::vector<Geom> held_;
  std::vector<Envelope> boxes_;
};

}  // namespace rc::geo

/*
 * Cuts polygons by overlaying the line on the boundary, building the faces of the result and
 * keeping those that belong to the polygon.
 */
#include "geo/polygon_split.h"

namespace rc::geo {

namespace {

void split_part(const Geom& part, const Geom& line, std::vector<Geom>& pieces) {
  const Geos& geos = part.ctx();
  const Geom noded = part.boundary().union_with(line);
  const Geom faces = geos.polygonize(std::span<const Geom>(&noded, 1));
  const Prepared inside(part);
  const int n = faces.num_geometries();
  for (int i = 0; i < n; ++i) {
    Geom face = faces.part(i);
    // Polygonizing also fills the holes with faces; their interior points fall outside the part,
    // so this test drops them.
    if (inside.contains(face.point_on_surface())) pieces.push_back(std::move(face));
  }
}

}  // namespace

std::vector<Geom> split_polygon(const Geom& poly, const Geom& line) {
  std::vector<Geom> pieces;
  const int type = poly.type_id();
  if (type == GEOS_POLYGON) {
    split_part(poly, line, pieces);
  } else if (type == GEOS_MULTIPOLYGON) {
    const int n = poly.num_geometries();
    for (int i = 0; i < n; ++i) split_part(poly.part(i), line, pieces);
  } else {
    poly.ctx().fail("split: only a Polygon or a MultiPolygon can be split, not a " + poly.type_name());
  }
  return pieces;
}

}  // namespace rc::geo

/*
 * Gives plan points a height, one shared z or each point's own plus a shift, and draws polygon
 * outlines as 3D polylines at a shared z.
 */
#include "design/draw3d.h"

#include <string>

namespace rc::design {

std::vector<cad::Vec3> at_height(std::span<const geo::XY> pts, double z) {
  std::vector<cad::Vec3> out;
  out.reserve(pts.size());
  for (const geo::XY& p : pts) out.push_back({p.x, p.y, z});
  return out;
}

std::vector<cad::Vec3> raised(std::span<const geo::XYZ> pts, double dz) {
  std::vector<cad::Vec3> out;
  out.reserve(pts.size());
  for (const geo::XYZ& p : pts) out.push_back({p.x, p.y, p.z + dz});
  return out;
}

void draw_poly_3d(const geo::Geom& geom, cad::EntitySpace& msp, std::string_view layer, int color, double z) {
  std::vector<geo::Geom> polygons;
  const int type = geom.type_id();
  if (type == GEOS_POLYGON) {
    // Cloned because the list owns its geometries, so one polygon and the parts of a multi-polygon
    // share the drawing loop below.
    polygons.push_back(geom.clone());
  } else if (type == GEOS_MULTIPOLYGON) {
    const int n = geom.num_geometries();
    for (int k = 0; k < n; ++k) polygons.push_back(geom.part(k));
  }
  const cad::Attribs attribs{std::string(layer), color};
  for (const geo::Geom& p : polygons) {
    // An empty part is skipped, so no polyline without vertices is added.
    if (!p.is_empty()) msp.add_polyline3d(at_height(p.coords(), z), attribs);
  }
}

}  // namespace rc::design

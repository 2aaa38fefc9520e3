// Plan geometry drawn as 3D polylines.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "cad/dxf.h"
#include "geo/feature.h"
#include "geo/geos.h"

namespace rc::design {

// The points of a plan line at one height.
std::vector<cad::Vec3> at_height(std::span<const geo::XY> pts, double z);

// Points with their own heights, raised by dz.
std::vector<cad::Vec3> raised(std::span<const geo::XYZ> pts, double dz = 0);

// Draws the outer ring of a polygon, or of each part of a multi-polygon, as
// an open 3D polyline through its vertices (the closing one included) at
// height z on layer with colour color. Holes and other kinds of geometry draw
// nothing; the layer is not added to the layer table.
void draw_poly_3d(const geo::Geom& geom, cad::EntitySpace& msp, std::string_view layer, int color, double z);

}  // namespace rc::design

// A polygon cut into pieces by a line.
#pragma once

#include <vector>

#include "geo/geos.h"

namespace rc::geo {

// The pieces of poly cut by line: the polygon's boundary is noded with the
// line (their union), the result is polygonized, and the faces whose interior
// point (point on surface) lies inside the polygon are the pieces, in the
// polygonizer's order. A line that does not cross the polygon gives the
// polygon itself as the only piece; holes stay holes. A multi-polygon is cut
// part by part, the pieces of its first part first. Any other kind of
// geometry throws GeosError, as do GEOS's own failures.
std::vector<Geom> split_polygon(const Geom& poly, const Geom& line);

}  // namespace rc::geo

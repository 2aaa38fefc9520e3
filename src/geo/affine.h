// Plane rotations about a point, for plain coordinates and (through
// Geom::rotated) for GEOS geometries alike, so a geometry turned one way and
// its pieces turned back meet exactly.
#pragma once

#include <cmath>
#include <numbers>

#include "geo/feature.h"

namespace rc::geo {

// x' = a x + b y + xoff, y' = d x + e y + yoff.
struct Rotation {
  double a = 1, b = 0, d = 0, e = 1, xoff = 0, yoff = 0;

  // A turn by `degrees` counter-clockwise about origin. A cosine or sine
  // below 2.5e-16 in magnitude is taken as 0, so that quarter and half turns
  // move coordinates exactly (a turn by 90 degrees maps (1, 0) to (0, 1), not
  // to (6e-17, 1)); a turn by 0 leaves every coordinate unchanged.
  static Rotation about(XY origin, double degrees) {
    const double r = degrees * std::numbers::pi / 180.0;
    double c = std::cos(r);
    double s = std::sin(r);
    if (std::abs(c) < 2.5e-16) c = 0.0;
    if (std::abs(s) < 2.5e-16) s = 0.0;
    Rotation t;
    t.a = c;
    t.b = -s;
    t.d = s;
    t.e = c;
    t.xoff = origin.x - origin.x * c + origin.y * s;
    t.yoff = origin.y - origin.x * s - origin.y * c;
    return t;
  }

  XY apply(XY p) const { return {a * p.x + b * p.y + xoff, d * p.x + e * p.y + yoff}; }
};

}  // namespace rc::geo

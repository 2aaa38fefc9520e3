// Linear heights at positions along a line (a road's centre points, a
// profile every metre) from the Delaunay triangulation of the elevation
// samples, without triangulating samples far from the line.
//
// The triangle of the whole triangulation that holds a position depends only
// on the samples near it: a triangle whose circumcircle holds no sample is a
// Delaunay triangle of any set of samples that contains its corners. So the
// samples within a band around the positions, and the corners of the
// samples' convex hull (so that both triangulations cover the same ground),
// are triangulated, and the answer at a position is taken from that
// triangulation once no sample outside the band is found in the circumcircle
// of its triangle: the triangle is then the one the whole triangulation has
// there. Where that cannot be shown for every position (uneven samples, a
// sliver along the hull's edge with a huge circle), a wider band is tried,
// then all the samples are triangulated. Where four or more samples lie on
// one circle (as rounded samples often do), either triangulation is a
// Delaunay triangulation, and one may split that cell along the other
// diagonal than the other does.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "geo/feature.h"

namespace rc::numeric {

struct LineHeights {
  std::vector<double> z;        // linear height at each position; NaN outside the hull
  std::size_t triangulated = 0;  // how many samples the answer was triangulated from
};

// xy and z are parallel (else NumericError). Samples that LinearInterpolator
// leaves out (a height or position not finite, a repeated position) are left
// out here too. Throws NumericError when the samples make no triangle (fewer
// than three usable samples, or all of them on one line).
LineHeights linear_heights_along(std::span<const geo::XY> xy, std::span<const double> z,
                                 std::span<const geo::XY> at);

}  // namespace rc::numeric

// Heights at positions along a line (a road's centre points, a profile every
// metre) from the Delaunay triangulation of the elevation samples, linear
// where a triangle joins neighbouring samples and the fill from the nearest
// samples elsewhere (delaunay.h), without triangulating samples far from the
// line: the samples
// within a band around the positions are triangulated where that gives the
// same answers (local_delaunay.h), all of them elsewhere.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "geo/feature.h"

namespace rc::numeric {

struct LineHeights {
  std::vector<double> z;        // the height at each position (LinearInterpolator::filled_at)
  std::size_t triangulated = 0;  // how many samples the answer was triangulated from
};

// xy and z are parallel (else NumericError). Samples that LinearInterpolator
// leaves out (a height or position not finite, a repeated position) are left
// out here too. Throws NumericError when the samples make no triangle (fewer
// than three usable samples, or all of them on one line).
LineHeights linear_heights_along(std::span<const geo::XY> xy, std::span<const double> z,
                                 std::span<const geo::XY> at);

}  // namespace rc::numeric

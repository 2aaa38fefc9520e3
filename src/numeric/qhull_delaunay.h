// The Delaunay triangulation that LinearInterpolator is built on, made by
// Qhull (reentrant library, linked statically).
//
// The triangles are those of Qhull's options "d Qt Qbb Qc Qz Q12", in the same
// order and with their vertices in the same order, made at less cost: Qhull
// runs without 'Qt' and without the checks that move no facet ('Q5' skips the
// final widening of outer planes; the marking of "good" facets is not run),
// and each facet that Qhull merged from cospherical points (the squares of a
// nearly regular lattice, say) is split here exactly as 'Qt' splits it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "geo/feature.h"

namespace rc::numeric {

using QhullTriangle = std::array<std::uint32_t, 3>;

// The lower Delaunay triangles of pts (indexes into pts): first the facets
// Qhull made as triangles, in Qhull's order, then the pieces of each merged
// facet. Zero-area triangles may be among them. Throws NumericError, one
// line naming the failure with Qhull's own error line in parentheses, when
// Qhull fails (fewer than three points, all on a line within its precision).
std::vector<QhullTriangle> qhull_delaunay(std::span<const geo::XY> pts);

}  // namespace rc::numeric

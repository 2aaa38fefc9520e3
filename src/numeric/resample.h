// Resampling a line at a nominal step.
#pragma once

#include <span>
#include <vector>

#include "geo/feature.h"

namespace rc::numeric {

// Every segment from one vertex to the next is cut into
// max(1, floor(segment length / step)) equal pieces; the result is the start
// of every piece, in order, followed by the line's last vertex. A segment
// shorter than the step therefore gives only its start, and a 2.5 m segment at
// step 1 gives pieces of 1.25 m. An empty line gives an empty list, a single
// vertex itself. A step that is not a positive finite number, or a line so
// long that the result would not fit in memory, throws NumericError.
std::vector<geo::XY> resample_line(std::span<const geo::XY> line, double step);

// pieces + 1 points along the line, at the fractions 0, 1/pieces, ..., 1 of
// its length: the points GEOS's interpolation along a line string gives (the
// same length sums, comparisons and arithmetic, so the same doubles), found
// in one walk along the line instead of one walk from its start per point.
// A line whose length is not a finite number gives its last vertex
// throughout, as in GEOS. The line needs at least one vertex; pieces at
// least 1.
std::vector<geo::XY> points_at_even_fractions(std::span<const geo::XY> line, size_t pieces);

// The length of a line as GEOS sums it: sqrt(dx * dx + dy * dy) per segment,
// added in order.
double line_length(std::span<const geo::XY> line);

}  // namespace rc::numeric

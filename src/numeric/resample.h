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

}  // namespace rc::numeric

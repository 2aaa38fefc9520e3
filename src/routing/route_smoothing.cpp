#include "routing/route_smoothing.h"

#include "numeric/smoothing_spline.h"

namespace rc::routing {

std::vector<geo::XYZ> smooth_track(std::span<const geo::XYZ> nodes, double s) {
  const numeric::SmoothingSplineFit fit = numeric::fit_smoothing_spline(nodes, s);
  return fit.curve.at(numeric::even_parameters(kTrackPointsPerNode * nodes.size()));
}

}  // namespace rc::routing

/*
 * Fits one smoothing spline to a chain of points and resamples it; smooth_track lets a failed fit
 * throw, while smooth_path turns any std::exception into the unchanged input with a tag saying
 * why.
 */
#include "routing/route_smoothing.h"

#include <exception>

#include "numeric/smoothing_spline.h"

namespace rc::routing {

namespace {

std::vector<geo::XYZ> sample_track(const numeric::SplineCurve3& curve, std::size_t nodes) {
  // The chain's size sets only the sampling density: 4 nodes give 5 * 4 = 20 parameters.
  return curve.at(numeric::even_parameters(kTrackPointsPerNode * nodes));
}

}  // namespace

std::vector<geo::XYZ> smooth_track(std::span<const geo::XYZ> nodes, double s) {
  return sample_track(numeric::fit_smoothing_spline(nodes, s).curve, nodes.size());
}

SmoothedPath smooth_path(std::span<const geo::XYZ> path_pts) {
  auto as_it_was = [&](PathSmoothing how) { return SmoothedPath{{path_pts.begin(), path_pts.end()}, how}; };
  // Tested ahead of the fit so that a short path is told apart from fit_failed.
  if (path_pts.size() < 4) return as_it_was(PathSmoothing::too_short);
  // Whatever stops the fit or the sampling, the route stays as routed.
  try {
    const numeric::SmoothingSplineFit fit = numeric::fit_smoothing_spline(path_pts, kScenarioSmoothing);
    return {sample_track(fit.curve, path_pts.size()),
            numeric::met_bound(fit.end) ? PathSmoothing::smoothed : PathSmoothing::stopped_short};
  } catch (const std::exception&) {
    return as_it_was(PathSmoothing::fit_failed);
  }
}

}  // namespace rc::routing

// The ten-scenario route set of one feature, outside the build modes (the
// headless driver runs it on real data): the feature's working polygon and
// 2 m grid made as a surface build makes them, in the local frame a build
// would set up for the coordinate system; the ten weight scenarios routed
// through the waypoints; one 3D drawing with a layer per route.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "geo/feature.h"
#include "pipeline/build_params.h"
#include "pipeline/build_ui.h"

namespace rc::pipeline {

struct RouteSetRequest {
  BuildParams params;            // every feature of the KML and the samples; idx: the feature routed
  std::string epsg;              // the coordinate system's code, as typed
  std::vector<geo::XY> points;   // the waypoints, in local metres of that frame
  std::filesystem::path out;     // the drawing written
};

// Puts every log line on ui as a build would (the anchor, each scenario
// before it is routed, each route drawn) and writes the drawing. The number
// of routes drawn, or nothing when the set failed: its "error" item says why
// (a feature that makes no polygon, a code that is no coordinate system, a
// router error, a drawing that cannot be written) and no drawing is written.
std::optional<std::size_t> run_route_set(const RouteSetRequest& request, BuildUi& ui);

}  // namespace rc::pipeline

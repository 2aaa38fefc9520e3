// The routers' answer: a named 3D track, as the build draws it.
#pragma once

#include <string>
#include <vector>

#include "geo/feature.h"

namespace rc::routing {

// A named 3D track in the local frame, from its start to its end.
struct RouteRecord {
  std::string name;
  std::vector<geo::XYZ> path;
};

}  // namespace rc::routing

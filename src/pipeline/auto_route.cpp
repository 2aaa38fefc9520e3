#include "pipeline/auto_route.h"

namespace rc::pipeline {

void launch_auto_route(BuildContext&, const SurfaceFeature&) {
  // The point picker and the router are not built yet: the feature keeps its
  // surface only.
}

}  // namespace rc::pipeline

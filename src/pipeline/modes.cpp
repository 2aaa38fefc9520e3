#include "pipeline/modes.h"

namespace rc::pipeline {

void run_mode(BuildContext& ctx) {
  // The surface, road, profile, route and planting branches plug in here.
  (void)ctx;
}

void run_overlays(BuildContext& ctx) { (void)ctx; }

}  // namespace rc::pipeline

#include "pipeline/build_context.h"

namespace rc::pipeline {

const numeric::SampleHeights& BuildContext::sample_heights() {
  if (!sample_heights_) {
    std::vector<double> z;
    z.reserve(pts_3d_local.size());
    for (const geo::XYZ& p : pts_3d_local) z.push_back(p.z);
    sample_heights_ = std::make_unique<numeric::SampleHeights>(p_xy_local, z);
  }
  return *sample_heights_;
}

}  // namespace rc::pipeline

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

std::string BuildContext::free_output_name(std::string_view name) const {
  std::string file = base::fit_file_name(name);
  const auto written = [&](const std::string& f) {
    return std::filesystem::is_regular_file(std::filesystem::symlink_status(output_file(f)));
  };
  for (int k = 2; written(file); ++k) file = base::numbered_file_name(name, k);
  return file;
}

bool BuildContext::in_frame(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= feature_in_frame.size()) return true;
  return feature_in_frame[static_cast<size_t>(index)] != 0;
}

bool BuildContext::in_frame(const geo::KmlFeature& f) const {
  const geo::KmlFeature* first = p.features.data();
  if (&f < first || &f >= first + p.features.size()) return frame->converts(f.geometry.coords);
  return in_frame(static_cast<int>(&f - first));
}

}  // namespace rc::pipeline

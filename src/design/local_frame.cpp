#include "design/local_frame.h"

namespace rc::design {

LocalFrame::LocalFrame(const geo::ProjContext& ctx, std::string_view code)
    : inv_proj_(ctx, "EPSG:" + std::string(code), "EPSG:4326"),
      proj_(ctx, "EPSG:4326", "EPSG:" + std::string(code)) {}

void LocalFrame::set_anchor(double lon, double lat) {
  const geo::XY p = proj_(lon, lat);
  dx_ = -p.x;
  dy_ = -p.y;
}

void LocalFrame::tr_inplace(double* x, double* y, size_t n) const {
  proj_.transform(x, y, n);
  for (size_t i = 0; i < n; ++i) {
    x[i] += dx_;
    y[i] += dy_;
  }
}

}  // namespace rc::design

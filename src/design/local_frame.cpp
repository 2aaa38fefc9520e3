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

size_t LocalFrame::tr_inplace_or_nan(double* x, double* y, size_t n) const {
  const size_t failed = proj_.transform_or_nan(x, y, n);
  for (size_t i = 0; i < n; ++i) {
    x[i] += dx_;
    y[i] += dy_;
  }
  return failed;
}

bool LocalFrame::converts(const std::vector<geo::XY>& lonlat) const {
  std::vector<double> xs(lonlat.size()), ys(lonlat.size());
  for (size_t i = 0; i < lonlat.size(); ++i) {
    xs[i] = lonlat[i].x;
    ys[i] = lonlat[i].y;
  }
  return proj_.transform_or_nan(xs.data(), ys.data(), xs.size()) == 0;
}

void LocalFrame::to_geo_inplace(double* x, double* y, size_t n) const {
  for (size_t i = 0; i < n; ++i) {
    x[i] -= dx_;
    y[i] -= dy_;
  }
  inv_proj_.transform(x, y, n);
}

}  // namespace rc::design

/*
 * Moves points between WGS84 and a local frame by pairing a PROJ transformation with a plain
 * shift. Going in, the projection runs first and dx_, dy_ are added; coming back, they are
 * subtracted before the inverse projection. set_anchor must therefore run before points are
 * converted, since until then both offsets are zero.
 */
#include "design/local_frame.h"

namespace rc::design {

namespace {

// A transformation between the user's system and WGS84; a failure says in
// Vietnamese what is wrong with the code the user typed, PROJ's own words in
// parentheses.
geo::Projection frame_projection(const geo::ProjContext& ctx, std::string_view code, bool to_user) {
  const std::string user = "EPSG:" + std::string(code);
  try {
    return to_user ? geo::Projection(ctx, "EPSG:4326", user) : geo::Projection(ctx, user, "EPSG:4326");
  } catch (const geo::ProjError& e) {
    // Tells apart a code missing from the catalogue and a known system that still cannot be used,
    // so each gets its own advice.
    if (!geo::crs_known(ctx, user)) {
      throw geo::ProjError("Mã EPSG \"" + std::string(code) +
                           "\" không có trong danh mục hệ tọa độ: hãy nhập đúng con số của một mã EPSG, ví dụ 3405 (" +
                           e.what() + ")");
    }
    throw geo::ProjError("Hệ tọa độ EPSG:" + std::string(code) +
                         " không dùng được cho bản vẽ: hãy nhập mã của một hệ tọa độ phẳng hoặc địa lý, ví dụ 3405 (" +
                         e.what() + ")");
  }
}

}  // namespace

LocalFrame::LocalFrame(const geo::ProjContext& ctx, std::string_view code)
    : inv_proj_(frame_projection(ctx, code, false)), proj_(frame_projection(ctx, code, true)) {}

void LocalFrame::set_anchor(double lon, double lat) {
  const geo::XY p = proj_(lon, lat);
  // An anchor projected to easting 500000 gives dx_ = -500000, so a point at 500012 lands at x =
  // 12.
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
  // Failed points need no test here: NaN plus an offset stays NaN.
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
  // Works on copies, so the caller's points stay unchanged; an empty list converts.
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

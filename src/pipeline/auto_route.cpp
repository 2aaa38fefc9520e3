#include "pipeline/auto_route.h"

#include <exception>
#include <string>
#include <vector>

#include "routing/contour_router.h"
#include "routing/route_picker.h"

namespace rc::pipeline {

namespace {

const char* const kStarting = "--- ĐANG KHỞI TẠO PHÓNG TUYẾN TỰ ĐỘNG ---";
const char* const kCancelled = "Người dùng đã hủy chọn điểm hoặc chọn sai.";
const char* const kRouteLayerPrefix = "3D-ROAD-SCENARIO-";

const char* const kGraphFailed = "lỗi khi dựng hành lang tuyến: ";

std::string no_route(const std::string& name, const std::string& reason) {
  return "Không tìm được tuyến cho " + name + ": " + reason;
}

std::string route_drawn(const std::string& route) { return "Đã vẽ kịch bản: " + route; }

// The picker shows the feature's 2 m grid, its working polygon and every
// feature of the 2D plan, and gives back the clicked waypoints. The working
// polygon is shown by its boundary as drawn, closed: the ring of p_poly, or,
// where that ring crosses itself and p_poly holds the polygons it encloses,
// the ring the user drew.
std::vector<geo::XY> request_points_from_ui(BuildContext& ctx, const SurfaceFeature& feature) {
  routing::PickerScene scene;
  scene.grid = &ctx.grid_s;
  std::vector<geo::XY>& ring = scene.working_ring = feature.poly_pts;
  if (!ring.empty() && !(ring.front() == ring.back())) ring.push_back(ring.front());
  scene.plan = ctx.parcel_data_met;
  return ctx.ui.pick_route_points(scene);
}

}  // namespace

void draw_route_records(BuildContext& ctx, const std::vector<routing::RouteRecord>& results) {
  for (std::size_t i = 0; i < results.size(); ++i) {
    const routing::RouteRecord& route = results[i];
    const std::string layer_name = kRouteLayerPrefix + route.name;
    ctx.doc.ensure_layer(layer_name, static_cast<int>(i % 7 + 1));
    std::vector<cad::Vec3> pts;
    pts.reserve(route.path.size());
    for (const geo::XYZ& p : route.path) pts.push_back({p.x, p.y, p.z});
    ctx.doc.modelspace().add_polyline3d(pts, cad::Attribs{layer_name, {}});
    ctx.log(route_drawn(route.name));
  }
}

void launch_auto_route(BuildContext& ctx, const SurfaceFeature& feature) {
  ctx.log(kStarting);
  const std::vector<geo::XY> route_points = request_points_from_ui(ctx, feature);
  if (route_points.size() < 2) {
    ctx.post("error", kCancelled);
    return;
  }
  // A route that cannot be found is this feature's failure alone: the build
  // reports why and goes on, and its drawings are still saved. So is a
  // router that cannot build its corridor graph (GEOS refusing the cut of
  // the corridor by the working polygon).
  routing::RouteResult result;
  try {
    result = routing::calculate_contour_path(route_points, ctx.grid_s, ctx.p_poly,
                                             [&ctx](const std::string& text) { ctx.post("status", text); });
  } catch (const std::exception& e) {
    result.failure = kGraphFailed + std::string(e.what());
  }
  if (!result.route) {
    ctx.post("error", no_route(ctx.name_b, result.failure));
    return;
  }
  draw_route_records(ctx, {*result.route});
}

}  // namespace rc::pipeline

/*
 * Takes one request through a single BuildContext in an order the steps depend on: local frame,
 * projected samples, working area, routing, drawing, save. Each stage reads what earlier ones left
 * in the context. A stage that has already posted its own error item ends the run with an empty
 * result, while an exception becomes one error item in the outer function.
 */
#include "pipeline/route_set.h"

#include <exception>
#include <stdexcept>

#include "pipeline/auto_route.h"
#include "pipeline/build_context.h"
#include "pipeline/surface.h"
#include "pipeline/worker.h"
#include "routing/scenario_set.h"

namespace rc::pipeline {

namespace {

const char* const kFailed = "Lỗi dựng tuyến theo kịch bản: ";
const char* const kNoHeights = "không có điểm cao độ nào để dựng lưới địa hình";

std::string routes_done(std::size_t count) {
  return "Đã dựng " + std::to_string(count) + "/" + std::to_string(routing::kScenarioTable.size()) + " kịch bản tuyến";
}

// The sign is tested before the cast, since -1 as a size_t would be a huge index. The result
// refers into ctx.p.features and copies nothing.
const geo::KmlFeature& routed_feature(const BuildContext& ctx) {
  const auto& features = ctx.p.features;
  if (ctx.p.idx < 0 || static_cast<std::size_t>(ctx.p.idx) >= features.size()) {
    throw std::runtime_error("vị trí đối tượng " + std::to_string(ctx.p.idx) + " nằm ngoài danh sách (" +
                             std::to_string(features.size()) + " đối tượng)");
  }
  return features[static_cast<std::size_t>(ctx.p.idx)];
}

std::optional<std::size_t> route_feature(BuildContext& ctx, const RouteSetRequest& request) {
  const geo::KmlFeature& feature = routed_feature(ctx);
  ctx.name_b = feature.name;
  ctx.geom_b = feature.geometry;
  ctx.epsg = request.epsg;
  set_local_frame(ctx);
  if (!ctx.in_frame(ctx.p.idx)) return std::nullopt;  // its error item says why
  project_samples(ctx);
  // Without a sample the grid has no height anywhere and no step a weight.
  if (ctx.pts_3d_local.empty()) throw std::runtime_error(kNoHeights);
  // Fills ctx.p_poly and ctx.grid_s, which the router reads next.
  if (!make_working_area(ctx, feature)) return std::nullopt;

  const std::vector<routing::RouteRecord> routes = routing::generate_10_scenarios(
      request.points, ctx.grid_s, ctx.p_poly, [&ctx](const std::string& text) { ctx.log(text); });
  draw_route_records(ctx, routes);
  // Saving comes last, so a throw from routing or drawing leaves request.out unwritten.
  ctx.doc.save(request.out);
  ctx.log(routes_done(routes.size()));
  return routes.size();
}

}  // namespace

std::optional<std::size_t> run_route_set(const RouteSetRequest& request, BuildUi& ui) {
  try {
    // Constructed inside the try, so a failure while setting up the context is reported like any
    // other.
    BuildContext ctx(request.params, ui);
    return route_feature(ctx, request);
  } catch (const std::exception& e) {
    // Posts through ui, because ctx is already destroyed when the handler runs.
    ui.post("error", kFailed + std::string(e.what()));
    return std::nullopt;
  }
}

}  // namespace rc::pipeline

#include "pipeline/road3d.h"

#include <cmath>
#include <string>
#include <vector>

#include "design/draw3d.h"
#include "design/road.h"
#include "pipeline/line_sampling.h"
#include "pipeline/names.h"

namespace rc::pipeline {

namespace {

// What the road says to the user.
const char* const kStartLog = "Bắt đầu thiết kế đường: ";
const char* const kHeightsStatus = "Đang trích xuất cao độ địa hình...";
const char* const kOptimizeStatus = "Đang tối ưu hóa độ dốc đường...";
const char* const kModelStatus = "Dựng mô hình: ";
const char* const kSmoothStatus = "Làm mịn chân taluy...";
const char* const kNoSidesLog =
    "Không dựng mép đường và chân taluy: mọi điểm tim đường trùng nhau, không xác định được hướng tuyến.";
const char* const kDoneLog = "--- Đã hoàn thành đường 3D: ";
const char* const kErrorPrefix = "Lỗi dựng đường 3D: ";

// The design grade: this share of the straight grade from the first to the
// last terrain height, the rest of the terrain itself, then smoothed.
constexpr double kGradeShare = 0.7;
constexpr int kDesignSmoothWeight = 9;
constexpr int kDaylightSmoothWindow = 13;
// The status line is refreshed at every this many centre points.
constexpr size_t kStatusEvery = 100;

struct RoadLayers {
  std::string centre;
  std::string pave;
  std::string daylight;
};

// The centre points about every metre along the line, first to last.
struct CentreLine {
  std::vector<geo::XY> pts;
  std::vector<double> cum_dist;  // plan distance from the first point
  std::vector<double> z_raw;     // terrain
  std::vector<double> z_final;   // design
  double length = 0;             // plan length of the feature's line
};

// One edge point and one daylight point per side for every centre point
// that has a direction.
struct RoadSides {
  std::vector<geo::XYZ> pave_l, pave_r;
  std::vector<geo::XYZ> day_l, day_r;
};

RoadLayers make_layers(BuildContext& ctx) {
  const std::string suffix = dxf_safe(ctx.p.namemask);
  RoadLayers l{"3D-ROAD_CENTER_" + suffix, "3D-ROAD_PAVE_" + suffix, "3D-ROAD_DAYLIGHT_" + suffix};
  ctx.doc.ensure_layer(l.centre, 1);
  ctx.doc.ensure_layer(l.pave, 2);
  ctx.doc.ensure_layer(l.daylight, 3);
  return l;
}

CentreLine resample_centre_line(const BuildContext& ctx) {
  const std::vector<geo::XY> line = line_in_local_frame(ctx, ctx.geom_b, ctx.name_b);
  CentreLine c;
  for (size_t k = 1; k < line.size(); ++k) c.length += std::hypot(line[k].x - line[k - 1].x, line[k].y - line[k - 1].y);
  c.pts = positions_every_metre(line);
  c.cum_dist.resize(c.pts.size());
  for (size_t i = 1; i < c.pts.size(); ++i) {
    c.cum_dist[i] = c.cum_dist[i - 1] + std::hypot(c.pts[i].x - c.pts[i - 1].x, c.pts[i].y - c.pts[i - 1].y);
  }
  return c;
}

// Seven tenths of the straight grade between the end heights, three tenths
// of the terrain, smoothed over 9 points; or the terrain as it is.
std::vector<double> design_heights(BuildContext& ctx, const CentreLine& c, const std::string& z_mode) {
  if (z_mode != "optimize") return c.z_raw;
  ctx.post("status", kOptimizeStatus);
  const double z_start = c.z_raw.front();
  const double z_end = c.z_raw.back();
  const double s = c.length == 0 ? 0.0 : (z_end - z_start) / c.length;
  std::vector<double> z(c.pts.size());
  for (size_t i = 0; i < z.size(); ++i) {
    z[i] = kGradeShare * (z_start + c.cum_dist[i] * s) + (1 - kGradeShare) * c.z_raw[i];
  }
  return design::smooth_func(z, kDesignSmoothWeight);
}

void draw_centre_line(BuildContext& ctx, const CentreLine& c, const RoadLayers& layers) {
  std::vector<cad::Vec3> pts;
  pts.reserve(c.pts.size());
  for (size_t i = 0; i < c.pts.size(); ++i) pts.push_back({c.pts[i].x, c.pts[i].y, c.z_final[i]});
  ctx.doc.modelspace().add_polyline3d(pts, {layers.centre, {}});
}

// Pavement edges at the centre height, on both sides of the direction of
// travel (or, for an edge line, all to its right), and from each edge the
// daylight search outward across the terrain.
RoadSides edges_and_daylight(BuildContext& ctx, const CentreLine& c, const design::RoadParams& rp,
                             const numeric::HeightLookup& fast_alt_lookup) {
  RoadSides s;
  const size_t n = c.pts.size();
  const double w = rp.width;
  for (size_t i = 0; i < n; ++i) {
    if (i % kStatusEvery == 0) ctx.post("status", kModelStatus + std::to_string(i) + "/" + std::to_string(n) + "...");
    const geo::XY p = c.pts[i];
    // The last point keeps the direction of the last step.
    const geo::XY next = i + 1 < n ? c.pts[i + 1] : i > 0 ? geo::XY{2 * p.x - c.pts[i - 1].x, 2 * p.y - c.pts[i - 1].y} : p;
    const double dx = next.x - p.x;
    const double dy = next.y - p.y;
    const double len = std::sqrt(dx * dx + dy * dy);
    if (len == 0) continue;
    const double nx = -dy / len;
    const double ny = dx / len;
    const double z = c.z_final[i];
    geo::XYZ left, right;
    if (rp.pos == "center") {
      left = {p.x + nx * w / 2, p.y + ny * w / 2, z};
      right = {p.x - nx * w / 2, p.y - ny * w / 2, z};
    } else {
      left = {p.x, p.y, z};
      right = {p.x - nx * w, p.y - ny * w, z};
    }
    s.pave_l.push_back(left);
    s.pave_r.push_back(right);
    s.day_l.push_back(design::find_daylight(left, {nx, ny}, rp.slope, fast_alt_lookup));
    s.day_r.push_back(design::find_daylight(right, {-nx, -ny}, rp.slope, fast_alt_lookup));
  }
  return s;
}

void smooth_daylight(BuildContext& ctx, RoadSides& s) {
  ctx.post("status", kSmoothStatus);
  s.day_l = design::final_smooth_3d(s.day_l, kDaylightSmoothWindow);
  s.day_r = design::final_smooth_3d(s.day_r, kDaylightSmoothWindow);
}

// No polyline without points: when every centre point was skipped the log
// says why instead.
void draw_sides(BuildContext& ctx, const RoadSides& s, const RoadLayers& layers) {
  if (s.pave_l.empty()) {
    ctx.log(kNoSidesLog);
    return;
  }
  cad::EntitySpace& msp = ctx.doc.modelspace();
  msp.add_polyline3d(design::raised(s.pave_l), {layers.pave, {}});
  msp.add_polyline3d(design::raised(s.pave_r), {layers.pave, {}});
  msp.add_polyline3d(design::raised(s.day_l), {layers.daylight, {}});
  msp.add_polyline3d(design::raised(s.day_r), {layers.daylight, {}});
}

void draw_road(BuildContext& ctx) {
  const std::optional<design::RoadParams> rp = ctx.ui.ask_road_params();
  if (!rp) return;
  ctx.log(kStartLog + ctx.name_b + " (" + rp->pos + ")");
  const RoadLayers layers = make_layers(ctx);

  CentreLine c = resample_centre_line(ctx);
  ctx.post("status", kHeightsStatus);
  const LineTerrain terrain = terrain_along(ctx, c.pts);
  c.z_raw = terrain.z;
  c.z_final = design_heights(ctx, c, rp->mode);
  draw_centre_line(ctx, c, layers);

  RoadSides sides = edges_and_daylight(ctx, c, *rp, terrain.nearest);
  smooth_daylight(ctx, sides);
  draw_sides(ctx, sides, layers);
  ctx.feature_built();
  ctx.log(kDoneLog + ctx.name_b + " ---");
}

}  // namespace

void build_road_3d(BuildContext& ctx) {
  // A feature the user's system cannot take has had its error item; there
  // is no road to ask about.
  if (!ctx.in_frame(ctx.p.idx)) return;
  try {
    draw_road(ctx);
  } catch (const std::exception& e) {
    ctx.leave_out(kErrorPrefix + std::string(e.what()));
  }
}

}  // namespace rc::pipeline

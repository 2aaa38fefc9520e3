#include "pipeline/surface.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/numtext.h"
#include "design/draw3d.h"
#include "numeric/contour.h"
#include "numeric/resample.h"
#include "pipeline/adaptive_terraces.h"
#include "pipeline/auto_route.h"
#include "pipeline/fixed_terraces.h"
#include "pipeline/height_check.h"
#include "pipeline/names.h"
#include "pipeline/terrain_mesh.h"

namespace rc::pipeline {

namespace {

// ---- What the mode says.
const char* const kOptionsTitle = "Tùy chọn";
const char* const kMeshQuestion = "Bạn có cần vẽ lớp mặt nạ 3d địa hình cho khu vừa chọn không (3D-MESH_3D_) ? ";
const char* const kIntervalTitle = "Bước nhảy đồng mức";
const char* const kIntervalLabel = "Chọn hoặc nhập bước cho coutour ( tính bằng mét):";
const char* const kIntervalCancelled = "Hủy bỏ: Chưa chọn bước nhảy đồng mức.";
const char* const kIntervalNotPositive = "Bước nhảy phải lớn hơn 0.";
const char* const kIntervalNotNumber = "Vui lòng nhập một con số hợp lệ (ví dụ: 1 hoặc 0.5)";
const char* const kNoHeights =
    "Không có điểm cao độ nào dùng được để vẽ đồng mức: vui lòng kiểm tra lại file cao độ đã chọn.";
const char* const kTerraceLineQuestion =
    "Bạn có muốn tạo TUYẾN mép mặt bằng ( TÁCH MẶT BẰNG THEO LỚP CAO ĐỘ) và XUẤT BÁO CÁO không?";

std::string too_many_levels(double lowest, double highest, double interval) {
  return "Với bước " + base::format_real(interval) + " m, khoảng cao độ từ " + base::format_rounded(lowest, 2) +
         " m đến " + base::format_rounded(highest, 2) + " m cần hơn " +
         base::format_fixed(static_cast<double>(kMaxContourLevels), 0) +
         " đường đồng mức: vui lòng nhập bước lớn hơn, hoặc kiểm tra lại file cao độ nếu khoảng cao độ này không đúng.";
}
std::string interval_set(double interval) {
  return "Đã thiết lập bước nhảy đồng mức: " + base::format_real(interval) + "m";
}
std::string starting(const std::string& name) {
  return "--- Đang khởi tạo thông số và xử lý 3D cho " + name + " ---";
}
std::string boundary_heights_starting(const std::string& name, std::size_t count) {
  return "--- " + name + " : Đang tính toán cao độ ranh giới cho " + std::to_string(count) + " điểm...";
}
std::string boundary_heights_done(const std::string& name) {
  return "--- Hoàn thành tính toán cao độ ranh giới " + name + " ---";
}
std::string boundary_heights_failed(const std::string& name, const std::string& error) {
  return "\n---" + name + " : Lỗi tính toán cao độ ranh giới: " + error + " ---";
}
std::string no_boundary_polygon(const std::string& name) {
  return "Bỏ qua " + name + ": không tạo được vùng ranh giới từ đối tượng này.";
}
std::string drawing_contours(const std::string& name) { return name + " :Đang Vẽ đồng mức"; }
std::string contour_status(double level) {
  return "Đang vẽ đường đồng mức tại cao độ: " + base::format_real(level) + "m";
}
std::string contours_done(const std::string& name) {
  return "Vẽ xong đồng mức " + name + " . Đang vẽ đường bao ranh...";
}
std::string boundary_drawn(const std::string& name) { return name + " :Đã vẽ xong Layer Bao ranh (Z thực)"; }
std::string contours_failed(const std::string& report) { return "Lỗi tại phần đồng mức/đường bao: " + report; }

// ---- Grids and spacings.
constexpr double kMaxSegmentLength = 10.0;  // boundary densification
constexpr double kGridRes = 5.0;            // contour grid
constexpr double kGridUltraRes = 2.0;       // terrace and route grid
constexpr std::size_t kStatusEveryLevels = 10;

// ---- Set-up.

// The lowest and highest sample heights that are finite numbers.
std::optional<std::pair<double, double>> height_range(const std::vector<double>& alts) {
  double lowest = std::numeric_limits<double>::infinity();
  double highest = -std::numeric_limits<double>::infinity();
  for (double z : alts) {
    if (!std::isfinite(z)) continue;
    lowest = std::min(lowest, z);
    highest = std::max(highest, z);
  }
  if (lowest > highest) return std::nullopt;
  return std::pair{lowest, highest};
}

// The contour interval prompt. The refusals end the build with an "error"
// item carrying the box's text, so the window shows the box and its cursor
// comes back: an entry that is no number (or not a finite one), a number of
// 0 or less, and an interval that the heights cannot take (none at all, or
// too many levels over their range), which names the range and the interval.
void read_contour_interval(BuildContext& ctx, SurfaceOptions& o) {
  const std::vector<std::string> interval_list = {"1", "3", "5"};
  const auto text = ctx.ui.ask_text(kIntervalTitle, kIntervalLabel, interval_list);
  if (!text) throw BuildStop{"done", kIntervalCancelled};
  const std::optional<double> interval = base::parse_real(*text);
  if (interval && *interval <= 0) throw BuildStop{"error", kIntervalNotPositive};
  if (!interval || !std::isfinite(*interval)) throw BuildStop{"error", kIntervalNotNumber};
  const auto range = height_range(ctx.p.alts);
  if (!range) throw BuildStop{"error", kNoHeights};
  std::optional<std::vector<double>> levels = contour_levels(ctx.p.alts, *interval);
  if (!levels) throw BuildStop{"error", too_many_levels(range->first, range->second, *interval)};
  o.interval = *interval;
  o.levels = std::move(*levels);
  ctx.log(interval_set(o.interval));
}

SurfaceOptions setup_surface_mode(BuildContext& ctx) {
  SurfaceOptions o;
  o.is_mesh3d = ctx.ui.ask_yes_no(kOptionsTitle, kMeshQuestion);
  read_contour_interval(ctx, o);
  if (ctx.p.mode == "contour") {
    o.is_create_terrace_line = ctx.ui.ask_yes_no(kOptionsTitle, kTerraceLineQuestion);
    if (o.is_create_terrace_line) {
      o.c_params = ask_fixed_terrace_params(ctx, o.interval);
    } else {
      o.adaptive = ask_adaptive_terraces(ctx);
    }
  }
  return o;
}

// ---- One feature.

void make_current(BuildContext& ctx, const geo::KmlFeature& f) {
  ctx.name_b = f.name;
  ctx.geom_b = f.geometry;
  ctx.clearn_selected_name = sanitise_feature_name(f.name);
}

// Names the feature in the context and gives it its own entry in the result map.
SurfaceFeature take_feature(BuildContext& ctx, const geo::KmlFeature& f) {
  make_current(ctx, f);
  SurfaceFeature s;
  s.clean_id = first_free_name(ctx.clearn_selected_name,
                               [&](const std::string& key) { return ctx.fatherof_all_plots_data.contains(key); });
  ctx.fatherof_all_plots_data.entry(s.clean_id);
  ctx.log(starting(ctx.name_b));
  return s;
}

// The feature's vertices in the local frame, densified.
std::vector<geo::XY> boundary_points(const BuildContext& ctx) {
  std::vector<geo::XY> poly_pts_raw;
  poly_pts_raw.reserve(ctx.geom_b.coords.size());
  for (const geo::XY& c : ctx.geom_b.coords) poly_pts_raw.push_back(ctx.tr(c.x, c.y));
  return densify_boundary(poly_pts_raw);
}

std::vector<geo::XYZ> boundary_heights(BuildContext& ctx, const std::vector<geo::XY>& poly_pts) {
  try {
    const std::vector<double> z = ctx.sample_heights().heights_at(poly_pts);
    std::vector<geo::XYZ> base_boundary_3d;
    base_boundary_3d.reserve(poly_pts.size());
    for (std::size_t i = 0; i < poly_pts.size(); ++i) base_boundary_3d.push_back({poly_pts[i].x, poly_pts[i].y, z[i]});
    ctx.log(boundary_heights_done(ctx.name_b));
    return base_boundary_3d;
  } catch (const std::exception& e) {
    ctx.post("error", boundary_heights_failed(ctx.name_b, e.what()));
    return {};
  }
}

// p_poly from the densified boundary; false (with its "error" item) when no
// polygon can be formed: a point, or fewer than three distinct points.
//
// A boundary that crosses itself gives the polygons it encloses, as the
// plan measures its area: the planar intersection refuses such a ring (the
// mesh would end the whole build), a buffer of it keeps only part of it
// (the adaptive terraces would cover one lobe of a bow tie) and its signed
// area cancels out (the reports would give 0). A ring that encloses nothing
// (a straight line drawn back on itself) stays as it is.
bool make_boundary_polygon(BuildContext& ctx, const SurfaceFeature& s) {
  std::vector<geo::XY> distinct;
  for (const geo::XY& p : s.poly_pts) {
    if (std::find(distinct.begin(), distinct.end(), p) == distinct.end()) distinct.push_back(p);
    if (distinct.size() >= 3) break;
  }
  if (distinct.size() < 3) {
    ctx.leave_out(no_boundary_polygon(ctx.name_b));
    return false;
  }
  geo::Geom drawn = ctx.geos.polygon_closed(s.poly_pts);
  geo::Geom enclosed = drawn.enclosed_area();
  ctx.p_poly = enclosed.is_empty() ? std::move(drawn) : std::move(enclosed);
  return true;
}

// The contour lines on the 5 m grid masked to the boundary, each at its
// level, and the boundary at its real heights.
void trace_feature_contours(BuildContext& ctx, const SurfaceOptions& o, const SurfaceFeature& s) {
  try {
    numeric::TerrainGrid grid = ctx.sample_heights().linear_grid(ctx.p_poly.bounds(), kGridRes);
    numeric::mask_outside_path(grid, s.poly_pts);
    FeaturePlots& entry = ctx.fatherof_all_plots_data.entry(s.clean_id);
    entry.contour_cs = numeric::trace_contours(grid.XI, grid.YI, grid.ZI, o.levels);
    const numeric::ContourSet& cs = *entry.contour_cs;

    const std::string l_cont = "3D-CONTOUR_3D_" + ctx.clearn_selected_name;
    ctx.doc.ensure_layer(l_cont, 3);
    const cad::Attribs on_layer{l_cont, {}};
    for (std::size_t i = 0; i < cs.levels.size(); ++i) {
      const double level = cs.levels[i];
      if (i % kStatusEveryLevels == 0) ctx.post("status", contour_status(level));
      for (const numeric::Polyline& line : cs.allsegs[i]) {
        if (line.size() <= 1) continue;
        ctx.doc.modelspace().add_polyline3d(design::at_height(line, level), on_layer);
      }
    }
    ctx.log(contours_done(ctx.name_b));

    if (!s.base_boundary_3d.empty()) {
      ctx.doc.modelspace().add_polyline3d(design::raised(s.base_boundary_3d), on_layer, true);
      ctx.log(boundary_drawn(ctx.name_b));
    }
  } catch (const std::exception& e) {
    ctx.post("error", contours_failed(e.what()));
  }
}

// The 2 m grid over the boundary's box, every node with a height.
void build_fine_grid(BuildContext& ctx) {
  ctx.grid_s = ctx.sample_heights().filled_grid(ctx.p_poly.bounds(), kGridUltraRes);
}

// Mode "contour": the terraces the user chose, if any.
void cut_terraces(BuildContext& ctx, const SurfaceOptions& o, const SurfaceFeature& s) {
  if (o.is_create_terrace_line) {
    cut_fixed_terraces(ctx, o, s);
  } else if (o.adaptive) {
    run_adaptive_terraces(ctx, s, *o.adaptive);
  }
}

void surface_one_feature(BuildContext& ctx, const SurfaceOptions& o, const geo::KmlFeature& f) {
  SurfaceFeature s = take_feature(ctx, f);
  s.poly_pts = boundary_points(ctx);
  ctx.log(boundary_heights_starting(ctx.name_b, s.poly_pts.size()));
  s.base_boundary_3d = boundary_heights(ctx, s.poly_pts);
  if (!make_boundary_polygon(ctx, s)) return;
  // The feature has its boundary: its contours (and mesh) follow, whatever
  // becomes of its terraces or route.
  ctx.feature_built();
  ctx.warn_where_heights_missing(ctx.p_poly);
  warn_of_far_off_samples_on_build_heights(ctx, ctx.p_poly);
  if (o.is_mesh3d) draw_terrain_mesh(ctx);
  ctx.log(drawing_contours(ctx.name_b));
  trace_feature_contours(ctx, o, s);
  build_fine_grid(ctx);
  if (ctx.p.mode == "auto_route") {
    launch_auto_route(ctx, s);
  } else {
    cut_terraces(ctx, o, s);
  }
}

void build_feature_surface(BuildContext& ctx, const SurfaceOptions& o) {
  ctx.fatherof_all_plots_data.clear();
  for (const geo::KmlFeature* f : ctx.active_features) surface_one_feature(ctx, o, *f);
}

}  // namespace

void run_surface_mode(BuildContext& ctx) {
  const SurfaceOptions options = setup_surface_mode(ctx);
  build_feature_surface(ctx, options);
}

bool make_working_area(BuildContext& ctx, const geo::KmlFeature& f) {
  make_current(ctx, f);
  SurfaceFeature s;
  s.poly_pts = boundary_points(ctx);
  if (!make_boundary_polygon(ctx, s)) return false;
  ctx.warn_where_heights_missing(ctx.p_poly);
  warn_of_far_off_samples_on_build_heights(ctx, ctx.p_poly);
  build_fine_grid(ctx);
  return true;
}

std::optional<std::vector<double>> contour_levels(const std::vector<double>& alts, double interval) {
  if (!(interval > 0) || !std::isfinite(interval)) return std::nullopt;
  const auto range = height_range(alts);
  if (!range) return std::nullopt;
  const auto [lowest, highest] = *range;
  const double count = std::ceil((highest + interval - lowest) / interval);
  if (!(count <= static_cast<double>(kMaxContourLevels))) return std::nullopt;
  std::vector<double> levels;
  levels.reserve(static_cast<std::size_t>(count));
  for (std::size_t k = 0; k < static_cast<std::size_t>(count); ++k) levels.push_back(lowest + k * interval);
  return levels;
}

std::vector<geo::XY> densify_boundary(const std::vector<geo::XY>& pts) {
  if (pts.empty()) return {};
  // The last segment runs from the last vertex back to the first; the
  // resampled line ends on that first vertex again, which is not a piece's
  // start.
  std::vector<geo::XY> closed = pts;
  closed.push_back(pts.front());
  std::vector<geo::XY> out = numeric::resample_line(closed, kMaxSegmentLength);
  out.pop_back();
  return out;
}

}  // namespace rc::pipeline

#include "pipeline/adaptive_terraces.h"

#include <cmath>
#include <exception>
#include <filesystem>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "base/files.h"
#include "base/numtext.h"
#include "base/timefmt.h"
#include "base/unicode.h"
#include "design/draw3d.h"
#include "design/sub_plots.h"
#include "numeric/terrain.h"
#include "pipeline/adaptive_report.h"
#include "pipeline/bench_search.h"
#include "pipeline/height_check.h"
#include "pipeline/names.h"

namespace rc::pipeline {

namespace {

// ---- What the mode says.
const char* const kQuestionTitle = "Tùy chọn";
const char* const kQuestion = "Bạn có chọn cắt băng thích ứng theo độ dốc không (Tạo taluy-băng trồng cây)?";
const char* const kStarting = "--- Đang khởi tạo hệ thống giật băng trồng cây thích ứng theo độ dốc ---";
const char* const kCancelled = "Hủy bỏ lệnh cắt băng tầng theo thích ứng.";
const char* const kCheckSubPlots = "Hãy kiểm tra các Layer 'SUB_PLOT_XX' trên bản vẽ trước khi chạy vẽ băng.";

std::string making_layers(const std::string& name) { return "---" + name + ":  Đang khởi tạo layer-"; }
std::string drawing_boundary(const std::string& name) { return name + " : --- Đang vẽ đường Bao lô"; }
std::string boundary_drawn(const std::string& name) {
  return "Đã vẽ xong Layer Ranh giới cho " + name + "(có Offset cho taluy thích ứng)";
}
std::string splitting(const std::string& name) { return name + " : Đã vẽ xong bao lô, đang phân tầng"; }
std::string split_done(const std::string& name, std::size_t n) {
  return "--- PHÂN LÔ HOÀN TẤT: Đã chia " + name + " thành " + std::to_string(n) + " vùng độc lập ---";
}
std::string cutting(const std::string& name, std::size_t n) {
  return "\n>>> ĐANG TỐI ƯU VÀ CẮT BĂNG TRÊN " + std::to_string(n) + " PHÂN KHU THUỘC " + name;
}
std::string all_done(const std::string& name) {
  return "\n---" + name + " :  HOAN THANH: TAT CA CAC PHAN KHU DA DUOC XU LY ---";
}
std::string report_done(const std::string& name, const std::string& file) {
  return " " + name + ": Đã hoàn thành cắt băng.\nBáo cáo chi tiết: " + file;
}
std::string failed(const std::string& diagnostic) { return "\nLỗi : " + diagnostic; }
std::string far_off_ground(const std::string& name, std::size_t count, const std::string& worst) {
  return "Bỏ qua cắt băng thích ứng cho " + name + ": " + std::to_string(count) +
         " điểm cao độ tách hẳn mọi điểm lân cận nằm trong hoặc gần lô, lệch nhất là điểm " + worst +
         ". Không có mặt đất nào như vậy: hãy kiểm tra điểm cao độ bất thường ở đó "
         "(dịch vụ cao độ trả -9999 cho chỗ thiếu dữ liệu).";
}

constexpr double kCleanGrow = 0.01;  // clean_poly: the boundary grown by 1 cm
constexpr double kSplitStep = 1;     // the split scans a level every metre

// Where in a feature's adaptive work a failure arose, for its diagnostic.
struct Stage {
  std::string where;
};

struct HeightRange {
  double z_max = std::numeric_limits<double>::quiet_NaN();
  double z_min = std::numeric_limits<double>::quiet_NaN();
};

// The build's samples: positions in the local frame and their heights.
std::span<const double> sample_heights(const BuildContext& ctx) {
  return std::span<const double>(ctx.p.alts).first(ctx.p_xy_local.size());
}

// The highest and lowest sample height strictly inside clean_poly, or of all
// samples when none lies inside; NaN heights left out.
HeightRange feature_heights(const BuildContext& ctx, const geo::Geom& clean_poly) {
  const std::span<const double> z = sample_heights(ctx);
  const geo::Prepared inside(clean_poly);
  std::vector<bool> in(z.size());
  bool any = false;
  for (std::size_t i = 0; i < z.size(); ++i) {
    in[i] = inside.contains_xy(ctx.p_xy_local[i].x, ctx.p_xy_local[i].y);
    any = any || in[i];
  }
  HeightRange r;
  for (std::size_t i = 0; i < z.size(); ++i) {
    if ((any && !in[i]) || std::isnan(z[i])) continue;
    if (!(z[i] <= r.z_max)) r.z_max = z[i];
    if (!(z[i] >= r.z_min)) r.z_min = z[i];
  }
  return r;
}

// Refuses the feature (the guard below reports it and the build goes on)
// when a sample in or near it stands far off all its neighbours: one sample
// 1,000 m too high, or the -9999 a height service gives for a gap, packs
// hundreds of closed contours into a few metres, and the split and the bench
// search would trace, unite and buffer every one of them; a smaller spike
// would be terraced as if it were a hill.
void check_ground(BuildContext& ctx, const geo::Geom& clean_poly) {
  const std::vector<numeric::FarOffSample> near = far_off_samples_near(ctx, clean_poly);
  if (near.empty()) return;
  const numeric::FarOffSample& worst = near.front();
  throw std::runtime_error(
      far_off_ground(ctx.name_b, near.size(), sample_place(ctx, worst.sample) + " " + far_off_height(worst)));
}

void prepare_layers(BuildContext& ctx) {
  ctx.log(making_layers(ctx.name_b));
  ctx.doc.ensure_layer("3D-TERRACE_ADAPTIVE_" + ctx.clearn_selected_name, 2);
  ctx.doc.ensure_layer("3D-BOUNDARY_" + ctx.clearn_selected_name, 1);
}

// The boundary at its terrain heights raised by the display offset.
void draw_lifted_boundary(BuildContext& ctx, const SurfaceFeature& feature, const BenchParams& p) {
  ctx.log(drawing_boundary(ctx.name_b));
  if (!feature.base_boundary_3d.empty()) {
    ctx.doc.modelspace().add_polyline3d(design::raised(feature.base_boundary_3d, p.Z_OFFSET),
                                        {"3D-BOUNDARY_" + ctx.clearn_selected_name, {}}, true);
    ctx.log(boundary_drawn(ctx.name_b));
  }
  ctx.log(splitting(ctx.name_b));
}

std::vector<geo::Geom> split_slope(BuildContext& ctx, const geo::Geom& clean_poly, const HeightRange& range) {
  const design::SplitContext split{ctx.grid_s, ctx.name_b, ctx.clearn_selected_name, ctx.doc.modelspace(),
                                   [&ctx](const std::string& kind, const std::string& text) { ctx.post(kind, text); }};
  std::vector<geo::Geom> sub_plots_list =
      design::generate_sub_plots_by_branchnew(split, clean_poly, range.z_max, range.z_min, kSplitStep);
  ctx.log(split_done(ctx.name_b, sub_plots_list.size()));
  ctx.log(kCheckSubPlots);
  ctx.log(cutting(ctx.name_b, sub_plots_list.size()));
  return sub_plots_list;
}

// The report's file name: that of the feature, or, when an earlier feature
// of the build wrote a report of that name, the name followed by "_2", "_3"...
// A name too long for a file is cut before ".txt" and the number goes after
// the cut, so that it is never cut away.
std::string free_report_name(const BuildContext& ctx) {
  const std::string name = file_safe_name(ctx.name_b);
  for (int k = 1;; ++k) {
    const std::string number = k == 1 ? "" : "_" + std::to_string(k);
    std::string file = adaptive_report_name(ctx.p.mode, name + number, ctx.adaptiveinfo);
    if (base::fit_file_name(file) != file) {
      const std::string tail = number + ".txt";
      const std::string stem = file.substr(0, file.size() - 4);  // without ".txt"
      file = std::string(base::cut_utf8(stem, base::kMaxFileNameBytes - tail.size())) + tail;
    }
    if (!std::filesystem::exists(ctx.output_file(file))) return file;
  }
}

void write_report(BuildContext& ctx, const HeightRange& range, std::size_t sub_plot_count, const BenchSearch& search,
                  const AllPlotsData& all_plots_data) {
  AdaptiveReport r;
  r.map_name = map_name(ctx.p.kml_path);
  r.name_b = ctx.name_b;
  r.now = base::local_time_text("%d/%m/%Y %H:%M:%S");
  r.z_max = range.z_max;
  r.z_min = range.z_min;
  r.area_2d = ctx.p_poly.area();
  r.sub_plot_count = sub_plot_count;
  r.W_BENCH = search.params.W_BENCH;
  r.ANGLE_TARGET = search.params.ANGLE_TARGET;
  r.total_terrace_length = search.total_terrace_length;
  r.all_plots_data = &all_plots_data;
  const std::string file = free_report_name(ctx);
  write_adaptive_report(ctx.output_file(file), r);
  ctx.log(report_done(ctx.name_b, file));
}

void adaptive_feature(BuildContext& ctx, const SurfaceFeature& feature, const BenchParams& p, Stage& stage) {
  stage.where = "khởi tạo layer và đường bao";
  prepare_layers(ctx);
  draw_lifted_boundary(ctx, feature, p);
  const geo::Geom clean_poly = ctx.p_poly.buffer(kCleanGrow);
  const HeightRange range = feature_heights(ctx, clean_poly);

  stage.where = "chia phân khu";
  check_ground(ctx, clean_poly);
  const std::vector<geo::Geom> sub_plots_list = split_slope(ctx, clean_poly, range);

  BenchSearch search{ctx.geos,
                     ctx.grid_s,
                     ctx.font,
                     ctx.doc,
                     ctx.name_b,
                     ctx.clearn_selected_name,
                     ctx.p_xy_local,
                     sample_heights(ctx),
                     p,
                     [&ctx](const std::string& kind, const std::string& text) { ctx.post(kind, text); }};
  const AllPlotsData all_plots_data = search_sub_plots(
      search, sub_plots_list, [&stage](int idx) { stage.where = "tìm băng phân khu " + std::to_string(idx); });
  ctx.fatherof_all_plots_data.entry(feature.clean_id).alldata = all_plots_data;
  ctx.log(all_done(ctx.name_b));

  stage.where = "ghi báo cáo";
  write_report(ctx, range, sub_plots_list.size(), search, all_plots_data);
}

}  // namespace

std::optional<design::TerraceParams> ask_adaptive_terraces(BuildContext& ctx) {
  if (!ctx.ui.ask_yes_no(kQuestionTitle, kQuestion)) return std::nullopt;
  ctx.log(kStarting);
  std::optional<design::TerraceParams> params = ctx.ui.ask_terrace_params();
  // Logged, not a "done" item: the build goes on, and a "done" would tell the
  // window that it had ended.
  if (!params) ctx.log(kCancelled);
  return params;
}

std::string adaptive_info(const design::TerraceParams& params) {
  return "_wb-" + base::format_real(params.W_BENCH) + "-ws-" + base::format_real(params.W_SLOPE_TARGET) + "-A-" +
         base::format_real(params.ANGLE_TARGET) + "-ZO-" + base::format_real(params.Z_OFFSET);
}

void run_adaptive_terraces(BuildContext& ctx, const SurfaceFeature& feature, const design::TerraceParams& params) {
  const BenchParams p(params);
  ctx.adaptiveinfo = adaptive_info(params);
  Stage stage;
  try {
    adaptive_feature(ctx, feature, p, stage);
  } catch (const std::exception& e) {
    ctx.post("error", failed(std::string(e.what()) + " (" + ctx.name_b + ", bước " + stage.where + ")"));
  }
}

}  // namespace rc::pipeline

/*
 * Turns the current line feature into a terrain profile: a 3D polyline in the drawing, a text
 * report and a chart picture. The line is sampled in the local frame and each position gets a
 * ground height; the resulting points feed both the polyline and the statistics, and the report
 * and chart share those statistics. The steps run in that order because each needs the result
 * before it. Failed heights stop the build, while a failed chart is passed over in silence.
 */
#include "pipeline/line_profile.h"

#include <string>
#include <vector>

#include "base/files.h"
#include "base/timefmt.h"
#include "design/draw3d.h"
#include "pipeline/line_sampling.h"
#include "pipeline/names.h"

namespace rc::pipeline {

namespace {

// What the profile says to the user.
const char* const kSamplingLog = "--- Đang lấy mẫu trắc dọc cho ";  // + count + kSamplingLogEnd
const char* const kSamplingLogEnd = " điểm ---";
const char* const kSampledLog = "--- Đã hoàn thành trích xuất trắc dọc tuyến ---";
const char* const kInterpolationError = "Lỗi nội suy cao độ: ";
const char* const kBoxTitle = "Hoàn thành";
const char* const kBoxText = "Đã xuất báo cáo và bảng cao độ chi tiết!\nFile: ";

// The chart's texts and look.
const char* const kChartTitle = "Trắc dọc tuyến: ";
const char* const kChartXLabel = "Khoảng cách tích lũy (m)";
const char* const kChartYLabel = "Cao độ (m)";
const char* const kSeriesLabel = "Đường cao độ";
const char* const kLineColour = "#d32f2f";
const char* const kFillColour = "#ef5350";
constexpr double kFillOpacity = 0.2;
constexpr double kMarkerPt = 3;
constexpr double kTitlePt = 14;
// The fill reaches this far below the lowest point.
constexpr double kFillDepth = 2.0;

// The count is logged before heights are looked up, so the user sees the size of the job even when
// the interpolation then fails.
std::vector<geo::XY> profile_positions(BuildContext& ctx) {
  const std::vector<geo::XY> pos = positions_every_metre(line_in_local_frame(ctx, ctx.geom_b, ctx.name_b));
  ctx.log(kSamplingLog + std::to_string(pos.size()) + kSamplingLogEnd);
  return pos;
}

// A failed interpolation ends the whole build: no drawing is saved.
std::vector<geo::XYZ> profile_points(BuildContext& ctx, const std::vector<geo::XY>& pos) {
  std::vector<double> z;
  try {
    z = terrain_along(ctx, pos).z;
  } catch (const std::exception& e) {
    throw BuildStop{"error", kInterpolationError + std::string(e.what())};
  }
  std::vector<geo::XYZ> pts(pos.size());
  // Heights are matched to positions by index, so terrain_along must return one per position in
  // the same order; a shorter list would be read past its end.
  for (size_t i = 0; i < pos.size(); ++i) pts[i] = {pos[i].x, pos[i].y, z[i]};
  ctx.log(kSampledLog);
  return pts;
}

void write_report(const BuildContext& ctx, const std::string& report_name, const std::vector<geo::XYZ>& pts,
                  const ProfileStats& stats) {
  const auto lines = line_report_lines(ctx.name_b, base::local_time_text("%d/%m/%Y %H:%M:%S"), pts, stats);
  base::write_file_atomic(ctx.output_file(report_name), line_report_text(lines));
}

// The chart is a picture beside the report: whatever keeps it from being
// drawn or saved leaves it out and the profile goes on.
void save_chart(const BuildContext& ctx, const ProfileStats& stats) {
  try {
    // The chart is also put together inside the try, so an exception while building it is
    // swallowed like one from saving.
    plot::save_line_chart(profile_chart(ctx.name_b, stats), ctx.output_file("_PROFILE_" + ctx.p.namemask + ".png"));
  } catch (const std::exception&) {
  }
}

}  // namespace

plot::LineChart profile_chart(const std::string& name_b, const ProfileStats& stats) {
  plot::LineChart chart;
  chart.width_in = 12;
  chart.height_in = 6;
  chart.dpi = 150;
  chart.texts = {kChartTitle + name_b, kChartXLabel, kChartYLabel};
  chart.style.title_pt = kTitlePt;
  chart.grid = true;
  chart.grid_style.major = true;
  chart.grid_style.minor = true;
  // The filled band runs from the curve down to a flat base under the lowest point: with a lowest
  // height of 12.5 m the base is at 10.5 m, so even a level profile shows a band.
  chart.areas.push_back({stats.distances_2d, stats.z_values, stats.z_min - kFillDepth,
                         plot::Color::hex(kFillColour, kFillOpacity)});
  chart.series.push_back(
      {stats.distances_2d, stats.z_values, plot::Color::hex(kLineColour), 1.5, kMarkerPt, kSeriesLabel});
  return chart;
}

void build_line_profile(BuildContext& ctx) {
  // A feature the user's system cannot take has had its error item.
  if (!ctx.in_frame(ctx.p.idx)) return;
  const std::vector<geo::XY> pos = profile_positions(ctx);
  const std::vector<geo::XYZ> pts = profile_points(ctx, pos);

  const std::string layer = "3D-LINE_3D_" + dxf_safe(ctx.p.namemask);
  ctx.doc.ensure_layer(layer, 4);
  // A polyline needs two points. A shorter line ends here, with its layer requested but no
  // polyline, report, chart or box.
  if (pts.size() < 2) return;
  // Only the drawing gets the points passed through raised(); the report and chart use the sampled
  // heights in pts.
  ctx.doc.modelspace().add_polyline3d(design::raised(pts), {layer, {}});
  ctx.feature_built();

  const ProfileStats stats = profile_stats(pts);
  const std::string report_name = base::fit_file_name("_LINE_REPORT_" + ctx.p.namemask + ".txt");
  write_report(ctx, report_name, pts, stats);
  save_chart(ctx, stats);
  // Reached only once the report is written, since an exception from write_report leaves the
  // function first; the box names the report but not the chart, which may be absent.
  ctx.ui.show_info(kBoxTitle, kBoxText + report_name);
}

}  // namespace rc::pipeline

#include "pipeline/fixed_terraces.h"

#include <cmath>
#include <exception>
#include <memory>
#include <limits>
#include <stdexcept>

#include "base/numtext.h"
#include "base/work_pool.h"
#include "base/timefmt.h"
#include "design/contour_pieces.h"
#include "design/draw3d.h"
#include "numeric/contour.h"
#include "pipeline/fixed_terrace_report.h"
#include "pipeline/names.h"

namespace rc::pipeline {

namespace {

const char* const kStartingParams = "Đang khởi tạo thuật toán cắt băng...";
constexpr double kDefaultFlatRatio = 0.7;
constexpr double kMinPieceLength = 1.0;

std::string starting(const std::string& name) {
  return name + " : Đang khởi tạo thuật toán cắt mặt bằng theo đồng mức";
}
std::string parameters(const std::string& name, double t_interval, double flat_ratio) {
  return name + " : Thông số cắt tầng: Khoảng cách=" + base::format_real(t_interval) +
         "m, Tỷ lệ phẳng=" + base::format_real(flat_ratio);
}
std::string drawing_inner(const std::string& name, int count, double lv) {
  return name + " : Đang vẽ mép trong băng Tầng " + std::to_string(count) + " (Z=" + base::format_fixed(lv, 1) + ")";
}
std::string drawing_outer(const std::string& name, int count, double lv) {
  return name + " : Đang vẽ mép ngoài băng Tầng " + std::to_string(count) + " (Z=" + base::format_fixed(lv, 1) + ")";
}
std::string bench_line(double lv, double level_length) {
  return "Tầng " + base::format_fixed(lv, 1) + "m: Chiều dài băng ~" + base::format_fixed(level_length, 2) + "m";
}
std::string summary(double z_diff, double total, const std::string& report_name) {
  return "Đã tính toán xong!\n- Chênh cao: " + base::format_fixed(z_diff, 1) +
         "m\n- Tổng chiều dài băng: " + base::format_fixed(total, 1) + "m\n- File báo cáo: " + report_name;
}
std::string boundary_drawn(const std::string& name) {
  return name + " : Đã vẽ xong Layer Bao ranh (Z thực cho giật cấp theo đồng mức)";
}
std::string failed(const std::string& what) { return "Lỗi khi tạo cắt băng theo đồng mức: " + what; }

struct HeightRange {
  double z_min = std::numeric_limits<double>::infinity();
  double z_max = -std::numeric_limits<double>::infinity();
};

// Over every sample of the build, missing heights left out.
HeightRange sample_range(const std::vector<double>& alts) {
  HeightRange r;
  for (double z : alts) {
    if (std::isnan(z)) continue;
    r.z_min = std::min(r.z_min, z);
    r.z_max = std::max(r.z_max, z);
  }
  if (r.z_min > r.z_max) throw std::runtime_error("không có điểm cao độ nào");
  return r;
}

// The pieces inside the boundary of one iso-line, as plain points and
// lengths (they are worked out on another thread), or the failure that
// stopped them.
struct EdgePieces {
  std::vector<std::vector<geo::XY>> lines;
  std::vector<double> lengths;
  std::exception_ptr failure;
};

// The two edges of one bench: inner, then outer.
struct BenchEdges {
  EdgePieces inner, outer;
};

// What one thread traces and cuts the iso-lines with: its own copy of the
// boundary and the tracer's working memory.
struct EdgeCutter {
  geo::GeomCopy boundary;
  design::LineClipper clipper;
  numeric::TraceScratch scratch;
  explicit EdgeCutter(std::string_view wkb) : boundary(wkb), clipper(boundary.geom()) {}
};

// The pieces inside the boundary of the iso-line at trace_z, longer than
// 1 m; an iso-line of two points is skipped before clipping.
EdgePieces edge_pieces(const BuildContext& ctx, const numeric::LevelIndex& cells, EdgeCutter& cutter,
                       double trace_z) {
  EdgePieces e;
  try {
    const std::vector<numeric::Polyline> lines =
        numeric::trace_level_through(ctx.XI_S(), ctx.YI_S(), ctx.ZI_S(), trace_z, cells, cutter.scratch);
    if (lines.empty()) return e;
    for (const geo::Geom& piece : cutter.clipper.clip(lines, kMinPieceLength, 2)) {
      e.lines.push_back(piece.coords());
      e.lengths.push_back(piece.length());
    }
  } catch (...) {
    e.failure = std::current_exception();
  }
  return e;
}

// The edges of every bench, the benches side by side on the cores, each
// thread with its own copy of the boundary.
std::vector<BenchEdges> bench_edges(const BuildContext& ctx, const std::vector<double>& levels, double rise) {
  const numeric::LevelIndex cells(ctx.ZI_S(), ctx.grid_s.cells_around(ctx.p_poly.bounds()));
  const std::string boundary = ctx.p_poly.wkb();
  return base::parallel_map_with(
      levels.size(), [&] { return std::make_unique<EdgeCutter>(boundary); },
      [&](std::unique_ptr<EdgeCutter>& cutter, std::size_t i) {
        // The outer edge is traced where the ground has risen by the flat
        // share of the step.
        return BenchEdges{edge_pieces(ctx, cells, *cutter, levels[i]), edge_pieces(ctx, cells, *cutter, levels[i] + rise)};
      });
}

// Draws the pieces at the height lv, in their order; returns their summed
// length. A failure of the edge is thrown here, where the edge's turn comes.
double draw_edge(BuildContext& ctx, const EdgePieces& e, double lv, const cad::Attribs& on_layer) {
  if (e.failure) std::rethrow_exception(e.failure);
  double length = 0;
  for (std::size_t k = 0; k < e.lines.size(); ++k) {
    length += e.lengths[k];
    ctx.doc.modelspace().add_polyline3d(design::at_height(e.lines[k], lv), on_layer);
  }
  return length;
}

}  // namespace

std::optional<design::ContourParams> ask_fixed_terrace_params(BuildContext& ctx, double interval) {
  ctx.log(kStartingParams);
  return ctx.ui.ask_contour_params(interval, kDefaultFlatRatio);
}

std::vector<double> bench_levels(double z_min, double z_max, double spacing) {
  if (!(spacing > 0) || !std::isfinite(spacing)) {
    throw std::runtime_error("khoảng cách tầng phải là số dương (" + base::format_real(spacing) + ")");
  }
  const double z_min_base = std::floor(z_min / spacing) * spacing;
  const double n = std::ceil((z_max + spacing - z_min_base) / spacing);
  if (!(n <= static_cast<double>(kMaxContourLevels))) {
    throw std::runtime_error("khoảng cách tầng " + base::format_real(spacing) + " quá nhỏ cho chênh cao " +
                             base::format_real(z_max - z_min) + " m");
  }
  std::vector<double> levels_base;
  for (int k = 0; k < static_cast<int>(n); ++k) levels_base.push_back(z_min_base + k * spacing);
  return levels_base;
}

void cut_fixed_terraces(BuildContext& ctx, const SurfaceOptions& options, const SurfaceFeature& feature) {
  const std::string& name = ctx.name_b;
  ctx.log(starting(name));
  try {
    const double t_interval = options.c_params ? options.c_params->spacing : options.interval;
    const double flat_ratio = options.c_params ? options.c_params->flat_ratio : kDefaultFlatRatio;
    ctx.log(parameters(name, t_interval, flat_ratio));

    const std::string l_terrace_lines = "3D-TERRACE_LINES_" + ctx.clearn_selected_name;
    ctx.doc.ensure_layer(l_terrace_lines, 2);
    const cad::Attribs on_layer{l_terrace_lines, {}};
    const HeightRange range = sample_range(ctx.p.alts);

    FixedTerraceReport report;
    const std::vector<double> levels = bench_levels(range.z_min, range.z_max, t_interval);
    const std::vector<BenchEdges> edges = bench_edges(ctx, levels, t_interval * flat_ratio);
    for (std::size_t i = 0; i < levels.size(); ++i) {
      const double lv = levels[i];
      const int count = static_cast<int>(i) + 1;
      ctx.post("status", drawing_inner(name, count, lv));
      draw_edge(ctx, edges[i].inner, lv, on_layer);
      ctx.post("status", drawing_outer(name, count, lv));
      // The outer edge is drawn at the bench's own height.
      const double level_length = draw_edge(ctx, edges[i].outer, lv, on_layer);
      report.total_terrace_length += level_length;
      if (level_length > 0) report.report_data.push_back(bench_line(lv, level_length));
    }

    report.map_name = map_name(ctx.p.kml_path);
    report.name_b = name;
    report.now = base::local_time_text("%d/%m/%Y %H:%M:%S");
    report.z_max = range.z_max;
    report.z_min = range.z_min;
    report.area_2d = ctx.p_poly.area();
    report.t_interval = t_interval;
    report.flat_ratio = flat_ratio;
    const std::string report_name = ctx.free_output_name(fixed_terrace_report_name(feature.clean_id));
    write_fixed_terrace_report(ctx.output_file(report_name), report);
    ctx.ui.show_info("Báo cáo", summary(range.z_max - range.z_min, report.total_terrace_length, report_name));

    if (!feature.base_boundary_3d.empty()) {
      ctx.doc.modelspace().add_polyline3d(design::raised(feature.base_boundary_3d), on_layer, true);
      ctx.log(boundary_drawn(name));
    }
  } catch (const std::exception& e) {
    ctx.post("error", failed(e.what()));
  }
}

}  // namespace rc::pipeline

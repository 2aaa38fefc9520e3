#include "pipeline/worker.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "base/files.h"
#include "base/numtext.h"
#include "base/strings.h"
#include "base/work_pool.h"
#include "pipeline/build_context.h"
#include "pipeline/modes.h"
#include "pipeline/plan2d.h"
#include "vectortext/stroke_font.h"
#include "vectortext/vector_text.h"

namespace rc::pipeline {

namespace {

const char* const kFinalItem = "--- ĐÃ HOÀN THÀNH TÁC VỤ ---";

std::string nothing_built(const std::string& first_error) {
  return "Không dựng được đối tượng nào trong các đối tượng đã chọn, nên không có bản vẽ nào được lưu. Lỗi đầu tiên: " +
         first_error;
}

void read_inputs(BuildContext& ctx) {
  const auto& features = ctx.p.features;
  if (ctx.p.idx < 0 || static_cast<size_t>(ctx.p.idx) >= features.size()) {
    throw std::runtime_error("vị trí đối tượng " + std::to_string(ctx.p.idx) + " nằm ngoài danh sách (" +
                             std::to_string(features.size()) + " đối tượng)");
  }
  ctx.name_b = features[static_cast<size_t>(ctx.p.idx)].name;
  ctx.geom_b = features[static_cast<size_t>(ctx.p.idx)].geometry;
  ctx.target_indices = ctx.p.selected_indices;
  if (ctx.target_indices.empty()) ctx.target_indices.push_back(ctx.p.idx);
  for (int i : ctx.target_indices) {
    if (i < 0 || static_cast<size_t>(i) >= features.size()) {
      throw std::runtime_error("vị trí đối tượng " + std::to_string(i) + " nằm ngoài danh sách (" +
                               std::to_string(features.size()) + " đối tượng)");
    }
    ctx.active_features.push_back(&features[static_cast<size_t>(i)]);
  }
}

// Features with a vertex that the user's system cannot take are reported
// once and left out of everything that follows: one bad vertex (not a
// number, off the globe) must not cost the whole build.
void leave_out_features_off_the_frame(BuildContext& ctx) {
  ctx.feature_in_frame.assign(ctx.p.features.size(), 1);
  for (size_t i = 0; i < ctx.p.features.size(); ++i) {
    const geo::KmlFeature& f = ctx.p.features[i];
    if (ctx.frame->converts(f.geometry.coords)) continue;
    ctx.feature_in_frame[i] = 0;
    const std::string text = "Bỏ qua " + f.name + ": tọa độ không chuyển được sang hệ " + ctx.epsg + ".";
    // A selected feature is one the build leaves out; another is only not drawn.
    if (std::find(ctx.target_indices.begin(), ctx.target_indices.end(), static_cast<int>(i)) !=
        ctx.target_indices.end()) {
      ctx.leave_out(text);
    } else {
      ctx.post("error", text);
    }
  }
  std::erase_if(ctx.active_features, [&](const geo::KmlFeature* f) { return !ctx.in_frame(*f); });
  std::erase_if(ctx.target_indices, [&](int i) { return !ctx.in_frame(i); });
}

// The origin of the local frame: a point named MOC_00, else the left-most
// vertex of the whole plan, else the centroid of the selected feature.
void choose_anchor(BuildContext& ctx) {
  for (const auto& f : ctx.p.features) {
    if (f.geometry.kind != geo::GeomKind::Point || f.geometry.coords.empty() || !ctx.in_frame(f)) continue;
    if (base::contains(vectortext::remove_vietnamese_accents(f.name), "MOC_00")) {
      ctx.anchor_lon = f.geometry.coords[0].x;
      ctx.anchor_lat = f.geometry.coords[0].y;
      ctx.log("--- ĐÃ XÁC ĐỊNH ĐIỂM NEO CỐ ĐỊNH TỪ KML: " + f.name + " ---");
      return;
    }
  }

  // Least easting, then least northing; the first of equal vertices wins.
  bool found = false;
  geo::XY best{};
  for (const auto& f : ctx.p.features) {
    if (!ctx.in_frame(f)) continue;
    for (const auto& v : f.geometry.coords) {
      const geo::XY e = ctx.frame->project(v.x, v.y);
      if (!found || e.x < best.x || (e.x == best.x && e.y < best.y)) {
        found = true;
        best = e;
        ctx.anchor_lon = v.x;
        ctx.anchor_lat = v.y;
      }
    }
  }
  if (found) {
    ctx.log("--- CHẾ ĐỘ TỰ ĐỘNG: Lấy điểm góc sơ đồ (Min X: " + base::format_fixed(best.x, 2) +
            ", Min Y: " + base::format_fixed(best.y, 2) + ") làm gốc ---");
    return;
  }

  if (!ctx.in_frame(ctx.p.idx)) {
    throw std::runtime_error("không có tọa độ nào chuyển được sang hệ " + ctx.epsg + " để đặt gốc tọa độ");
  }
  const geo::XY c = ctx.geos.make(ctx.geom_b).centroid();
  ctx.anchor_lon = c.x;
  ctx.anchor_lat = c.y;
  ctx.log("--- CHẾ ĐỘ CŨ: Lấy mốc theo đối tượng đang chọn: " + ctx.name_b + " ---");
}

}  // namespace

void set_local_frame(BuildContext& ctx) {
  ctx.frame.emplace(ctx.proj_ctx, ctx.epsg);
  // A millionth of a degree is about 0.1 m: drawings in degrees keep every
  // digit of their coordinates.
  if (ctx.frame->in_degrees()) {
    ctx.doc.keep_every_digit();
    ctx.doc2.keep_every_digit();
  }
  leave_out_features_off_the_frame(ctx);
  choose_anchor(ctx);
  ctx.frame->set_anchor(ctx.anchor_lon, ctx.anchor_lat);
}

void project_samples(BuildContext& ctx) {
  std::vector<double>& lons = ctx.p.lons;
  std::vector<double>& lats = ctx.p.lats;
  std::vector<double>& alts = ctx.p.alts;
  const size_t n = std::min({lons.size(), lats.size(), alts.size()});
  std::vector<double> xs(lons.begin(), lons.begin() + static_cast<std::ptrdiff_t>(n));
  std::vector<double> ys(lats.begin(), lats.begin() + static_cast<std::ptrdiff_t>(n));
  const size_t failed = ctx.frame->tr_inplace_or_nan(xs.data(), ys.data(), n);
  ctx.pts_3d_local.clear();
  ctx.p_xy_local.clear();
  ctx.pts_3d_local.reserve(n - failed);
  ctx.p_xy_local.reserve(n - failed);
  size_t kept = 0;
  for (size_t i = 0; i < n; ++i) {
    if (std::isnan(xs[i])) continue;
    ctx.pts_3d_local.push_back({xs[i], ys[i], alts[i]});
    ctx.p_xy_local.push_back({xs[i], ys[i]});
    lons[kept] = lons[i];
    lats[kept] = lats[i];
    alts[kept] = alts[i];
    ++kept;
  }
  lons.resize(kept);
  lats.resize(kept);
  alts.resize(kept);
  if (failed > 0) {
    ctx.log("Cảnh báo: bỏ qua " + std::to_string(failed) + " điểm cao độ không chuyển được sang hệ " + ctx.epsg +
            ".");
  }
}

namespace {

void run_build(BuildContext& ctx) {
  read_inputs(ctx);

  const auto epsg = ctx.ui.ask_text("Hệ tọa độ", "Chọn hoặc nhập mã EPSG:", {"9210", "3405", "4326"});
  if (!epsg) throw BuildStop{"done", "Hủy bỏ: Người dùng không nhập mã EPSG."};
  ctx.epsg = *epsg;
  ctx.log("Sử dụng mã EPSG: " + ctx.epsg);
  // A thread count the pool could not take as given is said once per build,
  // where the user reads the build's log.
  if (const std::string& note = base::WorkPool::setting_note(); !note.empty()) ctx.log(note);

  ctx.adaptiveinfo.clear();
  ctx.font = vectortext::build_stroke_font();
  set_local_frame(ctx);

  ctx.clearn_selected_name = vectortext::remove_vietnamese_accents(ctx.p.selected_name);
  draw_2d_plan(ctx);
  project_samples(ctx);

  run_mode(ctx);
  // Every selected feature left out with its error: there is nothing to
  // save and no success to tell, only why.
  if (ctx.built_nothing()) throw BuildStop{"error", nothing_built(ctx.first_left_out())};

  const DrawingNames names = drawing_file_names(ctx.p.mode, ctx.p.namemask, ctx.adaptiveinfo);
  const std::filesystem::path out_dxf = ctx.output_file(names.model_3d);
  ctx.doc.save(out_dxf);
  ctx.doc2.save(ctx.output_file(names.plan_2d));
  const std::string out_dxf_name = base::path_to_utf8(out_dxf.filename());
  write_statistics_csv(ctx);
  ctx.ui.show_info(kDrawingsSavedTitle, "Đã xuất file báo cáo và 3D hoàn chỉnh!\nFile: " + out_dxf_name);
  run_overlays(ctx);
}

}  // namespace

DrawingNames drawing_file_names(const std::string& mode, const std::string& namemask, const std::string& adaptiveinfo) {
  const std::string stem = mode + "_" + namemask + "_" + adaptiveinfo + ".dxf";
  return {"3D_Result_" + stem, "2D_Result_" + stem};
}

void worker_build_3d(BuildParams p, BuildUi& ui) { worker_build_3d(std::move(p), ui, BuildTuning{}); }

void worker_build_3d(BuildParams p, BuildUi& ui, const BuildTuning& tuning) {
  // A build that fails ends with its error item alone: the final "done"
  // item would show a box titled "Thành công" for a build that saved
  // nothing. The error item restores the window's cursor just as well.
  try {
    auto ctx = std::make_unique<BuildContext>(std::move(p), ui);
    ctx->heights_from_all_samples = tuning.heights_from_all_samples;
    run_build(*ctx);
  } catch (const BuildStop& stop) {
    ui.post(stop.kind, stop.text);
    return;
  } catch (const std::exception& e) {
    ui.post("error", std::string("Lỗi luồng phụ: ") + e.what());
    return;
  } catch (...) {
    ui.post("error", "Lỗi luồng phụ: lỗi không xác định");
    return;
  }
  ui.post("done", kFinalItem);
}

}  // namespace rc::pipeline
